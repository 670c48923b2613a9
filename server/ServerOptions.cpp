/*
 * Turns the argument list into a CommandLine: either server options or a reports command, with
 * help and usage errors as early returns. parseCommandLine() sends a first argument of "reports"
 * to parseReportsCommand(). Otherwise it splits each "--flag=value" or "--flag value" pair, checks
 * the flag against takesValue() and hands it to applyFlag(), which range-checks numbers through
 * parseUnsigned(). The first mistake stops parsing and comes back through mistake() as a
 * usageError with one line of text. A repeated flag overrides the earlier one because each simply
 * assigns.
 */
#include "ServerOptions.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace Vexoran::Backend
{
namespace
{
// 256 MiB, that is 268435456 bytes, the most --max-body takes.
constexpr std::size_t largestMaxBody = 256 * 1024 * 1024;

// For an unsigned type std::from_chars takes only digits, so these all give nullopt: a sign, a
// leading space, trailing text ("12x"), a value beyond unsigned long long (result_out_of_range)
// and the empty string.
std::optional<unsigned long long> parseUnsigned (const std::string& text)
{
    unsigned long long value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);

    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;

    return value;
}

// Builds the usageError result; its options and reports stay at their defaults.
CommandLine mistake (std::string error)
{
    CommandLine result;
    result.action = CommandLine::Action::usageError;
    result.error = std::move (error);
    return result;
}

// Every flag of the server mode takes a value, so this list is also the whole set of accepted
// flags; a new flag needs a branch in applyFlag() as well.
bool takesValue (const std::string& flag)
{
    return flag == "--address" || flag == "--port" || flag == "--database" || flag == "--api-key"
        || flag == "--version-file" || flag == "--max-body" || flag == "--header-timeout" || flag == "--body-timeout"
        || flag == "--max-connections";
}

// Seconds to milliseconds: "30" gives 30000; the 3600 limit keeps the product, 3600000, well
// inside int.
std::string applyTimeout (int& milliseconds, const std::string& flag, const std::string& value)
{
    const auto seconds = parseUnsigned (value);
    if (! seconds || *seconds == 0 || *seconds > 3600)
        return flag + " needs a number of seconds from 1 to 3600";
    milliseconds = static_cast<int> (*seconds) * 1000;
    return {};
}

// Returns an error line, or an empty string when the value was taken.
std::string applyFlag (ServerOptions& options, const std::string& flag, const std::string& value)
{
    if (flag == "--address")
    {
        if (value.empty())
            return "--address needs an address";
        options.address = value;
    }
    else if (flag == "--port")
    {
        // Port 0 passes, for the kernel to choose one.
        const auto port = parseUnsigned (value);
        if (! port || *port > 65535)
            return "--port needs a number from 0 to 65535";
        options.port = static_cast<int> (*port);
    }
    else if (flag == "--database")
    {
        if (value.empty())
            return "--database needs a file name or a postgresql:// address";
        options.databaseFile = value;
    }
    else if (flag == "--api-key")
    {
        // An empty --api-key is accepted and replaces any key from the environment.
        options.apiKey = value;
    }
    else if (flag == "--version-file")
    {
        if (value.empty())
            return "--version-file needs a file name";
        options.versionFile = value;
    }
    else if (flag == "--max-body")
    {
        const auto bytes = parseUnsigned (value);
        if (! bytes || *bytes == 0 || *bytes > largestMaxBody)
            return "--max-body needs a number of bytes from 1 to " + std::to_string (largestMaxBody);
        options.maxBodyBytes = static_cast<std::size_t> (*bytes);
    }
    else if (flag == "--header-timeout")
    {
        return applyTimeout (options.headerTimeoutMs, flag, value);
    }
    else if (flag == "--body-timeout")
    {
        return applyTimeout (options.bodyTimeoutMs, flag, value);
    }
    else if (flag == "--max-connections")
    {
        const auto count = parseUnsigned (value);
        if (! count || *count == 0 || *count > 1000000)
            return "--max-connections needs a number from 1 to 1000000";
        options.maxConnections = static_cast<std::size_t> (*count);
    }
    return {};
}
// YYYY-MM-DD, optionally followed by "T" and a time, which compares with the stored times as text.
bool isIsoDate (const std::string& text)
{
    // Only the shape is checked: "2026-12-01" and "2026-12-01T08:00" pass, and "2026-12-01 08:00"
    // fails at the space. "2026-13-45" passes, since the digits are not range-checked.
    static constexpr const char* pattern = "dddd-dd-dd";
    if (text.size() < 10 || (text.size() > 10 && text[10] != 'T'))
        return false;
    for (std::size_t i = 0; i < 10; ++i)
        if (pattern[i] == 'd' ? ! std::isdigit (static_cast<unsigned char> (text[i])) : text[i] != pattern[i])
            return false;
    return true;
}

// The value of a flag given as "--flag=value" or "--flag value"; nullopt (with i unchanged) when
// the argument is not this flag.
std::optional<std::string> flagValue (const std::vector<std::string>& arguments, std::size_t& i, const std::string& flag, bool& missing)
{
    const auto& argument = arguments[i];
    // rfind at position 0 is a prefix test; "--database=" gives an empty value, which the caller
    // must reject itself.
    if (argument.rfind (flag + "=", 0) == 0)
        return argument.substr (flag.size() + 1);
    if (argument != flag)
        return std::nullopt;
    // The flag is the last argument. missing tells the caller to report it, since nullopt alone
    // would read as "not this flag".
    if (i + 1 >= arguments.size())
    {
        missing = true;
        return std::nullopt;
    }
    // Moves i onto the value, so the caller's loop steps past it; the value is taken whatever it
    // looks like, even "--json".
    return arguments[++i];
}

// arguments[0] is "reports" and arguments[1] the kind. The environment's API key is never read on
// this path, and every option other than databaseFile keeps its default.
CommandLine parseReportsCommand (const std::vector<std::string>& arguments)
{
    CommandLine result;
    result.action = CommandLine::Action::reports;
    auto& command = result.reports;

    if (arguments.size() < 2)
        return mistake ("reports needs list, show REFERENCE or stats");

    const auto& kind = arguments[1];
    if (kind == "list")
        command.kind = ReportsCommand::Kind::list;
    else if (kind == "show")
        command.kind = ReportsCommand::Kind::show;
    else if (kind == "stats")
        command.kind = ReportsCommand::Kind::stats;
    else
        return mistake ("reports needs list, show REFERENCE or stats, not " + kind);

    for (std::size_t i = 2; i < arguments.size(); ++i)
    {
        bool missing = false;
        const auto& argument = arguments[i];

        // Help ends parsing at once, but only if no earlier argument was already a mistake.
        if (argument == "--help" || argument == "-h")
        {
            result.action = CommandLine::Action::showHelp;
            return result;
        }

        // --database is the one flag every kind takes.
        if (auto database = flagValue (arguments, i, "--database", missing))
        {
            if (database->empty())
                return mistake ("--database needs a file name or a postgresql:// address");
            result.options.databaseFile = *database;
            continue;
        }

        // The filters and --json exist only for list; for show and stats they fall through to
        // "unknown argument".
        if (command.kind == ReportsCommand::Kind::list)
        {
            if (argument == "--json")
            {
                command.json = true;
                continue;
            }
            if (auto since = flagValue (arguments, i, "--since", missing))
            {
                if (! isIsoDate (*since))
                    return mistake ("--since needs a UTC date such as 2026-12-01, or a date and time such as 2026-12-01T08:00");
                command.since = *since;
                continue;
            }
            if (auto version = flagValue (arguments, i, "--version", missing))
            {
                command.version = *version;
                continue;
            }
            if (auto host = flagValue (arguments, i, "--host", missing))
            {
                command.host = *host;
                continue;
            }
        }

        // missing is set only when a flag known to this kind came last without a value, e.g.
        // "reports list --since".
        if (missing)
            return mistake (argument + " needs a value");

        // The first argument of show not starting with "--" is the reference. A second one is
        // unknown, and a reference that begins with "--" cannot be given.
        if (command.kind == ReportsCommand::Kind::show && command.reference.empty() && argument.rfind ("--", 0) != 0)
        {
            command.reference = argument;
            continue;
        }

        return mistake ("unknown argument for reports " + kind + ": " + argument);
    }

    // Rejects "reports show" and "reports show --database x" alike.
    if (command.kind == ReportsCommand::Kind::show && command.reference.empty())
        return mistake ("reports show needs a reference");

    return result;
}
} // namespace

