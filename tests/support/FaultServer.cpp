/*
 * A loopback HTTP server for tests that reads one request per connection and answers it as its
 * FaultScript says. The constructor binds a kernel-chosen port and starts a thread running run,
 * which accepts connections one at a time. For each one, serve reads the head and body through
 * readRequest, stores the request under requestLock for lastRequest, and then calls answer to send
 * the scripted reply. Every blocking wait goes through waitFor, which polls in short slices
 * alongside a wake pipe, so stop can end any wait by setting stopping and writing one byte, and
 * then join the thread. The atomic counters are written by the server thread and read by the test
 * thread.
 */
#include "support/FaultServer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Vexoran::Testing
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr int pollSliceMs = 50;                // how long any wait goes without looking at stop()
// How long readRequest waits for a whole request before dropping the connection.
constexpr auto requestDeadline = std::chrono::seconds (5);
// A head that grows past this without a blank line ends the connection without recording it.
constexpr std::size_t maxHeaderBytes = 64 * 1024;
// readRequest stops reading once it holds this much body, even when Content-Length announces more.
constexpr std::size_t maxKeptBodyBytes = 16 * 1024 * 1024;
// Size of each send in the streaming answers.
constexpr std::size_t streamChunkBytes = 16 * 1024;
// Written as text into the header; it is larger than a 32-bit unsigned count can hold.
constexpr const char* hugeLength = "10000000000";
// Prefix and suffix of the generated bodies: wrapped around the 'a' filler they form a complete
// JSON object.
constexpr const char* jsonStart = "{\"version\":\"1.2.0\",\"notes\":\"";
constexpr const char* jsonEnd = "\"}";

bool equalsIgnoringCase (const std::string& a, const std::string& b)
{
    // Byte-wise ASCII comparison; the unsigned char parameters keep tolower defined for bytes
    // above 127.
    return a.size() == b.size()
        && std::equal (a.begin(), a.end(), b.begin(), [] (unsigned char x, unsigned char y) { return std::tolower (x) == std::tolower (y); });
}

std::string trimmed (const std::string& text)
{
    // Leading spaces and tabs are dropped, as are trailing ones plus a stray carriage return;
    // blank text gives an empty string.
    const auto first = text.find_first_not_of (" \t");
    const auto last = text.find_last_not_of (" \t\r");
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}

void parseHead (const std::string& head, RecordedRequest& request)
{
    std::size_t lineStart = 0;
    bool firstLine = true;

    // Walks the head line by line at each CRLF; the last line has none because the caller cut the
    // head before the blank line.
    while (lineStart < head.size())
    {
        auto lineEnd = head.find ("\r\n", lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = head.size();
        const auto line = head.substr (lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;

        if (firstLine)
        {
            firstLine = false;
            // The method is the text before the first space and the target the text between the
            // first and last spaces, so "GET /v?x=1 HTTP/1.1" gives "GET" and "/v?x=1"; a line
            // with one space leaves the target empty.
            const auto firstSpace = line.find (' ');
            const auto lastSpace = line.rfind (' ');
            request.method = line.substr (0, firstSpace);
            if (firstSpace != std::string::npos && lastSpace > firstSpace)
                request.target = line.substr (firstSpace + 1, lastSpace - firstSpace - 1);
            continue;
        }

        // Lines without a colon are skipped; names keep their case, and duplicates are all kept in
        // order.
        if (const auto colon = line.find (':'); colon != std::string::npos)
            request.headers.emplace_back (line.substr (0, colon), trimmed (line.substr (colon + 1)));
    }
}

std::string responseHead (const char* statusLine, const std::string& contentLength)
{
    // Connection: close, together with the server closing after the answer, tells the client where
    // the reply ends.
    return std::string ("HTTP/1.1 ") + statusLine + "\r\nContent-Type: application/json\r\nContent-Length: "
         + contentLength + "\r\nConnection: close\r\n\r\n";
}

// The bytes of a body `size` long: JSON around "a"s when there is room for it, else only "a"s.
char oversizedBodyByte (std::uint64_t index, std::uint64_t size)
{
    const std::uint64_t startLength = std::strlen (jsonStart), endLength = std::strlen (jsonEnd);
    // The prefix is 28 bytes and the suffix 2, so any size under 30 is all 'a's. At size 31,
    // indexes 0 to 27 are the prefix, 28 is 'a', and 29 and 30 are the closing quote and brace.
    if (size < startLength + endLength)
        return 'a';
    if (index < startLength)
        return jsonStart[index];
    if (index >= size - endLength)
        return jsonEnd[index - (size - endLength)];
    return 'a';
}
} // namespace

std::string RecordedRequest::header (const std::string& name) const
{
    // Linear search in the order received; the first match wins.
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase (key, name))
            return value;
    return {};
}

