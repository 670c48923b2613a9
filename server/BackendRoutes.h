#pragma once

#include <cstddef>
#include <string>

namespace httplib
{
class Server;
}

namespace Vexoran::Backend
{
class ReportStore;
class RequestLog;

/** What the endpoints answer with, fixed at start. */
struct RouteSettings
{
    std::string apiKey;
    std::size_t maxBodyBytes = 0;
    std::string versionJson; // the version record, ready to send
};

/** The API paths. */
inline constexpr const char* crashReportPath = "/functions/v1/crash-report";
inline constexpr const char* versionPath = "/functions/v1/version";

/** Sets up the two endpoints, JSON error bodies for everything else (404 for unknown paths),
    the body cap and one log line per request. The store and the log must outlive the server. */
void installRoutes (httplib::Server& server, const RouteSettings& settings, ReportStore& store, RequestLog& log);
} // namespace Vexoran::Backend
