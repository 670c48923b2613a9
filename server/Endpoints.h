#pragma once

#include "ReportStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vexoran::Backend
{
class RequestLog;

/** The API paths. */
inline constexpr const char* crashReportPath = "/functions/v1/crash-report";
inline constexpr const char* versionPath = "/functions/v1/version";

/** What the endpoints answer with, fixed at start. */
struct RouteSettings
{
    std::string apiKey;
    std::size_t maxBodyBytes = 0;
    std::string versionJson; // the version record, ready to send
};

/** One header line of a request as it arrived. */
struct HeaderView
{
    std::string_view name;
    std::string_view value;
};

/** A request's head as the endpoints see it, whatever carried it. The views must stay valid
    for the call they are passed to. */
struct RequestHead
{
    std::string_view method;
    std::string_view target; // with the query, as sent
    std::vector<HeaderView> headers;
    std::optional<std::uint64_t> announcedBodyBytes; // the Content-Length, when one was sent

    /** The target without its query. */
    std::string_view path() const;

    /** How many headers have this name (case-insensitive), and the first one's value ("" when none). */
    std::size_t headerCount (std::string_view name) const;
    std::string_view header (std::string_view name) const;
};

/** An answer, ready for any transport: always a JSON body. */
struct Reply
{
    int status = 200;
    std::string body;
    std::string allow;                // the methods a known path takes, for 405
    std::size_t requestBodyBytes = 0; // how much of the request's body was read, for the log line

    static constexpr const char* contentType = "application/json";
};

/** The short text the service answers a status with when nothing more is to be said. */
const char* errorForStatus (int status);

/** {"error": message} as an answer. */
Reply errorReply (int status, std::string_view message);
Reply errorReply (int status);

/** The two endpoints without any transport: the key, the content type, the body cap, the
    report's validation and its storage. A transport asks checkHead() first; when that does not
    answer, it reads the body (at most bodyCap() bytes) and passes it to handle(). */
class Endpoints
{
public:
    Endpoints (RouteSettings settings, ReportStore& store, RequestLog& log);

    /** The answer when the head alone decides it (unknown path, wrong method, key, content type,
        an announced body over the cap), or nullopt when the body is wanted. */
    std::optional<Reply> checkHead (const RequestHead& head) const;

    std::size_t bodyCap() const { return settings.maxBodyBytes; }

    /** Answers a request whose head passed checkHead(). `done` is called exactly once, perhaps
        on the store's thread, perhaps before handle() returns. */
    void handle (const RequestHead& head, std::string body, std::function<void (Reply)> done);

private:
    void receiveReport (std::string body, std::function<void (Reply)> done);

    RouteSettings settings;
    ReportStore& store;
    RequestLog& log;
};
} // namespace Vexoran::Backend
