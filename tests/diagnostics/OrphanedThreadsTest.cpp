#include "diagnostics/OrphanedThreads.h"
#include "platform/ModulePinning.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Vexoran::Diagnostics;

namespace
{
class WaitingThread : public juce::Thread
{
public:
    WaitingThread (juce::WaitableEvent& releaseEvent, bool& deletedFlag)
        : juce::Thread ("orphan test"), release (releaseEvent), deleted (deletedFlag) {}

    ~WaitingThread() override
    {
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

    EXPECT_TRUE (firstDeleted);
    EXPECT_FALSE (secondDeleted) << "a running thread is never deleted";
    EXPECT_EQ (registry.size(), 1);

    releaseSecond.signal();
}

TEST (DiagnosticsOrphanedThreads, PinsSharedObjectsButNotTheProgram)
{
    static const int inTheProgram = 0;
    EXPECT_EQ (Vexoran::Platform::pinModuleContaining (&inTheProgram), Vexoran::Platform::ModulePin::mainExecutable);

    // libc is a shared object like a plug-in binary; opening it once more is harmless.
    const void* inLibc = dlsym (RTLD_DEFAULT, "getpid");
    ASSERT_NE (inLibc, nullptr);
    EXPECT_EQ (Vexoran::Platform::pinModuleContaining (inLibc), Vexoran::Platform::ModulePin::pinned);

    EXPECT_EQ (Vexoran::Platform::pinModuleContaining (nullptr), Vexoran::Platform::ModulePin::unknown);
}
