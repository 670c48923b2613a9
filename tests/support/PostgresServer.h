#pragma once

#include <string>

namespace Vexoran::Testing
{
/** A throwaway PostgreSQL server from Debian's packages: initdb into a temporary folder, listening
    only on a Unix socket in that folder, trusting local connections. As root (as in CI) it runs as
    the `postgres` user, since the server refuses to run as root. The destructor stops it and
    removes the folder. */
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();

    PostgresServer (const PostgresServer&) = delete;
    PostgresServer& operator= (const PostgresServer&) = delete;

    /** Whether the server runs; when it does not, why (for instance, no PostgreSQL installed). */
    bool isRunning() const { return running; }
    const std::string& problem() const { return why; }

    /** Makes a new, empty database. */
    bool createDatabase (const std::string& name);

    /** A libpq URI for a database of the server. */
    std::string address (const std::string& database = "postgres") const;

    /** Stops the server (fast shutdown: open connections are cut) and starts it again. */
    bool stop();
    bool start();

private:
    bool run (const std::string& command);

    std::string binaries, folder, asUser;
    int port = 0;
    bool running = false;
    std::string why;
};
} // namespace Vexoran::Testing
