/*
 * Checks the registry that takes over threads which could not be stopped in time, and the pinning
 * of the module an address belongs to. A thread handed to the registry is deleted only once it has
 * finished: either during a later hand-over, or in finishAll, which waits up to its timeout and
 * keeps any thread still running. Pinning distinguishes the main executable, a shared object and
 * an unknown address.
 */
#include "diagnostics/OrphanedThreads.h"
#include "platform/ModulePinning.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <thread>

using namespace Vexoran::Diagnostics;

namespace
{
// Blocks until its event is signalled and sets a flag when destroyed, so the test can see exactly
// when the registry deletes it.
class WaitingThread : public juce::Thread
{
public:
    WaitingThread (juce::WaitableEvent& releaseEvent, bool& deletedFlag)
        : juce::Thread ("orphan test"), release (releaseEvent), deleted (deletedFlag) {}

    ~WaitingThread() override
    {
        // stopThread (-1) waits without a limit, so the flag is only set after run has returned.
        stopThread (-1);
        deleted = true;
    }

    void run() override { release.wait (-1); }

private:
    juce::WaitableEvent& release;
    bool& deleted;
};

void waitUntilFinished (juce::Thread& thread)
{
    // Polls for at most 500 × 5 ms = 2.5 seconds.
    for (int i = 0; i < 500 && thread.isThreadRunning(); ++i)
        juce::Thread::sleep (5);
}
} // namespace

TEST (DiagnosticsOrphanedThreads, AFinishedThreadIsDeletedByTheNextHandOver)
{
    OrphanedThreads registry;
    juce::WaitableEvent releaseFirst, releaseSecond;
    bool firstDeleted = false, secondDeleted = false;

    auto first = std::make_unique<WaitingThread> (releaseFirst, firstDeleted);
    // The raw pointer is kept so the thread can still be watched after its ownership passes to the
    // registry.
    auto* firstThread = first.get();
    first->startThread();
    registry.adopt (std::move (first));
    EXPECT_EQ (registry.size(), 1);

    releaseFirst.signal();
    waitUntilFinished (*firstThread);
    EXPECT_FALSE (firstDeleted) << "held until a later hand-over";

    auto second = std::make_unique<WaitingThread> (releaseSecond, secondDeleted);
    second->startThread();
    registry.adopt (std::move (second));

    // Adopting the second thread deletes the first one, which had finished, so the count stays at
    // 1.
    EXPECT_TRUE (firstDeleted);
    EXPECT_FALSE (secondDeleted) << "a running thread is never deleted";
    EXPECT_EQ (registry.size(), 1);

    // Signalled so the second thread can end rather than wait forever.
    releaseSecond.signal();
}

TEST (DiagnosticsOrphanedThreads, FinishAllWaitsForHeldThreadsAndDeletesThem)
{
    OrphanedThreads registry;
    juce::WaitableEvent release;
    bool deleted = false;

    auto thread = std::make_unique<WaitingThread> (release, deleted);
    thread->startThread();
    registry.adopt (std::move (thread));

    // Still running: the wait gives up, and the thread is kept.
    EXPECT_FALSE (registry.finishAll (20));
    EXPECT_FALSE (deleted);
    EXPECT_EQ (registry.size(), 1);

    // One that ends while it is waited for is deleted, so its destructor has run on return.
    std::thread releaser ([&release] {
        juce::Thread::sleep (50);
        release.signal();
    });
    EXPECT_TRUE (registry.finishAll (30000));
    releaser.join();
    EXPECT_TRUE (deleted);
    EXPECT_EQ (registry.size(), 0);
}

TEST (DiagnosticsOrphanedThreads, PinsSharedObjectsButNotTheProgram)
{
    static const int inTheProgram = 0;
    // A static in the test binary itself lies in the main executable, which is reported as such
    // rather than pinned.
    EXPECT_EQ (Vexoran::Platform::pinModuleContaining (&inTheProgram), Vexoran::Platform::ModulePin::mainExecutable);

    // libc is a shared object like a plug-in binary; opening it once more is harmless.
    const void* inLibc = dlsym (RTLD_DEFAULT, "getpid");
    ASSERT_NE (inLibc, nullptr);
    EXPECT_EQ (Vexoran::Platform::pinModuleContaining (inLibc), Vexoran::Platform::ModulePin::pinned);

    // A null address belongs to no module.
    EXPECT_EQ (Vexoran::Platform::pinModuleContaining (nullptr), Vexoran::Platform::ModulePin::unknown);
}
