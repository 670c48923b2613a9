#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Vexoran::HostTesting
{
/** A program run as a child process with a home folder of its own (HOME and the XDG folders
    under it), its standard output and error going to one file. Killed and reaped with the
    object if it still runs. */
class ChildProgram
{
public:
    ChildProgram (const std::vector<std::string>& arguments, const juce::File& home, const juce::File& outputFile);
    ~ChildProgram();

    bool started() const noexcept { return pid > 0; }
    pid_t processId() const noexcept { return pid; }

    void sendSignal (int signalNumber) const;

    struct Ending
    {
        bool exited = false; // ended through exit; otherwise a signal ended it (or it never ran)
        int status = -1;     // the exit status, or the number of the signal that ended it
    };

    /** Waits for the end, up to two minutes; a child still running then is killed. */
    Ending wait();

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

private:
    pid_t pid = -1;
};

/** The support folder's log of a child run with this home folder. */
juce::File diagnosticsLogIn (const juce::File& home);

/** The preset library of a child run with this home folder. */
juce::File presetLibraryIn (const juce::File& home);

/** Polls every 5 ms until the condition holds, for up to a minute. */
bool waitUntil (const std::function<bool()>& condition);
} // namespace Vexoran::HostTesting
