#include "ServerOptions.h"

#include <charconv>
#include <optional>

namespace Vexoran::Backend
{
namespace
{
constexpr std::size_t largestMaxBody = 256 * 1024 * 1024;

std::optional<unsigned long long> parseUnsigned (const std::string& text)
{
    unsigned long long value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);

    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;

    return value;
}

CommandLine mistake (std::string error)
{
    CommandLine result;
    result.action = CommandLine::Action::usageError;
    result.error = std::move (error);
    return result;
}

bool takesValue (const std::string& flag)
{
    return flag == "--address" || flag == "--port" || flag == "--database" || flag == "--api-key"
        || flag == "--version-file" || flag == "--max-body";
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
        const auto port = parseUnsigned (value);
        if (! port || *port > 65535)
            return "--port needs a number from 0 to 65535";
        options.port = static_cast<int> (*port);
    }
    else if (flag == "--database")
    {
        if (value.empty())
            return "--database needs a file name";
        options.databaseFile = value;
    }
    else if (flag == "--api-key")
    {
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
    return {};
}
} // namespace

CommandLine parseCommandLine (const std::vector<std::string>& arguments, const char* environmentApiKey)
{
    CommandLine result;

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
        if (const auto equals = flag.find ('='); flag.rfind ("--", 0) == 0 && equals != std::string::npos)
        {
            value = flag.substr (equals + 1);
            flag.resize (equals);
        }

        if (! takesValue (flag))
            return mistake ("unknown argument: " + flag);

        if (! value)
        {
            if (i + 1 >= arguments.size())
                return mistake (flag + " needs a value");
            value = arguments[++i];
        }

        if (auto error = applyFlag (result.options, flag, *value); ! error.empty())
            return mistake (error);
    }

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
           "  --database FILE        SQLite file the reports go into, created when missing\n"
           "                         (default vexoran-backend.sqlite3 in the working folder)\n"
           "  --api-key KEY          the key clients send in the apikey header; better given in\n"
           "                         the environment as VEXORAN_BACKEND_API_KEY, which keeps it\n"
           "                         out of the process list (the flag wins when both are set)\n"
           "  --version-file FILE    JSON file with the current version record, read at start\n"
           "                         (default version.json in the working folder)\n"
           "  --max-body BYTES       largest request body accepted (default 1048576)\n"
           "  --help                 show this text\n"
           "\n"
           "Prints \"listening on http://ADDRESS:PORT\" once it accepts connections, logs one line\n"
           "per request to stderr and stops cleanly on SIGINT or SIGTERM.\n";
}
} // namespace Vexoran::Backend
