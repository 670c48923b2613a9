#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Vexoran::Backend
{
/** How the service was asked to run. */
struct ServerOptions
{
    std::string address = "127.0.0.1";
    int port = 8787;                                  // 0: the kernel picks a free port
    std::string databaseFile = "vexoran-backend.sqlite3";
    std::string apiKey;
    std::string versionFile = "version.json";
    std::size_t maxBodyBytes = 1024 * 1024;
    int headerTimeoutMs = 10000;
    int bodyTimeoutMs = 30000;
    std::size_t maxConnections = 4096;
};

/** What `vexoran-backend reports ...` asks for. */
struct ReportsCommand
{
    enum class Kind
    {
        list,
        show,
        stats
    };

    Kind kind = Kind::list;
    std::string since, version, host; // list: filters, empty when not given
    bool json = false;                // list: one JSON object per line
    std::string reference;            // show
};

/** What the command line asks for: to run, to show the usage, or a mistake in the flags. */
struct CommandLine
{
    enum class Action
    {
        run,
        reports, // the triage command: read the store, print, end
        showHelp,
        usageError
    };

    Action action = Action::run;
    ServerOptions options;
    ReportsCommand reports;
    std::string error; // for usageError: one line naming the wrong flag or value
};

/** Reads the flags (without the program name). `environmentApiKey` is the key from the
    environment, used when no --api-key is given; it keeps the key out of the process list. */
CommandLine parseCommandLine (const std::vector<std::string>& arguments, const char* environmentApiKey);

/** The flags and what they do, for --help and mistakes. */
std::string usageText();
} // namespace Vexoran::Backend
