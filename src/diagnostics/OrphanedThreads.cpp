#include "diagnostics/OrphanedThreads.h"

#include "platform/ModulePinning.h"

namespace Vexoran::Diagnostics
{
namespace
{
// Any address inside this module names it to the loader.
const char moduleAnchor = 0;
} // namespace

OrphanedThreads::~OrphanedThreads()
{
    // Only registries other than the process-wide one end; their threads must not run on
    // into a deleted object.
    const juce::ScopedLock sl (lock);
    for (auto* thread : threads)
        thread->stopThread (-1);
}

void OrphanedThreads::adopt (std::unique_ptr<juce::Thread> thread)
{
    const juce::ScopedLock sl (lock);

    for (int i = threads.size(); --i >= 0;)
        if (! threads.getUnchecked (i)->isThreadRunning())
            threads.remove (i);

    if (thread != nullptr)
    {
        threads.add (thread.release());
        ++adopted;
    }
}

bool OrphanedThreads::finishAll (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (std::max (0, timeoutMs));

    // Under the lock throughout: a hand-over on another thread could otherwise delete a thread
    // while it is waited for.
    const juce::ScopedLock sl (lock);
    for (int i = threads.size(); --i >= 0;)
    {
        const auto left = static_cast<int> (deadline - juce::Time::getMillisecondCounter());
        if (threads.getUnchecked (i)->waitForThreadToExit (std::max (0, left)))
            threads.remove (i);
    }
    return threads.isEmpty();
}

int OrphanedThreads::totalAdopted() const
{
    const juce::ScopedLock sl (lock);
    return adopted;
}

int OrphanedThreads::size() const
{
    const juce::ScopedLock sl (lock);
    return threads.size();
}

bool stopOrOrphan (std::unique_ptr<juce::Thread> thread, int waitMs)
{
    if (thread == nullptr)
        return true;

    thread->signalThreadShouldExit();
    if (waitMs > 0)
        thread->waitForThreadToExit (waitMs);

    if (! thread->isThreadRunning())
        return true;

    orphanedThreads().adopt (std::move (thread));
    return false;
}

OrphanedThreads& orphanedThreads()
{
    static auto* const registry = []
    {
        Platform::pinModuleContaining (&moduleAnchor);
        return new OrphanedThreads();
    }();
    return *registry;
}
} // namespace Vexoran::Diagnostics
