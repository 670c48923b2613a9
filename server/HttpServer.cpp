/*
 * Serves HTTP/1.1 over Boost.Asio and Beast, one request per connection. Core binds the listening
 * socket and accepts on a strand. For each connection it either refuses at once when too many are
 * open or starts a Session on a new strand. A Session reads the head with an empty-body parser and
 * asks Endpoints::checkHead. Only then does it reserve memory from the shared body budget, read
 * the body and pass it to Endpoints::handle. It writes one response that closes the connection,
 * logs one line and drains what is left of the request. Shared holds atomic counters, because
 * sessions on different strands update them from several threads.
 */
#include "HttpServer.h"

#include "Endpoints.h"
#include "RequestLog.h"
#include "UtcTime.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace Vexoran::Backend
{
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = beast::error_code;

namespace
{
constexpr std::chrono::milliseconds acceptRetryDelay { 50 };

// What every connection shares.
struct Shared
{
    ServingLimits limits;
    Endpoints& endpoints;
    RequestLog& log;
    std::atomic<std::size_t> connections { 0 };
    std::atomic<std::size_t> bodyBytesReserved { 0 };

    // Takes room for a body that is about to be read, so that many large bodies at once cannot
    // take more memory than the budget; false when there is none left.
    bool reserveBodyBytes (std::size_t bytes)
    {
        // A compare-and-swap loop: a failed exchange reloads reserved and the check is made again.
        // Example: budget 10 MB with 8 MB reserved refuses 3 MB, because 3 > 10 - 8. The min keeps
        // the subtraction from wrapping if reserved is ever above the budget.
        auto reserved = bodyBytesReserved.load();
        do
        {
            if (bytes > limits.maxBodyBytesInFlight - std::min (reserved, limits.maxBodyBytesInFlight))
                return false;
        } while (! bodyBytesReserved.compare_exchange_weak (reserved, reserved + bytes));
        return true;
    }
};

// The views point into Beast's header, so the RequestHead is valid only while the parser holding
// that header is alive.
RequestHead headOf (const http::request_header<>& header, boost::optional<std::uint64_t> contentLength)
{
    RequestHead head;
    head.method = { header.method_string().data(), header.method_string().size() };
    head.target = { header.target().data(), header.target().size() };
    for (const auto& field : header)
        head.headers.push_back ({ { field.name_string().data(), field.name_string().size() },
                                  { field.value().data(), field.value().size() } });
    if (contentLength)
        head.announcedBodyBytes = *contentLength;
    return head;
}

/** One connection: one request, one answer, then it closes. Runs on its own strand. */
class Session : public std::enable_shared_from_this<Session>
{
public:
    // The flat_buffer is capped at the header limit plus 16 KiB; a head that outgrows it fails
    // with buffer_overflow, which refuseHead answers.
    Session (tcp::socket socket, Shared& shared)
        : stream (std::move (socket)),
          buffer (shared.limits.maxHeaderBytes + 16 * 1024),
          shared (shared)
    {
        // Paired with the decrement in the destructor, so the count covers every session some
        // pending handler still holds, including ones still draining.
        ++shared.connections;
        ErrorCode ignored;
        const auto endpoint = stream.socket().remote_endpoint (ignored);
        // remote_endpoint fails if the peer has already gone; the log line then has an empty
        // address.
        if (! ignored)
            remoteAddress = endpoint.address().to_string();
    }

    ~Session()
    {
        // Returns this session's share of the body budget, which is zero if nothing was reserved.
        shared.bodyBytesReserved -= bodyBytesReserved;
        --shared.connections;
    }

    void start()
    {
        headParser.emplace();
        headParser->header_limit (static_cast<std::uint32_t> (shared.limits.maxHeaderBytes));
        // The endpoints judge an announced length against their own cap, with their own answer.
        // (Not boost::none: Beast 1.74 compares a length with an empty limit as larger.)
        headParser->body_limit (std::numeric_limits<std::uint64_t>::max());
        // One deadline covers the whole head, so a client that sends it slowly times out with 408.
        stream.expires_after (shared.limits.headerDeadline);
        http::async_read_header (stream, buffer, *headParser, [self = shared_from_this()] (ErrorCode error, std::size_t)
                                 { self->onHead (error); });
    }

private:
    void onHead (ErrorCode error)
    {
        if (error)
            return refuseHead (error);

        const auto& header = headParser->get();
        // Copied, because the head parser is later moved into the body parser and the log line
        // needs both after that.
        method = std::string (header.method_string());
        target = std::string (header.target());

        if (target.size() > shared.limits.maxRequestLineBytes)
            return answer (errorReply (414));
        if (! headerLinesWithinLimits (header))
            return answer (errorReply (431));

        const auto contentLength = headParser->content_length();
        // With no chunking and no positive Content-Length the request has been read completely, so
        // an early answer can close without draining.
        const auto hasBody = headParser->chunked() || contentLength.value_or (0) > 0;
        requestRead = ! hasBody;

        if (auto early = shared.endpoints.checkHead (headOf (header, contentLength)))
            return answer (std::move (*early));

        // A chunked body may grow to the cap; an announced one takes what it announced.
        const auto room = std::min<std::uint64_t> (contentLength.value_or (shared.endpoints.bodyCap()), shared.endpoints.bodyCap());
        // With the budget used up, the client gets 503 without its body being read.
        if (! shared.reserveBodyBytes (static_cast<std::size_t> (room)))
            return answer (errorReply (503));
        bodyBytesReserved = static_cast<std::size_t> (room);

        // Beast moves the parsed head into a parser with a string body. The body limit makes a
        // body longer than the cap fail with body_limit.
        bodyParser.emplace (std::move (*headParser));
        bodyParser->body_limit (shared.endpoints.bodyCap());

        // A client sending "Expect: 100-continue" waits for this interim line before it sends the
        // body.
        if (hasBody && beast::iequals (bodyParser->get()[http::field::expect], "100-continue"))
            return sendContinue();

        readBody();
    }

    bool headerLinesWithinLimits (const http::request_header<>& header) const
    {
        std::size_t count = 0;
        for (const auto& field : header)
        {
            // The +4 counts ": " and CRLF. Example: a 10-byte name with a 100-byte value makes a
            // 114-byte line.
            if (++count > shared.limits.maxHeaders
                || field.name_string().size() + field.value().size() + 4 > shared.limits.maxHeaderLineBytes)
                return false;
        }
        return true;
    }

    // A head that did not arrive whole: too long, too slow, not HTTP, or a client that left.
    void refuseHead (ErrorCode error)
    {
        // If the request line had already ended, the header fields were too large (431); otherwise
        // the request line itself was (414).
        if (error == http::error::header_limit || error == http::error::buffer_overflow)
            return answer (errorReply (requestLineEnded() ? 431 : 414));

        if (error == http::error::body_limit)
            return answer (errorReply (413));

        // A head that timed out gets no answer, only a log line.
        if (error == beast::error::timeout)
            return logAndClose (408);

        // A connection that closes before sending anything is no request (a health check, a
        // port scan); one that stops in the middle is.
        if ((error == http::error::end_of_stream || error == asio::error::connection_reset) && buffer.size() == 0)
            return close();

        if (error == http::error::end_of_stream || error == http::error::partial_message || error == asio::error::connection_reset)
            return logAndClose (400);

        // The remaining errors are malformed HTTP from a client that is still connected, so it is
        // answered.
        answer (errorReply (400));
    }

    bool requestLineEnded() const
    {
        const auto* data = static_cast<const char*> (buffer.data().data());
        // Only the request line's allowance plus its own CRLF is searched, so a line that ends
        // later counts as too long.
        const std::string_view received (data, std::min (buffer.size(), shared.limits.maxRequestLineBytes + 2));
        return received.find ("\r\n") != std::string_view::npos;
    }

    void sendContinue()
    {
        // The interim response is written raw, outside Beast's message types.
        static constexpr std::string_view continueLine = "HTTP/1.1 100 Continue\r\n\r\n";
        stream.expires_after (shared.limits.writeDeadline);
        asio::async_write (stream, asio::buffer (continueLine.data(), continueLine.size()),
                           [self = shared_from_this()] (ErrorCode error, std::size_t)
                           {
                               if (error)
                                   return self->logAndClose (400);
                               self->readBody();
                           });
    }

    void readBody()
    {
        // The body's deadline runs from here, after any 100 Continue has been sent.
        stream.expires_after (shared.limits.bodyDeadline);
        http::async_read (stream, buffer, *bodyParser, [self = shared_from_this()] (ErrorCode error, std::size_t)
                          { self->onBody (error); });
    }

    void onBody (ErrorCode error)
    {
        if (error == http::error::body_limit)
        {
            auto reply = errorReply (413);
            // The bytes read before the limit stopped the read, for the log line.
            reply.requestBodyBytes = bodyParser->get().body().size();
            return answer (std::move (reply));
        }

        if (error == beast::error::timeout)
            return logAndClose (408);

        if (error)
            return answer (errorReply (400, "the body could not be read"));

        // The body has been read whole, so drainAndClose can close at once.
        requestRead = true;
        auto& request = bodyParser->get();
        const auto head = headOf (request.base(), bodyParser->content_length());
        shared.endpoints.handle (head, std::move (request.body()), [self = shared_from_this()] (Reply reply)
        {
            // The store answers on its own thread; the connection goes on on its strand.
            asio::post (self->stream.get_executor(), [self, reply = std::move (reply)]() mutable { self->answer (std::move (reply)); });
        });
    }

    void answer (Reply reply)
    {
        // 11 means HTTP/1.1.
        auto response = std::make_shared<http::response<http::string_body>> (static_cast<http::status> (reply.status), 11);
        response->set (http::field::content_type, Reply::contentType);
        if (! reply.allow.empty())
            response->set (http::field::allow, reply.allow);
        // Sends "Connection: close": each connection carries exactly one request.
        response->keep_alive (false);
        response->body() = std::move (reply.body);
        response->prepare_payload();

        status = reply.status;
        bodyBytes = reply.requestBodyBytes;

        stream.expires_after (shared.limits.writeDeadline);
        // The response is captured so that it lives until the write ends. A write error is
        // ignored: the log line and the drain still happen.
        http::async_write (stream, *response, [self = shared_from_this(), response] (ErrorCode, std::size_t)
                           {
                               self->writeLogLine();
                               self->drainAndClose();
                           });
    }

    // Closing a socket with unread data makes the kernel reset the connection, and the client
    // may lose the answer it has not read yet. So the sending side closes first and what is left
    // of the request is read and dropped, within a small budget of time and bytes.
    void drainAndClose()
    {
        ErrorCode ignored;
        // Half-closing sends FIN, so the client sees the end of the answer while the rest of its
        // request is still read.
        stream.socket().shutdown (tcp::socket::shutdown_send, ignored);
        if (requestRead)
            return close();
        // When the deadline passes, the pending read fails, which ends the drain.
        stream.expires_after (shared.limits.drainDeadline);
        drain();
    }

    void drain()
    {
        stream.async_read_some (asio::buffer (drainBuffer), [self = shared_from_this()] (ErrorCode error, std::size_t count)
        {
            self->drained += count;
            // Stops on any error (end of stream, timeout, reset) or once maxDrainBytes have been
            // read.
            if (error || self->drained >= self->shared.limits.maxDrainBytes)
                return self->close();
            self->drain();
        });
    }

    void logAndClose (int statusToLog)
    {
        status = statusToLog;
        writeLogLine();
        close();
    }

    void writeLogLine()
    {
        // The query is cut from the target before logging.
        shared.log.write ({ utcNow(), method, pathOf (target), status, bodyBytes, remoteAddress });
    }

    static std::string_view pathOf (std::string_view target) { return target.substr (0, target.find ('?')); }

    void close()
    {
        ErrorCode ignored;
        stream.socket().close (ignored);
    }

    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    Shared& shared;
    std::optional<http::request_parser<http::empty_body>> headParser;
    std::optional<http::request_parser<http::string_body>> bodyParser;

    std::string remoteAddress;
    std::string method, target;
    int status = 0;
    std::size_t bodyBytes = 0;
    std::size_t bodyBytesReserved = 0;
    bool requestRead = false; // nothing of the request is left unread, so closing at once loses nothing

    std::array<char, 4096> drainBuffer {};
    std::size_t drained = 0;
};
} // namespace

struct HttpServer::Core
{
    // The thread count is a concurrency hint for the context. The retry timer uses the acceptor's
    // strand, so retries run serialized with the accept handler.
    Core (const ServingLimits& limits, Endpoints& endpoints, RequestLog& log)
        : shared { limits, endpoints, log },
          context (std::max (1, limits.threads)),
          acceptor (asio::make_strand (context)),
          retryTimer (acceptor.get_executor())
    {
    }

    bool listen (const std::string& address, int port, std::string& error)
    {
        ErrorCode failure;
        const auto ip = asio::ip::make_address (address, failure);
        if (failure)
        {
            error = "not an IP address: " + address;
            return false;
        }

        const tcp::endpoint endpoint (ip, static_cast<unsigned short> (port));
        // SO_REUSEADDR only: SO_REUSEPORT would let a second instance bind the same port and
        // silently take half the connections, where a port in use must be an error.
        acceptor.open (endpoint.protocol(), failure);
        if (! failure)
            acceptor.set_option (asio::socket_base::reuse_address (true), failure);
        if (! failure)
            acceptor.bind (endpoint, failure);
        if (! failure)
            acceptor.listen (shared.limits.listenBacklog, failure);

        if (failure)
        {
            error = failure.message();
            return false;
        }

        // When port 0 was asked for, the system picks a port, and port() reports the one actually
        // bound.
        boundPort = acceptor.local_endpoint().port();
        return true;
    }

    void accept()
    {
        // Every accepted socket gets its own strand, so sessions run in parallel on the context's
        // threads.
        acceptor.async_accept (asio::make_strand (context), [this] (ErrorCode error, tcp::socket socket)
        {
            // operation_aborted arrives when the acceptor is cancelled or closed; returning ends
            // the accept loop.
            if (error == asio::error::operation_aborted || ! acceptor.is_open())
                return;

            // Out of descriptors: accepting again at once would spin; the connections wait in
            // the backlog meanwhile.
            if (error)
            {
                retryTimer.expires_after (acceptRetryDelay);
                retryTimer.async_wait ([this] (ErrorCode) { accept(); });
                return;
            }

            if (shared.connections.load() >= shared.limits.maxConnections)
                refuseAtOnce (std::move (socket));
            else
                std::make_shared<Session> (std::move (socket), shared)->start();

            accept();
        });
    }

    // Too many at once: a short answer without waiting for the request, then close.
    static void refuseAtOnce (tcp::socket socket)
    {
        // Built once, on first use, from the same JSON body errorReply(503) gives.
        static const auto busy = [reply = errorReply (503)]
        {
            return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: "
                 + std::to_string (reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
        }();
        ErrorCode ignored;
        // Non-blocking, so the send cannot hold up the accept strand; whatever part of the answer
        // does not fit is dropped with its error.
        socket.non_blocking (true, ignored);
        socket.send (asio::buffer (busy), 0, ignored);
        socket.shutdown (tcp::socket::shutdown_send, ignored);
        socket.close (ignored);
    }

    Shared shared;
    asio::io_context context;
    tcp::acceptor acceptor;
    asio::steady_timer retryTimer;
    int boundPort = 0;
};

std::unique_ptr<HttpServer> HttpServer::listen (const std::string& address, int port, const ServingLimits& limits,
                                                Endpoints& endpoints, RequestLog& log, std::string& error)
{
    auto core = std::make_unique<Core> (limits, endpoints, log);
    if (! core->listen (address, port, error))
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<HttpServer> (new HttpServer (std::move (core)));
}

HttpServer::HttpServer (std::unique_ptr<Core> coreToUse) : core (std::move (coreToUse)) {}

HttpServer::~HttpServer() = default;

int HttpServer::port() const
{
    return core->boundPort;
}

void HttpServer::run()
{
    core->accept();

    std::vector<std::thread> helpers;
    // threads - 1 helpers plus the calling thread make limits.threads threads in all. A value of
    // zero or less runs on the calling thread alone.
    for (int i = 1; i < core->shared.limits.threads; ++i)
        helpers.emplace_back ([this] { core->context.run(); });

    core->context.run();

    for (auto& helper : helpers)
        helper.join();
}

void HttpServer::stop()
{
    // run() returns in every thread once the context stops; handlers still pending are not run.
    core->context.stop();
}
} // namespace Vexoran::Backend
