/*
 * Decides which backend base URL the plug-in may use. Build-time macros supply the defaults, empty
 * when the build leaves them undefined, and an environment variable may replace the URL.
 * resolveBackendConfig strips trailing slashes and clears any URL that isAllowedBackendUrl
 * rejects. backendConfig resolves this once into a static, but a configuration installed by
 * replaceBackendConfig takes precedence on every call while it is present.
 */
#include "diagnostics/BackendConfig.h"

#include "diagnostics/SessionLog.h"

#include <cstdlib>

#ifndef VEXORAN_BACKEND_BASE_URL
 // An undefined URL leaves the base URL empty, and with an empty base URL nothing is sent.
 #define VEXORAN_BACKEND_BASE_URL ""
#endif
#ifndef VEXORAN_BACKEND_API_KEY
 #define VEXORAN_BACKEND_API_KEY ""
#endif
#ifndef VEXORAN_WEB_DOMAIN
 #define VEXORAN_WEB_DOMAIN ""
#endif

namespace Vexoran::Diagnostics
{
namespace
{
constexpr int maxUrlLength = 2048;

bool isLoopbackHost (const juce::String& hostAndPort)
{
    // In bracketed form only [::1] passes, optionally followed by a numeric port: "[::1]:8080" is
    // accepted, while "[::1]x" and a missing ']' are refused.
    if (hostAndPort.startsWith ("["))
    {
        const auto close = hostAndPort.indexOfChar (']');
        const auto rest = hostAndPort.substring (close + 1);
        return close > 0 && hostAndPort.substring (1, close) == "::1" && (rest.isEmpty() || (rest.startsWith (":") && rest.substring (1).containsOnly ("0123456789")));
    }

    auto host = hostAndPort;
    // Without brackets, a colon splits off a port that must be non-empty digits, so "localhost:"
    // is refused.
    if (const auto colon = hostAndPort.indexOfChar (':'); colon >= 0)
    {
        const auto port = hostAndPort.substring (colon + 1);
        if (port.isEmpty() || ! port.containsOnly ("0123456789"))
            return false;
        host = hostAndPort.substring (0, colon);
    }

    if (host.equalsIgnoreCase ("localhost"))
        return true;

    const auto parts = juce::StringArray::fromTokens (host, ".", "");
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;
    return true;
}
} // namespace

bool isAllowedBackendUrl (const juce::String& url)
{
    if (url.isEmpty() || url.length() > maxUrlLength)
        return false;
    // Every character must be printable ASCII other than space; a backslash is refused as well.
    for (auto c : url)
        if (c < 33 || c > 126 || c == '\\')
            return false;

    const auto secure = url.startsWithIgnoreCase ("https://");
    if (! secure && ! url.startsWithIgnoreCase ("http://"))
        return false;

    const auto rest = url.fromFirstOccurrenceOf ("://", false, false);
    auto end = rest.length();
    for (auto stop : { '/', '?', '#' })
        if (const auto at = rest.indexOfChar (stop); at >= 0)
            end = juce::jmin (end, at);
    const auto hostAndPort = rest.substring (0, end);
    // An '@' marks a user name before the host, which is never allowed.
    if (hostAndPort.isEmpty() || hostAndPort.containsChar ('@'))
        return false;

    // https may go to any host; plain http only to a loopback host.
    return secure || isLoopbackHost (hostAndPort);
}

BackendConfig resolveBackendConfig (const BackendConfig& built, const std::optional<juce::String>& environmentUrl, bool& refused)
{
    auto config = built;
    // An empty environment value counts as unset and keeps the built URL.
    if (environmentUrl.has_value() && environmentUrl->isNotEmpty())
        config.baseUrl = environmentUrl->trim();
    while (config.baseUrl.endsWithChar ('/'))
        config.baseUrl = config.baseUrl.dropLastCharacters (1);

    // An empty base URL is not a refusal: it simply keeps the process off the network.
    refused = config.baseUrl.isNotEmpty() && ! isAllowedBackendUrl (config.baseUrl);
    if (refused)
        config.baseUrl = {};
    return config;
}

namespace
{
std::optional<BackendConfig>& testingConfig()
{
    static std::optional<BackendConfig> config;
    return config;
}
} // namespace

void replaceBackendConfig (std::optional<BackendConfig> config)
{
    testingConfig() = std::move (config);
}

const BackendConfig& backendConfig()
{
    // While a replacement is installed, the static below is never initialised or read.
    if (const auto& replacement = testingConfig())
        return *replacement;

    // The lambda runs once on first use, so the environment is read and a refusal is logged only
    // once per process.
    static const BackendConfig config = []
    {
        std::optional<juce::String> environmentUrl;
        if (const auto* value = std::getenv ("VEXORAN_BACKEND_URL"))
            environmentUrl = juce::String::fromUTF8 (value);

        bool refused = false;
        auto resolved = resolveBackendConfig ({ VEXORAN_BACKEND_BASE_URL, VEXORAN_BACKEND_API_KEY, VEXORAN_WEB_DOMAIN }, environmentUrl, refused);
        if (refused)
            logLine ("!! backend URL refused (only https, or http to a loopback address)");
        return resolved;
    }();
    return config;
}
} // namespace Vexoran::Diagnostics
