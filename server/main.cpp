// vexoran-backend: receives the plug-in's crash reports and answers its update checks.

#include "Endpoints.h"
#include "HttpServer.h"
#include "OpenStore.h"
#include "ReportsCommand.h"
#include "RequestLog.h"
#include "ServerOptions.h"
#include "VersionRecord.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

namespace
{
using namespace Vexoran::Backend;

int refuseToStart (const std::string& message)
{
    std::cerr << "vexoran-backend: " << message << std::endl;
    return 1;
}

std::string hostForUrl (const std::string& address)
{
    return address.find (':') != std::string::npos ? "[" + address + "]" : address;
}

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    return signals;
}

// Every connection is a descriptor; the usual soft limit of 1024 would cap the service far
// below the connections it is meant to hold.
void raiseDescriptorLimit()
{
    rlimit limit {};
    if (getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max)
    {
        limit.rlim_cur = limit.rlim_max;
        setrlimit (RLIMIT_NOFILE, &limit);
    }
}

std::size_t descriptorLimit()
{
    rlimit limit {};
    return getrlimit (RLIMIT_NOFILE, &limit) == 0 ? static_cast<std::size_t> (limit.rlim_cur) : 1024;
}

/** Serves until SIGINT or SIGTERM. The signals are blocked in every thread and taken by one
    waiting thread, so stopping the server happens outside a signal handler. Returns whether a
    signal ended it (rather than a failure of the server). */
bool serveUntilSignalled (HttpServer& server)
{
    const auto signals = stopSignals();
    std::atomic<bool> signalled { false };
    std::atomic<bool> serving { true };

    std::thread stopper ([&]
                         {
                             int signal = 0;
                             sigwait (&signals, &signal);
                             signalled = serving.load();
                             // A stop before run() has started still counts: the context
                             // stays stopped, and run() returns at once.
                             server.stop();
                         });

    server.run();
    serving = false;

    // Wakes the stopper when the server ended on its own.
    pthread_kill (stopper.native_handle(), SIGTERM);
    stopper.join();

    return signalled;
}

ServingLimits limitsFor (const ServerOptions& options)
{
    ServingLimits limits;
    limits.headerDeadline = std::chrono::milliseconds (options.headerTimeoutMs);
    limits.bodyDeadline = std::chrono::milliseconds (options.bodyTimeoutMs);
    // Some descriptors stay for the store, the log and the listening socket.
    limits.maxConnections = std::min (options.maxConnections, descriptorLimit() > 128 ? descriptorLimit() - 64 : 64);
    limits.maxBodyBytesInFlight = std::max (limits.maxBodyBytesInFlight, 4 * options.maxBodyBytes);
    limits.threads = static_cast<int> (std::clamp (std::thread::hardware_concurrency(), 2u, 8u));
    return limits;
}

int runReports (const CommandLine& commandLine)
{
    std::string error;
    const auto store = openStore (commandLine.options.databaseFile, StoreAccess::readOnly, error);
    if (store == nullptr)
        return refuseToStart ("cannot open the database " + databaseForMessages (commandLine.options.databaseFile) + ": " + error);

    return runReportsCommand (commandLine.reports, *store, std::cout, std::cerr);
}

int serve (const ServerOptions& options)
{
    if (options.apiKey.empty())
        return refuseToStart ("no API key: set VEXORAN_BACKEND_API_KEY or pass --api-key");

    const auto version = loadVersionRecord (options.versionFile);
    if (! version.record)
        return refuseToStart ("cannot use the version file: " + version.error);

    std::string error;
    const auto store = openStore (options.databaseFile, StoreAccess::readWrite, error);
    if (store == nullptr)
        return refuseToStart ("cannot open the database " + databaseForMessages (options.databaseFile) + ": " + error);

    RequestLog log (stderr);
    Endpoints endpoints ({ options.apiKey, options.maxBodyBytes, toJson (*version.record) }, *store, log);

    const auto server = HttpServer::listen (options.address, options.port, limitsFor (options), endpoints, log, error);
    if (server == nullptr)
        return refuseToStart ("cannot listen on " + hostForUrl (options.address) + ":" + std::to_string (options.port) + ": " + error);

    std::cout << "listening on http://" << hostForUrl (options.address) << ":" << server->port() << std::endl;

    const auto signalled = serveUntilSignalled (*server);

    // Reports still queued are written before the connections waiting for them go away.
    store->close();
    return signalled ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // First of all, so that every thread inherits the mask and a stop signal that comes while
    // starting waits for the server instead of cutting the start short.
    const auto signals = stopSignals();
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    std::signal (SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    const auto commandLine = parseCommandLine ({ argv + 1, argv + argc }, std::getenv ("VEXORAN_BACKEND_API_KEY"));

    switch (commandLine.action)
    {
        case CommandLine::Action::showHelp:
            std::cout << usageText() << std::flush;
            return 0;

        case CommandLine::Action::usageError:
            std::cerr << "vexoran-backend: " << commandLine.error << "\n\n" << usageText() << std::flush;
            return 2;

        case CommandLine::Action::reports:
            return runReports (commandLine);

        case CommandLine::Action::run:
            break;
    }

    return serve (commandLine.options);
}
