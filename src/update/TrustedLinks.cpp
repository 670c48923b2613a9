/*
 * Decides whether a link may be opened, by checking its length, scheme, characters and host
 * against the given domain.
 */
#include "update/TrustedLinks.h"

namespace Vexoran::Update
{
namespace
{
constexpr int maxLinkLength = 2048;
constexpr const char* scheme = "https://";
} // namespace

bool isTrustedLink (const juce::String& url, const juce::String& webDomain)
{
    if (url.length() > maxLinkLength || ! url.startsWithIgnoreCase (scheme) || webDomain.isEmpty())
        return false;

    for (auto c : url)
        if (c < 33 || c > 126 || c == '\\')
            return false;

    const auto afterScheme = url.substring ((int) std::strlen (scheme));
    auto end = afterScheme.length();
    // The host ends at the first '/', '?' or '#', whichever comes first.
    for (auto stop : { '/', '?', '#' })
        if (const auto at = afterScheme.indexOfChar (stop); at >= 0)
            end = juce::jmin (end, at);

    const auto host = afterScheme.substring (0, end).toLowerCase();
    if (host.isEmpty() || host.containsAnyOf ("@:[]"))
        return false;

    const auto domain = webDomain.toLowerCase();
    return host == domain || host.endsWith ("." + domain);
}
} // namespace Vexoran::Update