CommandLine parseCommandLine (const std::vector<std::string>& arguments, const char* environmentApiKey)
{
    // Only a first word of "reports" selects the triage command; anywhere else it is treated like
    // any other argument.
    if (! arguments.empty() && arguments.front() == "reports")
        return parseReportsCommand (arguments);

    CommandLine result;

    // Set before the loop, so a --api-key flag applied later wins over the environment.
    if (environmentApiKey != nullptr)
        result.options.apiKey = environmentApiKey;

    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        auto flag = arguments[i];

        if (flag == "--help" || flag == "-h")
        {
            result.action = CommandLine::Action::showHelp;
            return result;
        }

        std::optional<std::string> value;
        // Splits "--port=80" at its first "=" into "--port" and "80", while "--api-key=a=b" keeps
        // "a=b" whole. Arguments without a leading "--" are never split and so end as unknown.
        if (const auto equals = flag.find ('='); flag.rfind ("--", 0) == 0 && equals != std::string::npos)
        {
            value = flag.substr (equals + 1);
            flag.resize (equals);
        }

        if (! takesValue (flag))
            return mistake ("unknown argument: " + flag);

        if (! value)
        {
            // A value flag at the end has nothing to take.
            if (i + 1 >= arguments.size())
                return mistake (flag + " needs a value");
            value = arguments[++i];
        }

        if (auto error = applyFlag (result.options, flag, *value); ! error.empty())
            return mistake (error);
    }

    // No arguments at all give action run with every default.
    return result;
}

