#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Vexoran::Diagnostics
{
/** The log's session belongs to the host process, not to one copy of this code: a host that
    loads two formats of the plug-in holds two copies of every static, so what they share lives
    on disk. A folder beside the log keeps one marker per process ("session-<pid>": the
    process's start time and its live instances across every copy); the folder's lock (flock,
    released however the process ends) serialises the copies. The first instance in the
    process opens the session, later ones join, the last one closes it and removes the marker.

    A killed process leaves its marker behind; a marker whose start time is not its process's
    is a leftover of an earlier process with the same id and counts as empty, and markers of
    processes that are gone are swept when a session opens.

    Every step runs its work while the lock is held, so one copy's SESSION CLOSE cannot land
    after another copy's SESSION OPEN. When the folder cannot be used, the steps answer -1
    and each copy counts on its own, as it would without this.
*/
class ProcessSession
{
public:
    /** A process's markers in `folder`; an empty folder switches the markers off. */
    ProcessSession (const juce::File& folder, int pid, long long startTime, std::function<bool (int)> isProcessAlive,
                    std::function<long long (int)> startTimeOf);

    /** This process's markers in a "sessions" folder beside the process-wide log; off when
        the log is off. */
    static ProcessSession& getInstance();

    using Step = std::function<void (int liveAfter)>;

    /** One more live instance; `work` runs under the lock with the count across copies. */
    int join (const Step& work);

    /** One instance fewer; `work` runs under the lock with the count left. */
    int leave (const Step& work);

    /** When no instance is live: runs `work` and removes the marker, under the lock. Returns
        the count it found. */
    int closeIfEmpty (const Step& work);

    /** True for the first caller in the process, across copies: the judgement of the previous
        session is written once per process. Call it from a step's work (under the lock); without
        the markers it is always true and each copy's own claim decides. */
    bool claimJudgement();
    /** True for the first caller in the process, across copies: a crash report is offered in
        one window of the process, not in one per copy. Takes the lock itself; without the
        markers it is always true. */
    bool claimCrashOffer();
    /** Tests that offer again in one process start from a process that has not offered. */
    void forgetCrashOfferForTesting();

    bool isEnabled() const noexcept { return folder != juce::File(); }
    juce::String markerName() const;

    /** "start=<start time> live=<n>", as the marker holds it. */
    static juce::String markerText (long long startTime, int live);

    /** The live count in a marker's text when its start time is `startTime`, else 0. */
    static int liveInMarker (const juce::String& text, long long startTime);

private:
    int step (int change, const Step& work, bool removeWhenEmpty);
    bool claimMarker (const char* prefix);
    void sweepMarkersOfEndedProcesses() const;

    const juce::File folder;
    const int pid;
    const long long startTime;
    const std::function<bool (int)> isProcessAlive;
    const std::function<long long (int)> startTimeOf;
};
} // namespace Vexoran::Diagnostics
