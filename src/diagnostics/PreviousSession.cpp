/*
 * Reads the log text back to judge how the last recorded session ended. judgePreviousSession finds
 * the last SESSION OPEN line, takes its process id with pidOnOpeningLine, and then looks after
 * that line for the close or teardown marker carrying the same id. It asks isProcessAlive before
 * declaring the session unclean. Without a usable id, it looks for the bare markers instead.
 */
#include "diagnostics/PreviousSession.h"

#include "diagnostics/DiagnosticsTexts.h"

#include <cctype>
#include <climits>

namespace Vexoran::Diagnostics
{
namespace
{
bool contains (const std::string& text, size_t from, const std::string& what)
{
    return text.find (what, from) != std::string::npos;
}

std::string pidMarker (const char* marker, int pid)
{
    // With marker sessionClose and pid 42, this gives "SESSION CLOSE  [pid 42]".
    return std::string (marker) + "  " + Texts::pidTagStart + std::to_string (pid) + "]";
}
} // namespace

int pidOnOpeningLine (const std::string& openingLine)
{
    const auto tag = openingLine.find (Texts::pidTagStart);
    if (tag == std::string::npos)
        return 0;

    auto position = tag + std::char_traits<char>::length (Texts::pidTagStart);
    const auto at = [&] (size_t i) { return i < openingLine.size() ? static_cast<unsigned char> (openingLine[i]) : 0; };

    // at() yields 0 past the end, which is neither space nor digit, so both loops stop there.
    // "[pid  +17]" gives 17, "[pid -5]" gives 0 and "[pid x]" gives 0.
    while (std::isspace (at (position)))
        ++position;

    bool negative = false;
    if (at (position) == '+' || at (position) == '-')
        negative = openingLine[position++] == '-';

    // A negative or out-of-range number names no process; a probe with it could address a
    // whole process group or wrap to someone else's id.
    long long value = 0;
    for (; std::isdigit (at (position)); ++position)
    {
        value = value * 10 + (at (position) - '0');
        // Checked after every digit, so the value stays below INT_MAX*10+10 and cannot overflow a
        // long long.
        if (value > INT_MAX)
            return 0;
    }

    return negative ? 0 : static_cast<int> (value);
}

PreviousSession judgePreviousSession (const std::string& logText, const std::function<bool (int)>& isProcessAlive)
{
    // Every marker search starts at this last opening line, so lines from earlier sessions never
    // count.
    const auto open = logText.rfind (Texts::sessionOpen);
    if (open == std::string::npos)
        return {};

    const auto lineEnd = logText.find ('\n', open);
    const auto pid = pidOnOpeningLine (logText.substr (open, lineEnd == std::string::npos ? std::string::npos : lineEnd - open));

    bool tornDown = false;
    if (pid >= 1)
    {
        if (contains (logText, open, pidMarker (Texts::sessionClose, pid)))
            return {};

        // A running process means the session is still live elsewhere, so it counts as clean.
        if (isProcessAlive != nullptr && isProcessAlive (pid))
            return {};

        tornDown = contains (logText, open, pidMarker (Texts::sessionTeardown, pid));
    }
    else
    {
        // With no id, a close or teardown line from any process after the opening counts.
        if (contains (logText, open, Texts::sessionClose))
            return {};

        tornDown = contains (logText, open, Texts::sessionTeardown);
    }

    PreviousSession result;
    result.unclean = true;
    // Idle only when no teardown, prepare or editor-opened marker follows the opening line.
    result.idle = ! tornDown
               && ! contains (logText, open, Texts::preparedMarker)
               && ! contains (logText, open, Texts::editorOpenedMarker);
    return result;
}
} // namespace Vexoran::Diagnostics