std::string usageText()
{
    return "usage: vexoran-backend [options]\n"
           "\n"
           "Receives crash reports and answers update checks for the Vexoran plug-in.\n"
           "\n"
           "  --address ADDRESS      address to listen on (default 127.0.0.1)\n"
           "  --port PORT            port to listen on (default 8787; 0 picks a free port)\n"
           "  --database FILE|URL    SQLite file the reports go into, created when missing\n"
           "                         (default vexoran-backend.sqlite3 in the working folder), or a\n"
           "                         PostgreSQL database as postgresql://USER@HOST/DATABASE\n"
           "  --api-key KEY          the key clients send in the apikey header; better given in\n"
           "                         the environment as VEXORAN_BACKEND_API_KEY, which keeps it\n"
           "                         out of the process list (the flag wins when both are set)\n"
           "  --version-file FILE    JSON file with the current version record, read at start\n"
           "                         (default version.json in the working folder)\n"
           "  --max-body BYTES       largest request body accepted (default 1048576)\n"
           "  --header-timeout SECS  time a client has to send a request's head (default 10)\n"
           "  --body-timeout SECS    time a client has to send a request's body (default 30)\n"
           "  --max-connections N    connections served at once; more get 503 at once (default 4096)\n"
           "  --help                 show this text\n"
           "\n"
           "Prints \"listening on http://ADDRESS:PORT\" once it accepts connections, logs one line\n"
           "per request to stderr and stops cleanly on SIGINT or SIGTERM.\n"
           "\n"
           "usage: vexoran-backend reports list [--since DATE] [--version V] [--host H] [--json] [--database D]\n"
           "       vexoran-backend reports show REFERENCE [--database D]\n"
           "       vexoran-backend reports stats [--database D]\n"
           "\n"
           "Reads the stored reports: a listing (one line each, or one JSON object per line), one\n"
           "report whole, or counts by version, host, OS and day with the share sent after a crash.\n";
}
} // namespace Vexoran::Backend
