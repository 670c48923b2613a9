#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Vexoran::Diagnostics
{
/** Where crash reports and update checks go: the backend's base URL, its public API key and
    the maker's web domain (the only host download links may point to). */
struct BackendConfig
{
    juce::String baseUrl; // empty when the configured one was refused: nothing is sent then
    juce::String apiKey;
    juce::String webDomain;
};

/** Whether a base URL may be used: https to any host, or plain http only to a loopback address
    (127.0.0.0/8, localhost, [::1]) for local testing; never with a user name, spaces, control
    or non-ASCII characters. */
bool isAllowedBackendUrl (const juce::String& url);

/** The configuration from the build's values, with `environmentUrl` (VEXORAN_BACKEND_URL)
    replacing the base URL when it is set. A base URL that is not allowed is refused: the
    result's base URL is empty and `refused` is set. */
BackendConfig resolveBackendConfig (const BackendConfig& built, const std::optional<juce::String>& environmentUrl, bool& refused);

/** The process's configuration, resolved once; a refusal is written to the log. */
const BackendConfig& backendConfig();

/** Puts another configuration in place of the process's one (nothing: the process's one again):
    an empty base URL keeps a tool or a test off the network. Message thread, while no editor
    exists. */
void replaceBackendConfig (std::optional<BackendConfig> config);
} // namespace Vexoran::Diagnostics
