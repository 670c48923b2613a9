/*
 * Checks how the last session in a log is judged from its text and from a probe of whether a
 * process is alive. judgePreviousSession looks only at the last SESSION OPEN line and what follows
 * it. A close from the same pid ends the session cleanly, and a process that is still alive does
 * not count as unclean. The session is idle unless audio was prepared, the editor was opened or
 * its own process logged a teardown. pidOnOpeningLine reads the pid that follows [pid.
 */
#include "diagnostics/PreviousSession.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vexoran::Diagnostics;

namespace
{
struct SessionCase
{
    const char* name;
    std::string log;
    std::set<int> alive;
    bool unclean;
    bool idle;
};

// An opening line with the given pid part, whose remaining text mentions neither close nor
// teardown.
std::string open (const std::string& pidPart) { return "T  SESSION OPEN  " + pidPart + "  Vexoran 1.1.4 | host: Unknown | Linux | cpu\n"; }
std::string line (const std::string& text) { return "T  " + text + "\n"; }
} // namespace

TEST (DiagnosticsPreviousSession, JudgesTheLastSessionInTheLog)
{
    // With no pid on the opening line, any close counts as clean and any teardown as not idle. A
    // pid that appears only on a later line is not read, so that session is unclean even though
    // process 17 is alive.
    const SessionCase cases[] = {
        { "empty log", "", {}, false, false },
        { "no session at all", line ("instance created (1 live)"), {}, false, false },
        { "closed by its own pid", open ("[pid 17]") + line ("SESSION CLOSE  [pid 17]"), {}, false, false },
        { "closed only by another pid", open ("[pid 17]") + line ("SESSION CLOSE  [pid 18]"), {}, true, true },
        { "a longer pid is not the same pid", open ("[pid 17]") + line ("SESSION CLOSE  [pid 170]"), {}, true, true },
        { "open, process still running", open ("[pid 17]") + line ("prepareToPlay sr/block/ch/latency a=1.000"), { 17 }, false, false },
        { "open, process gone, audio prepared", open ("[pid 17]") + line ("prepareToPlay sr/block/ch/latency a=1.000"), {}, true, false },
        { "open, process gone, editor opened", open ("[pid 17]") + line ("editor opened  900x1200"), {}, true, false },
        { "own teardown is not idle", open ("[pid 17]") + line ("SESSION TEARDOWN  [pid 17]"), {}, true, false },
        { "another pid's teardown is", open ("[pid 17]") + line ("SESSION TEARDOWN  [pid 18]"), {}, true, true },
        { "earlier close does not count", open ("[pid 16]") + line ("SESSION CLOSE  [pid 16]") + open ("[pid 17]"), {}, true, true },
        { "earlier work does not count", open ("[pid 16]") + line ("prepareToPlay sr") + line ("SESSION CLOSE  [pid 16]") + open ("[pid 17]"), {}, true, true },
        { "last line without line end", "T  SESSION OPEN  [pid 17]", {}, true, true },
        { "no pid, any close", open ("") + line ("SESSION CLOSE  [pid 99]"), {}, false, false },
        { "no pid, any teardown", open ("") + line ("SESSION TEARDOWN"), {}, true, false },
        { "no pid, nothing", open ("") + line ("instance created (1 live)"), {}, true, true },
        { "pid only on a later line", "T  SESSION OPEN  Vexoran\n" + line ("[pid 17]"), { 17 }, true, true },
    };

    for (const auto& c : cases)
    {
        std::set<int> probed;
        // The probe records each pid it is asked about and answers from the case's set of live
        // processes.
        const auto result = judgePreviousSession (c.log, [&] (int pid) {
            probed.insert (pid);
            return c.alive.count (pid) > 0;
        });

        EXPECT_EQ (result.unclean, c.unclean) << c.name;
        EXPECT_EQ (result.idle, c.idle) << c.name;
        // Any pid probed must be 17, the one on the opening line, never a pid taken from a close
        // or teardown line.
        for (const auto pid : probed)
            EXPECT_EQ (pid, 17) << c.name << ": only the opening line's process is probed";
    }
}

TEST (DiagnosticsPreviousSession, ReadsThePidLikeAtoi)
{
    // As with atoi, leading spaces and a plus sign are skipped and trailing characters end the
    // number. The result is 0 when no digits follow.
    const std::pair<const char*, int> cases[] = {
        { "SESSION OPEN  [pid 4242]  Vexoran", 4242 },
        { "SESSION OPEN  [pid  17]", 17 },
        { "SESSION OPEN  [pid +12]", 12 },
        { "SESSION OPEN  [pid 17abc]", 17 },
        { "SESSION OPEN  [pid ]", 0 },
        { "SESSION OPEN", 0 },
        { "SESSION OPEN  [pid -5]", 0 },          // would address a process group
        { "SESSION OPEN  [pid 99999999999]", 0 }, // would wrap to some other process
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (pidOnOpeningLine (text), expected) << text;
}
