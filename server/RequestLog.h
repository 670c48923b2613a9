#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace Vexoran::Backend
{
/** What one log line tells about a request. Never the API key or what a report says. */
struct RequestLogEntry
{
    std::string time; // UTC, ISO-8601
    std::string_view method;
    std::string_view path; // without the query
    int status = 0;
    std::size_t bodyBytes = 0; // of the request
    std::string_view remoteAddress;
};

/** Text from a request made safe for a log line: every byte outside printable ASCII, the space
    and the backslash become "\xHH", so no request can end a line, start a forged one, move the
    terminal's cursor or run fields together; more than `maxBytes` of input is cut with "...". */
std::string escapeForLog (std::string_view text, std::size_t maxBytes = 512);

/** A message for the log, such as a database's error text: escaped like escapeForLog(), but its
    spaces stay spaces so that it reads as the sentence it is. */
std::string escapeMessageForLog (std::string_view text, std::size_t maxBytes = 512);

/** "TIME METHOD PATH STATUS BODY-BYTES REMOTE-ADDRESS" with the outside text escaped, no newline. */
std::string formatLogLine (const RequestLogEntry& entry);

/** Writes whole lines to a stream, one writer at a time, so lines of parallel requests never mix. */
class RequestLog
{
public:
    explicit RequestLog (std::FILE* stream) : stream (stream) {}

    void write (const RequestLogEntry& entry);

    /** A line of the service's own, such as a database failure: the time, then the message. */
    void writeMessage (const std::string& time, const std::string& message);

private:
    void writeLine (const std::string& text);

    std::mutex lock;
    std::FILE* stream;
};
} // namespace Vexoran::Backend