FaultServer::FaultServer (FaultScript scriptToRun) : script (std::move (scriptToRun))
{
    // When any step fails, no thread starts and port stays 0, so isListening is false; the wake
    // pipe is non-blocking so stop's write cannot block.
    if (pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    listener = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;

    const int on = 1;
    setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port, and getsockname then reads back which one it gave.
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    if (bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || listen (listener, 8) != 0
        || getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        return;

    port = ntohs (address.sin_port);
    // The thread starts last, after every field that run uses has been set.
    thread = std::thread ([this] { run(); });
}

FaultServer::~FaultServer()
{
    // Joins the thread before the members are destroyed, since run uses them through this.
    stop();
}

std::string FaultServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string (port);
}

std::optional<RecordedRequest> FaultServer::lastRequest() const
{
    const std::lock_guard<std::mutex> guard (requestLock);
    return recorded;
}

bool FaultServer::waitForFinishedConnections (int count, std::chrono::milliseconds deadline) const
{
    const auto end = Clock::now() + deadline;
    // finished is counted only after close, so reaching the count means those connections are
    // closed on this side.
    while (finished.load() < count)
    {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

void FaultServer::stop()
{
    // Set before the wake byte so waitFor sees it as soon as poll returns.
    stopping = true;

    if (wakePipe[1] >= 0)
    {
        const char wake = 1;
        // Nothing reads the wake pipe, so this one byte keeps it readable, and every later poll in
        // waitFor returns at once.
        [[maybe_unused]] const auto ignored = write (wakePipe[1], &wake, 1);
    }

    // Joined before the descriptors close so the thread never polls a closed descriptor.
    if (thread.joinable())
        thread.join();

    // Each descriptor is closed at most once and then set to -1, so stop can run twice, from a
    // test and again from the destructor.
    for (auto* fd : { &listener, &wakePipe[0], &wakePipe[1] })
    {
        if (*fd >= 0)
            close (*fd);
        *fd = -1;
    }
    port = 0;
}

void FaultServer::run()
{
    // Ends only once stop is called; a failed accept, such as EAGAIN, just goes back to waiting.
    while (waitFor (listener, POLLIN))
    {
        const auto connection = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue;

        // accepted is counted before serving and finished after close, so with one connection at a
        // time they differ by at most 1.
        ++accepted;
        serve (connection);
        close (connection);
        ++finished;
    }
}

// Waits until `fd` is ready for `events` (or closed); false once stop() was called.
bool FaultServer::waitFor (int fd, short events)
{
    while (! stopping)
    {
        pollfd fds[2] = { { fd, events, 0 }, { wakePipe[0], POLLIN, 0 } };
        // revents also reports POLLHUP and POLLERR, so a peer that closed or failed returns true
        // and the following recv or send sees it.
        if (poll (fds, 2, pollSliceMs) > 0 && fds[0].revents != 0 && ! stopping)
            return true;
    }
    return false;
}

void FaultServer::serve (int connection)
{
    RecordedRequest request;
    // A request not read whole is neither recorded nor answered; run just closes the connection.
    if (! readRequest (connection, request))
        return;

    {
        const std::lock_guard<std::mutex> guard (requestLock);
        // Copied under the lock because lastRequest reads it from the test thread.
        recorded = request;
    }

    answer (connection);
    // The half-close sends end of file so a client reading to the end sees the response finish,
    // before run closes the socket.
    shutdown (connection, SHUT_WR);
}

bool FaultServer::readRequest (int connection, RecordedRequest& request)
{
    const auto end = Clock::now() + requestDeadline;
    std::string received;
    std::size_t headEnd = std::string::npos;
    std::uint64_t bodyLength = 0;
    bool continueSent = false;
    char buffer[16384];

    for (;;)
    {
        if (headEnd == std::string::npos)
        {
            headEnd = received.find ("\r\n\r\n");
            if (headEnd != std::string::npos)
            {
                parseHead (received.substr (0, headEnd), request);
                // strtoull gives 0 for a missing or non-numeric Content-Length, so such a request
                // counts as complete at the end of its head.
                bodyLength = std::strtoull (request.header ("Content-Length").c_str(), nullptr, 10);
                // From here on, received holds only body bytes.
                received.erase (0, headEnd + 4);
            }
            else if (received.size() > maxHeaderBytes)
            {
                return false;
            }
        }

        if (headEnd != std::string::npos)
        {
            // A client that asks before sending its body (Expect: 100-continue) would otherwise
            // wait about a second for an answer that never comes.
            if (! continueSent && received.empty() && bodyLength > 0 && equalsIgnoringCase (request.header ("Expect"), "100-continue"))
            {
                continueSent = true;
                if (! sendAll (connection, "HTTP/1.1 100 Continue\r\n\r\n"))
                    return false;
            }

            // Returns as soon as the body is complete or reaches the kept limit; bytes past
            // Content-Length are dropped, so Content-Length 5 with 8 bytes received keeps the
            // first 5.
            if (received.size() >= bodyLength || received.size() >= maxKeptBodyBytes)
            {
                request.body = received.substr (0, static_cast<std::size_t> (std::min<std::uint64_t> (bodyLength, received.size())));
                return true;
            }
        }

        // Checked after each pass, so data already received is handled before the deadline ends
        // the read.
        if (Clock::now() >= end || ! waitFor (connection, POLLIN))
            return false;

        const auto count = recv (connection, buffer, sizeof (buffer), 0);
        // 0 means the client closed before the request was complete.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (count > 0)
            received.append (buffer, static_cast<std::size_t> (count));
    }
}

void FaultServer::answer (int connection)
{
    switch (script.kind)
    {
        case FaultScript::Kind::hang:
            hangUntilClosed (connection);
            break;

        case FaultScript::Kind::status500WithJson:
            // Content-Length is the byte count of text, so the body is exactly the script text.
            sendAll (connection, responseHead ("500 Internal Server Error", std::to_string (script.text.size())) + script.text);
            break;

        case FaultScript::Kind::status204NoBody:
            sendAll (connection, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
            break;

        case FaultScript::Kind::hugeContentLength:
            // Streaming begins only if the head was sent.
            if (sendAll (connection, responseHead ("200 OK", hugeLength)))
                streamForever (connection);
            break;

        case FaultScript::Kind::oversizedBody:
        {
            if (! sendAll (connection, responseHead ("200 OK", std::to_string (script.size))))
                break;

            std::string chunk;
            // The body is built in chunks of at most 16 KiB, so a large size is never held in
            // memory at once; size 40000 goes out as 16384, 16384 and 7232 bytes. A failed send
            // stops the loop.
            for (std::uint64_t index = 0; index < script.size;)
            {
                chunk.clear();
                for (; index < script.size && chunk.size() < streamChunkBytes; ++index)
                    chunk += oversizedBodyByte (index, script.size);
                if (! sendAll (connection, chunk))
                    break;
            }
            break;
        }

        case FaultScript::Kind::customResponse:
            // Sent without any head added, so the script controls every byte.
            sendAll (connection, script.text);
            break;
    }
}

void FaultServer::hangUntilClosed (int connection)
{
    char buffer[4096];
    // Reads and discards until the client closes, an error occurs, or stop is called.
    while (waitFor (connection, POLLIN))
    {
        const auto count = recv (connection, buffer, sizeof (buffer), 0);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

void FaultServer::streamForever (int connection)
{
    // The first chunk starts like the JSON body, and all that follows is filler with no closing
    // quote or brace.
    const std::string chunk = jsonStart + std::string (streamChunkBytes, 'a');
    if (! sendAll (connection, chunk))
        return;

    const std::string filler (streamChunkBytes, 'a');
    // Runs until a send fails or stop ends waitFor.
    while (sendAll (connection, filler))
    {
    }
}

bool FaultServer::sendAll (int connection, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size())
    {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE
        // in the test process.
        const auto count = send (connection, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (count > 0)
        {
            done += static_cast<std::size_t> (count);
            // Counted for each partial send, so bytesSent includes bytes written before a later
            // failure.
            sent += static_cast<std::uint64_t> (count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // A full socket buffer is waited out through waitFor, so stop can cut that wait short.
        if (! waitFor (connection, POLLOUT))
            return false;
    }
    return true;
}
} // namespace Vexoran::Testing
