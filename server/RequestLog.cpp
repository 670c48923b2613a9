/*
 * Turns a request's details into one log line and writes whole lines to a stream. escapeForLog()
 * and escapeMessageForLog() share escape() and differ only in whether the space survives.
 * formatLogLine() joins fields with spaces, which is why a space inside a field must be escaped.
 * write() and writeMessage() both end in writeLine(), which holds the mutex across the write and
 * the flush.
 */
#include "RequestLog.h"

namespace Vexoran::Backend
{
namespace
{
std::string escape (std::string_view text, std::size_t maxBytes, bool keepSpaces)
{
    static constexpr char hexDigits[] = "0123456789abcdef";

    // The cut counts input bytes before escaping, so the result can grow to four times maxBytes
    // plus the three dots.
    const auto cut = text.size() > maxBytes;
    if (cut)
        text = text.substr (0, maxBytes);

    std::string escaped;
    escaped.reserve (text.size());

    for (const auto c : text)
    {
        const auto byte = static_cast<unsigned char> (c);

        if ((byte > 0x20 || (keepSpaces && byte == 0x20)) && byte < 0x7f && byte != '\\')
        {
            escaped += c;
            continue;
        }

        escaped += "\\x";
        escaped += hexDigits[byte >> 4];
        escaped += hexDigits[byte & 15];
    }

    if (cut)
        escaped += "...";

    // An empty field becomes "-" so the line keeps its count of space-separated fields.
    return escaped.empty() ? "-" : escaped;
}
} // namespace

std::string escapeForLog (std::string_view text, std::size_t maxBytes)
{
    return escape (text, maxBytes, false);
}

std::string escapeMessageForLog (std::string_view text, std::size_t maxBytes)
{
    return escape (text, maxBytes, true);
}

std::string formatLogLine (const RequestLogEntry& entry)
{
    return entry.time + " " + escapeForLog (entry.method, 16) + " " + escapeForLog (entry.path) + " "
         + std::to_string (entry.status) + " " + std::to_string (entry.bodyBytes) + " "
         + escapeForLog (entry.remoteAddress, 64);
}

void RequestLog::write (const RequestLogEntry& entry)
{
    writeLine (formatLogLine (entry));
}

void RequestLog::writeMessage (const std::string& time, const std::string& message)
{
    writeLine (time + " " + message);
}

void RequestLog::writeLine (const std::string& text)
{
    const auto line = text + "\n";

    const std::lock_guard<std::mutex> guard (lock);
    std::fwrite (line.data(), 1, line.size(), stream);
    std::fflush (stream);
}
} // namespace Vexoran::Backend
