/*
 * Handles the two endpoints without any transport. checkHead decides from the path, method, key,
 * content type and announced length alone. handle runs that check again, and receiveReport then
 * enforces the real body size, validates the body and passes the report to the store; the store's
 * callback builds the reply. Every error answer goes through errorReply, so every answer body is
 * JSON. Each reply that leaves handle carries the number of body bytes received, for the log line.
 */
#include "Endpoints.h"

#include "ApiKey.h"
#include "CrashReport.h"
#include "RequestLog.h"
#include "UtcTime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace Vexoran::Backend
{
namespace
{
bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal (a.begin(), a.end(), b.begin(), [] (unsigned char x, unsigned char y) { return std::tolower (x) == std::tolower (y); });
}

std::string_view trimmed (std::string_view text)
{
    // Only space and tab are stripped, the whitespace HTTP allows around header values.
    while (! text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix (1);
    while (! text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix (1);
    return text;
}

// "application/json", in any case, with or without parameters such as a charset.
bool isJsonContentType (std::string_view contentType)
{
    // Example: "Application/JSON; charset=utf-8" is cut at ';' to "Application/JSON", which
    // matches. Without ';', find gives npos and substr keeps the whole value.
    return equalsIgnoringCase (trimmed (contentType.substr (0, contentType.find (';'))), Reply::contentType);
}

// Exactly one apikey header, equal to the configured key.
bool isAuthorised (const RequestHead& head, const std::string& apiKey)
{
    // Two apikey headers are refused even if one of them matches the key.
    return head.headerCount ("apikey") == 1 && apiKeyMatches (head.header ("apikey"), apiKey);
}

Reply jsonReply (int status, std::string json)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move (json);
    return reply;
}

Reply wrongMethod (const char* allowed)
{
    auto reply = errorReply (405);
    reply.allow = allowed;
    return reply;
}
} // namespace

std::string_view RequestHead::path() const
{
    // Without a '?', find gives npos and the whole target is the path.
    return target.substr (0, target.find ('?'));
}

std::size_t RequestHead::headerCount (std::string_view name) const
{
    return static_cast<std::size_t> (std::count_if (headers.begin(), headers.end(), [name] (const HeaderView& h)
                                                    { return equalsIgnoringCase (h.name, name); }));
}

std::string_view RequestHead::header (std::string_view name) const
{
    for (const auto& h : headers)
        if (equalsIgnoringCase (h.name, name))
            return h.value;
    // A missing header reads as empty, so a request without Content-Type fails isJsonContentType.
    return {};
}

const char* errorForStatus (int status)
{
    switch (status)
    {
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 408: return "request timeout";
        case 413: return "payload too large";
        case 414: return "uri too long";
        case 415: return "unsupported media type";
        case 416: return "range not satisfiable";
        case 431: return "request header fields too large";
        case 503: return "service unavailable";
        // Example: 418 gets "request refused" and 502 gets "internal error".
        default:  return status < 500 ? "request refused" : "internal error";
    }
}

Reply errorReply (int status, std::string_view message)
{
    // dump() escapes the message, so validation errors that quote key names stay valid JSON.
    return jsonReply (status, nlohmann::json { { "error", message } }.dump());
}

Reply errorReply (int status)
{
    return errorReply (status, errorForStatus (status));
}

Endpoints::Endpoints (RouteSettings settingsToUse, ReportStore& storeToUse, RequestLog& logToUse)
    : settings (std::move (settingsToUse)), store (storeToUse), log (logToUse)
{
}

std::optional<Reply> Endpoints::checkHead (const RequestHead& head) const
{
    const auto path = head.path();

    // The method is checked before the key, so a wrong method on a known path gets 405 even
    // without a key.
    if (path == versionPath)
    {
        if (head.method != "GET")
            return wrongMethod ("GET");
        if (! isAuthorised (head, settings.apiKey))
            return errorReply (401);
        return jsonReply (200, settings.versionJson);
    }

    if (path != crashReportPath)
        return errorReply (404);

    if (head.method != "POST")
        return wrongMethod ("POST");

    if (! isAuthorised (head, settings.apiKey))
        return errorReply (401);

    if (! isJsonContentType (head.header ("Content-Type")))
        return errorReply (415, "the body must be application/json");

    // Only an announced length can be checked here; a chunked body is measured in receiveReport.
    if (head.announcedBodyBytes && *head.announcedBodyBytes > settings.maxBodyBytes)
        return errorReply (413);

    return std::nullopt;
}

void Endpoints::handle (const RequestHead& head, std::string body, std::function<void (Reply)> done)
{
    // Running checkHead again means a caller that skipped it still gets the same answers.
    if (auto early = checkHead (head))
    {
        early->requestBodyBytes = body.size();
        return done (std::move (*early));
    }

    receiveReport (std::move (body), std::move (done));
}

void Endpoints::receiveReport (std::string body, std::function<void (Reply)> done)
{
    const auto bodyBytes = body.size();

    // The real size catches chunked bodies and bodies longer than their announced length.
    if (bodyBytes > settings.maxBodyBytes)
    {
        auto reply = errorReply (413);
        reply.requestBodyBytes = bodyBytes;
        return done (std::move (reply));
    }

    auto validation = validateReport (body);
    if (! validation.report)
    {
        auto reply = errorReply (400, validation.error);
        reply.requestBodyBytes = bodyBytes;
        return done (std::move (reply));
    }

    // The callback captures this, so the Endpoints object must outlive every report still being
    // stored. The callback may run on the store's thread.
    store.add (std::move (*validation.report), utcNow(), [this, bodyBytes, done = std::move (done)] (StoreOutcome outcome)
    {
        Reply reply;
        if (outcome.reference)
        {
            reply = jsonReply (200, nlohmann::json { { "reference", *outcome.reference } }.dump());
        }
        else
        {
            log.writeMessage (utcNow(), "storing a report failed: " + escapeMessageForLog (outcome.error));
            // Only a 503 from the store reaches the client; every other storage failure becomes
            // 500.
            reply = outcome.status == 503 ? errorReply (503, "the report store is busy, try again later")
                                          : errorReply (500, "the report could not be stored");
        }
        reply.requestBodyBytes = bodyBytes;
        done (std::move (reply));
    });
}
} // namespace Vexoran::Backend
