#include "BackendRoutes.h"

#include "ApiKey.h"
#include "CrashReport.h"
#include "ReportStore.h"
#include "RequestLog.h"
#include "UtcTime.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>

namespace Vexoran::Backend
{
namespace
{
constexpr const char* jsonType = "application/json";

// The crash-report handler reads the body itself, so the request it leaves has none; it notes the
// size here for the log line, which the server writes on the same thread once the answer is out.
thread_local std::optional<std::size_t> bodyBytesReadByHandler;

std::size_t bodyBytesOf (const httplib::Request& request)
{
    const auto bytes = bodyBytesReadByHandler.value_or (request.body.size());
    bodyBytesReadByHandler.reset();
    return bytes;
}

std::string errorJson (std::string_view message)
{
    return nlohmann::json { { "error", message } }.dump();
}

void answer (httplib::Response& response, int status, const std::string& json)
{
    response.status = status;
    response.set_content (json, jsonType);
}

void answerError (httplib::Response& response, int status, std::string_view message)
{
    answer (response, status, errorJson (message));
}

// Exactly one apikey header, equal to the configured key.
bool isAuthorised (const httplib::Request& request, const std::string& apiKey)
{
    return request.get_header_value_count ("apikey") == 1
        && apiKeyMatches (request.get_header_value ("apikey"), apiKey);
}

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

// "application/json", in any case, with or without parameters such as a charset.
bool isJsonContentType (const std::string& contentType)
{
    auto mediaType = lowerCase (contentType.substr (0, contentType.find (';')));
    const auto notSpace = [] (unsigned char c) { return c != ' ' && c != '\t'; };
    mediaType.erase (mediaType.begin(), std::find_if (mediaType.begin(), mediaType.end(), notSpace));
    mediaType.erase (std::find_if (mediaType.rbegin(), mediaType.rend(), notSpace).base(), mediaType.end());
    return mediaType == jsonType;
}

const char* errorForStatus (int status)
{
    switch (status)
    {
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 404: return "not found";
        case 408: return "request timeout";
        case 413: return "payload too large";
        case 414: return "uri too long";
        case 415: return "unsupported media type";
        case 416: return "range not satisfiable";
        default:  return status < 500 ? "request refused" : "internal error";
    }
}

// Reads the body up to the cap, however it arrives: the server's own cap refuses an announced
// length that is too large before reading, but a chunked body or one without a length would
// otherwise grow without bound. Returns the status to answer with when it fails.
int readBodyWithinCap (const httplib::ContentReader& readContent, std::size_t maxBytes, const httplib::Response& response, std::string& body)
{
    bool tooLarge = false;
    const auto complete = readContent ([&] (const char* data, std::size_t length)
    {
        if (length > maxBytes - body.size())
        {
            tooLarge = true;
            return false;
        }
        body.append (data, length);
        return true;
    });

    if (complete)
        return 200;

    return tooLarge || response.status == 413 ? 413 : 400;
}

void receiveCrashReport (const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& readContent,
                         const RouteSettings& settings, ReportStore& store, RequestLog& log)
{
    if (! isAuthorised (request, settings.apiKey))
        return answerError (response, 401, "unauthorized");

    if (! isJsonContentType (request.get_header_value ("Content-Type")))
        return answerError (response, 415, "the body must be application/json");

    std::string body;
    const auto status = readBodyWithinCap (readContent, settings.maxBodyBytes, response, body);
    bodyBytesReadByHandler = body.size();

    if (status != 200)
        return answerError (response, status, status == 413 ? "payload too large" : "the body could not be read");

    const auto validation = validateReport (body);
    if (! validation.report)
        return answerError (response, 400, validation.error);

    std::string storeError;
    const auto reference = store.add (*validation.report, utcNow(), storeError);
    if (! reference)
    {
        log.writeMessage (utcNow(), "storing a report failed: " + escapeForLog (storeError));
        return answerError (response, 500, "the report could not be stored");
    }

    answer (response, 200, nlohmann::json { { "reference", *reference } }.dump());
}

void answerVersion (const httplib::Request& request, httplib::Response& response, const RouteSettings& settings)
{
    if (! isAuthorised (request, settings.apiKey))
        return answerError (response, 401, "unauthorized");

    answer (response, 200, settings.versionJson);
}
} // namespace

void installRoutes (httplib::Server& server, const RouteSettings& settings, ReportStore& store, RequestLog& log)
{
    server.set_payload_max_length (settings.maxBodyBytes);

    // One request per connection. A refusal can leave a body unread, and the server would read
    // what is left of it as the next request; clients send one request at a time anyway.
    server.set_keep_alive_max_count (1);

    server.Post (crashReportPath, [settings, &store, &log] (const httplib::Request& request, httplib::Response& response,
                                                            const httplib::ContentReader& readContent)
                 { receiveCrashReport (request, response, readContent, settings, store, log); });

    server.Get (versionPath, [settings] (const httplib::Request& request, httplib::Response& response)
                { answerVersion (request, response, settings); });

    // Unknown paths, bodies over the cap and requests the server could not parse get their
    // status from the server; the body is JSON like every other answer.
    server.set_error_handler (httplib::Server::HandlerWithResponse ([] (const httplib::Request&, httplib::Response& response)
    {
        if (! response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;

        response.set_content (errorJson (errorForStatus (response.status)), jsonType);
        return httplib::Server::HandlerResponse::Handled;
    }));

    server.set_logger ([&log] (const httplib::Request& request, const httplib::Response& response)
                       { log.write ({ utcNow(), request.method, request.path, response.status, bodyBytesOf (request), request.remote_addr }); });
}
} // namespace Vexoran::Backend
