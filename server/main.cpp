// vexoran-backend: receives the plug-in's crash reports and answers its update checks.

#include "BackendRoutes.h"
#include "ReportStore.h"
#include "RequestLog.h"
#include "ServerOptions.h"
#include "VersionRecord.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <sys/socket.h>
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

// Binds the listening socket; the port actually bound, or -1.
int bind (httplib::Server& server, const ServerOptions& options)
{
    if (options.port == 0)
        return server.bind_to_any_port (options.address);

    return server.bind_to_port (options.address, options.port) ? options.port : -1;
}

// The library's default also sets SO_REUSEPORT, which lets a second instance bind the same port
// and silently take half the connections; a port in use must be an error instead.
void reuseAddressOnly (int socket)
{
    const int on = 1;
    setsockopt (socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));
}

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    return signals;
}

/** Serves until SIGINT or SIGTERM. The signals are blocked in every thread and taken by one
    waiting thread, so stopping the server happens outside a signal handler. Returns whether a
    signal ended it (rather than a failure of the server). */
bool serveUntilSignalled (httplib::Server& server)
{
    const auto signals = stopSignals();
    std::atomic<bool> signalled { false };
    std::atomic<bool> serving { true };

    std::thread stopper ([&]
                         {
                             int signal = 0;
                             sigwait (&signals, &signal);
                             signalled = serving.load();

                             // A signal that comes before the accept loop has started would be
                             // lost by stop(): keep asking until the loop has ended.
                             while (serving)
                             {
                                 server.stop();
                                 std::this_thread::sleep_for (std::chrono::milliseconds (10));
                             }
                         });

    server.listen_after_bind();
    serving = false;

    // Wakes the stopper when the server ended on its own.
    pthread_kill (stopper.native_handle(), SIGTERM);
    stopper.join();

    return signalled;
}
} // namespace

int main (int argc, char** argv)
{
    // First of all, so that every thread inherits the mask and a stop signal that comes while
    // starting waits for the server instead of cutting the start short.
    const auto signals = stopSignals();
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    std::signal (SIGPIPE, SIG_IGN);

    const auto commandLine = parseCommandLine ({ argv + 1, argv + argc }, std::getenv ("VEXORAN_BACKEND_API_KEY"));

    if (commandLine.action == CommandLine::Action::showHelp)
    {
        std::cout << usageText() << std::flush;
        return 0;
    }

    if (commandLine.action == CommandLine::Action::usageError)
    {
        std::cerr << "vexoran-backend: " << commandLine.error << "\n\n" << usageText() << std::flush;
        return 2;
    }

    const auto& options = commandLine.options;

    if (options.apiKey.empty())
        return refuseToStart ("no API key: set VEXORAN_BACKEND_API_KEY or pass --api-key");

    const auto version = loadVersionRecord (options.versionFile);
    if (! version.record)
        return refuseToStart ("cannot use the version file: " + version.error);

    std::string databaseError;
    const auto store = ReportStore::open (options.databaseFile, databaseError);
    if (store == nullptr)
        return refuseToStart ("cannot open the database " + options.databaseFile + ": " + databaseError);

    RequestLog log (stderr);
    httplib::Server server;
    server.set_socket_options (reuseAddressOnly);
    installRoutes (server, { options.apiKey, options.maxBodyBytes, toJson (*version.record) }, *store, log);

    const auto port = bind (server, options);
    if (port < 0)
        return refuseToStart ("cannot listen on " + hostForUrl (options.address) + ":" + std::to_string (options.port));

    std::cout << "listening on http://" << hostForUrl (options.address) << ":" << port << std::endl;

    return serveUntilSignalled (server) ? 0 : 1;
}
