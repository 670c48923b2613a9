#pragma once

// A plain TCP client for the backend tests: what is sent is exactly what the test wrote, so
// malformed and hostile requests can be made as easily as good ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Vexoran::Testing
{
inline constexpr const char* backendApiKey = "test-key-7d1f";
inline constexpr const char* backendReportPath = "/functions/v1/crash-report";
inline constexpr const char* backendVersionRecord = R"({"version":"1.2.0","min_supported_version":"1.0.0","url":"https://vexoran.audio/download","notes":"Faster meters"})";

class Connection
{
public:
    explicit Connection (int port, int timeoutSeconds = 5)
    {
        fd = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval timeout { timeoutSeconds, 0 };
        setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
        setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = htons (static_cast<uint16_t> (port));
        connected = connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;

        // Interrupted by a signal, the connection goes on being made: wait for it.
        if (! connected && errno == EINTR)
        {
            pollfd writable { fd, POLLOUT, 0 };
            int error = 0;
            socklen_t length = sizeof (error);
            connected = poll (&writable, 1, timeoutSeconds * 1000) == 1
                     && getsockopt (fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }

    ~Connection() { close(); }

    bool isConnected() const { return connected; }

    // Sends what the peer takes; a server may refuse a body before reading all of it.
    void send (const std::string& data)
    {
        for (std::size_t done = 0; done < data.size();)
        {
            const auto count = ::send (fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return;
            done += static_cast<std::size_t> (count);
        }
    }

    // Reads until the peer closes, `limit` bytes have come or five seconds pass without data.
    std::string receive (std::size_t limit = 64 * 1024 * 1024)
    {
        std::string data;
        char buffer[16384];
        while (data.size() < limit)
        {
            const auto count = recv (fd, buffer, std::min (sizeof (buffer), limit - data.size()), 0);
            // The test process has children (servers, tools) whose ends interrupt a wait.
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            data.append (buffer, static_cast<std::size_t> (count));
        }
        return data;
    }

    /** Ends the sending side only: the request is complete, the answer still wanted. */
    void halfClose() { shutdown (fd, SHUT_WR); }

    /** Whether the peer has closed (or reset) the connection within the time given. */
    bool closedByPeerWithin (std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        char buffer[4096];
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p { fd, POLLIN, 0 };
            if (poll (&p, 1, static_cast<int> (left)) <= 0)
                continue;
            const auto count = recv (fd, buffer, sizeof (buffer), MSG_DONTWAIT);
            if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
                return true;
        }
    }

    int descriptor() const { return fd; }

    void close()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

private:
    int fd = -1;
    bool connected = false;
};

struct HttpReply
{
    int status = 0;
    std::string head;
    std::string body;
};

inline HttpReply roundTrip (int port, const std::string& request)
{
    Connection connection (port);
    EXPECT_TRUE (connection.isConnected());
    connection.send (request);
    const auto response = connection.receive();

    HttpReply reply;
    const auto headEnd = response.find ("\r\n\r\n");
    reply.head = response.substr (0, headEnd);
    if (headEnd != std::string::npos)
        reply.body = response.substr (headEnd + 4);
    if (response.rfind ("HTTP/1.1 ", 0) == 0)
        reply.status = std::atoi (response.c_str() + 9);
    return reply;
}

inline std::string request (const std::string& method, const std::string& target, const std::string& headers, const std::string& body = {})
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers
         + (body.empty() && method == "GET" ? std::string() : "Content-Length: " + std::to_string (body.size()) + "\r\n")
         + "\r\n" + body;
}

inline std::string keyHeader (const std::string& key = backendApiKey)
{
    return "apikey: " + key + "\r\n";
}

inline std::string postReport (const std::string& body, const std::string& headers = keyHeader() + "Content-Type: application/json\r\n")
{
    return request ("POST", backendReportPath, headers, body);
}

} // namespace Vexoran::Testing
