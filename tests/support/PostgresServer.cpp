#include "support/PostgresServer.h"

#include <cstdlib>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

namespace Vexoran::Testing
{
namespace
{
// The newest installed server's programs, or "" when there is none.
std::string findBinaries()
{
    std::string found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator ("/usr/lib/postgresql", error))
        if (std::filesystem::exists (entry.path() / "bin" / "initdb") && entry.path().string() > found)
            found = entry.path().string();
    return found.empty() ? found : found + "/bin";
}

// The temporary paths hold no spaces or quotes; the commands are wrapped in single quotes once
// more when they run as another user.
std::string inQuotes (const std::string& text)
{
    return "\"" + text + "\"";
}
} // namespace

PostgresServer::PostgresServer()
{
    binaries = findBinaries();
    if (binaries.empty())
    {
        why = "PostgreSQL is not installed (Debian: postgresql)";
        return;
    }

    if (geteuid() == 0)
    {
        if (getpwnam ("postgres") == nullptr)
        {
            why = "running as root and there is no postgres user to run the server as";
            return;
        }
        asUser = "postgres";
    }

    auto pattern = (std::filesystem::temp_directory_path() / "vexoran-pg-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
    {
        why = "cannot make a temporary folder";
        return;
    }
    folder = pattern;

    // The folder is the server's: its data, its socket and its log.
    if (! asUser.empty() && std::system (("chown " + asUser + " " + inQuotes (folder)).c_str()) != 0)
    {
        why = "cannot hand the temporary folder to the " + asUser + " user";
        return;
    }

    // Only a Unix socket, whose name holds the port: any number does, none is taken on the network.
    port = 20000 + static_cast<int> (getpid() % 20000);

    if (! run (binaries + "/initdb --no-sync --no-instructions -A trust -U postgres -D " + inQuotes (folder + "/data") + " > "
               + inQuotes (folder + "/initdb.log") + " 2>&1"))
    {
        why = "initdb failed; see " + folder + "/initdb.log";
        return;
    }

    if (! start())
        why = "the server did not start; see " + folder + "/server.log";
}

PostgresServer::~PostgresServer()
{
    if (running)
        stop();

    if (! folder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }
}

bool PostgresServer::run (const std::string& command)
{
    const auto line = asUser.empty() ? command : "runuser -u " + asUser + " -- sh -c '" + command + "'";
    return std::system (line.c_str()) == 0;
}

bool PostgresServer::createDatabase (const std::string& name)
{
    return run (binaries + "/createdb -h " + folder + " -p " + std::to_string (port) + " -U postgres " + name);
}

std::string PostgresServer::address (const std::string& database) const
{
    return "postgresql:///" + database + "?host=" + folder + "&port=" + std::to_string (port) + "&user=postgres";
}

bool PostgresServer::start()
{
    const auto options = "-k " + folder + " -p " + std::to_string (port) + " -c listen_addresses=";
    running = run (binaries + "/pg_ctl -w -t 30 -D " + inQuotes (folder + "/data") + " -l " + inQuotes (folder + "/server.log")
                   + " -o " + inQuotes (options) + " start > /dev/null");
    return running;
}

bool PostgresServer::stop()
{
    const auto stopped = run (binaries + "/pg_ctl -w -t 30 -m fast -D " + inQuotes (folder + "/data") + " stop > /dev/null");
    running = running && ! stopped;
    return stopped;
}
} // namespace Vexoran::Testing
