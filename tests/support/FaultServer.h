#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Vexoran::Testing
{
/** How the fault server answers every connection. */
struct FaultScript
{
    enum class Kind
    {
        hang,              // reads the request, then never answers until the client leaves or stop()
        status500WithJson, // 500 with `text` as a JSON body
        status204NoBody,   // 204 No Content, no body
        hugeContentLength, // announces 10,000,000,000 bytes and streams until the client leaves or stop()
        oversizedBody,     // 200 with a real JSON body of exactly `size` bytes and a correct Content-Length
        customResponse     // `text` sent as it is, then the connection closed
    };

    Kind kind = Kind::hang;
    std::string text;
    std::uint64_t size = 0;

    static FaultScript hang() { return { Kind::hang, {}, 0 }; }
    static FaultScript status500WithJson (std::string body) { return { Kind::status500WithJson, std::move (body), 0 }; }
    static FaultScript status204NoBody() { return { Kind::status204NoBody, {}, 0 }; }
    static FaultScript hugeContentLength() { return { Kind::hugeContentLength, {}, 0 }; }
    /** A body that would be valid JSON if read whole ({"version":"1.2.0","notes":"aaa…"}, or
        only "a"s when `bytes` is too small for that), so only a size limit can refuse it. */
    static FaultScript oversizedBody (std::uint64_t bytes) { return { Kind::oversizedBody, {}, bytes }; }
    static FaultScript customResponse (std::string rawText) { return { Kind::customResponse, std::move (rawText), 0 }; }
};

/** A request as the fault server read it. */
struct RecordedRequest
{
    std::string method;
    std::string target; // path with query, as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // by Content-Length; at most 16 MiB are kept

    /** The first header of that name in any case, or an empty string. */
    std::string header (const std::string& name) const;
};

/** A scripted HTTP/1.1 server on 127.0.0.1 for faults the real backend never makes. It runs on
    its own thread, takes one connection at a time, and never waits long on a client: every wait
    is a short poll that also watches for stop(). */
class FaultServer
{
public:
    explicit FaultServer (FaultScript script);
    ~FaultServer();

    FaultServer (const FaultServer&) = delete;
    FaultServer& operator= (const FaultServer&) = delete;

    /** False when no port could be opened. */
    bool isListening() const { return port > 0; }
    int listeningPort() const { return port; }

    /** "http://127.0.0.1:PORT". */
    std::string baseUrl() const;

    /** The last request read completely, if any. */
    std::optional<RecordedRequest> lastRequest() const;

    /** Connections accepted so far, and those finished (answered, abandoned by the client or cut by stop()). */
    int connectionsAccepted() const { return accepted.load(); }
    int connectionsFinished() const { return finished.load(); }

    /** Waits until `count` connections have finished; false at the deadline. */
    bool waitForFinishedConnections (int count, std::chrono::milliseconds deadline) const;

    /** Bytes of response sent so far, headers included. */
    std::uint64_t bytesSent() const { return sent.load(); }

    /** Closes the listening socket and any open connection and joins the thread; promptly. */
    void stop();

private:
    void run();
    void serve (int connection);
    bool readRequest (int connection, RecordedRequest& request);
    void answer (int connection);
    void hangUntilClosed (int connection);
    void streamForever (int connection);
    bool sendAll (int connection, const std::string& data);
    bool waitFor (int fd, short events);

    FaultScript script;
    int listener = -1;
    int wakePipe[2] = { -1, -1 };
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> accepted { 0 };
    std::atomic<int> finished { 0 };
    std::atomic<std::uint64_t> sent { 0 };

    mutable std::mutex requestLock;
    std::optional<RecordedRequest> recorded;

    std::thread thread;
};
} // namespace Vexoran::Testing
