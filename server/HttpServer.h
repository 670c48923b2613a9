#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace Vexoran::Backend
{
class Endpoints;
class RequestLog;

/** What a connection may take of the service before it is cut off. */
struct ServingLimits
{
    std::size_t maxRequestLineBytes = 8 * 1024; // over it: 414
    std::size_t maxHeaderLineBytes = 8 * 1024;  // one header line; over it: 431
    std::size_t maxHeaderBytes = 32 * 1024;     // the request line and all headers; over it: 414 or 431
    std::size_t maxHeaders = 100;               // over it: 431

    std::chrono::milliseconds headerDeadline { 10000 }; // from the connection's start to the head's end
    std::chrono::milliseconds bodyDeadline { 30000 };   // from the head's end to the body's end
    std::chrono::milliseconds writeDeadline { 10000 };  // for the answer to be taken
    std::chrono::milliseconds drainDeadline { 1000 };   // reading what is left of a refused request before closing
    std::size_t maxDrainBytes = 64 * 1024;

    std::size_t maxConnections = 4096; // more at once are answered 503 and closed at once
    std::size_t maxBodyBytesInFlight = 64 * 1024 * 1024; // bodies being read at once, all
                                                          // connections together; over it: 503
    int listenBacklog = 1024;
    int threads = 2;
};

/** The HTTP/1.1 transport: an asynchronous server on Boost.Asio and Beast, a thin adapter that
    reads a request head within the limits, asks the endpoints, reads a body when they want one,
    writes their reply, closes the connection and writes the log line. */
class HttpServer
{
public:
    /** Binds and listens; nullptr with `error` set when it cannot. */
    static std::unique_ptr<HttpServer> listen (const std::string& address, int port, const ServingLimits& limits,
                                               Endpoints& endpoints, RequestLog& log, std::string& error);
    ~HttpServer();

    /** The port actually bound. */
    int port() const;

    /** Serves on limits.threads threads until stop(); returns once all have ended. */
    void run();

    /** Ends run() promptly, whatever the clients are doing. Safe from any thread. */
    void stop();

private:
    struct Core;
    explicit HttpServer (std::unique_ptr<Core> core);
    std::unique_ptr<Core> core;
};
} // namespace Vexoran::Backend
