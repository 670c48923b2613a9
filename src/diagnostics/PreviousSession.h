#pragma once

#include <functional>
#include <string>

namespace Vexoran::Diagnostics
{
/** How the last session recorded in the log ended. */
struct PreviousSession
{
    bool unclean = false; // it never wrote its SESSION CLOSE line and its process is gone
    bool idle = false;    // unclean, but it never prepared audio, opened an editor or began teardown
};

/** Judges the last session in the log text. `isProcessAlive` tells whether the process
    that opened it still runs (then the session is still live elsewhere and counts as clean).
*/
PreviousSession judgePreviousSession (const std::string& logText, const std::function<bool (int)>& isProcessAlive);

/** The process id on a session's opening line, read like atoi after "[pid "; 0 when there is
    none or it is not a valid id.
*/
int pidOnOpeningLine (const std::string& openingLine);
} // namespace Vexoran::Diagnostics
