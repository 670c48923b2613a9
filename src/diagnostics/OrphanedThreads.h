#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Vexoran::Diagnostics
{
/** Keeps background threads that did not stop in time when their owner went away.

    A thread handed over here is deleted by a later hand-over that finds it finished;
    until then it keeps running on its own object.
*/
class OrphanedThreads
{
public:
    OrphanedThreads() = default;
    ~OrphanedThreads();

    /** Takes the thread and deletes every held thread that has finished. */
    void adopt (std::unique_ptr<juce::Thread> thread);

    /** Waits up to `timeoutMs` in all for every held thread to finish, and deletes the finished
        ones; true when none is left. For a program about to end (the command-line tools): a
        worker's destructor tidies up after it (an import's staging folder), which an ended
        process never would. */
    bool finishAll (int timeoutMs);

    /** How many threads are held, finished or not. */
    int size() const;

    /** How many threads were ever handed over: unlike size(), it never falls when finished
        threads are deleted. */
    int totalAdopted() const;

    OrphanedThreads (const OrphanedThreads&) = delete;
    OrphanedThreads& operator= (const OrphanedThreads&) = delete;

private:
    mutable juce::CriticalSection lock;
    juce::OwnedArray<juce::Thread> threads;
    int adopted = 0;
};

/** Asks the thread to stop (its owner has already cancelled what it waits on), waits up to
    `waitMs` for it, and deletes it when it finished; a thread still running is handed to the
    process-wide registry instead. Returns true when the thread had finished. */
bool stopOrOrphan (std::unique_ptr<juce::Thread> thread, int waitMs);

/** The process-wide registry, never destroyed. Its first use also pins the plug-in's code in
    memory, so an orphaned thread's code stays mapped after the host unloads the plug-in.
*/
OrphanedThreads& orphanedThreads();
} // namespace Vexoran::Diagnostics
