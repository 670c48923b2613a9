/*
 * Checks which backend base URLs may be used and how an override from the environment is combined
 * with the built-in backend settings. isAllowedBackendUrl accepts https to any well-formed host
 * but plain http only to a loopback address. resolveBackendConfig starts from the built-in
 * settings, lets a non-empty override replace the base URL, and reports a refused override through
 * its out flag.
 */
#include "diagnostics/BackendConfig.h"

#include <gtest/gtest.h>

using namespace Vexoran::Diagnostics;

TEST (BackendConfig, OnlyHttpsOrLoopbackHttpIsUsed)
{
    // Each pair is a URL and whether it may be used. The refused loopback look-alikes cover a
    // first octet of 128, loopback digits as the start of a longer host name, an octet above 255,
    // user info before the host, and an IPv6 address other than ::1.
    const std::pair<const char*, bool> cases[] = {
        { "https://api.vexoran.audio", true },
        { "https://api.vexoran.audio/", true },
        { "HTTPS://backend.example:8443/base", true },
        { "http://127.0.0.1:54321", true },
        { "http://127.200.3.4", true },
        { "http://localhost:8080/x", true },
        { "http://[::1]:9000", true },
        { "http://api.vexoran.audio", false },   // plain http off this machine
        { "http://128.0.0.1", false },
        { "http://127.0.0.1.evil.com", false },
        { "http://127.0.0.256", false },
        { "http://user@127.0.0.1", false },
        { "http://[::2]", false },
        { "ftp://api.vexoran.audio", false },
        { "https://", false },
        { "https://host name", false },
        { "https://a\\b", false },
        { "", false },
    };
    for (auto [url, allowed] : cases)
        EXPECT_EQ (isAllowedBackendUrl (url), allowed) << url;
}

TEST (BackendConfig, TheEnvironmentReplacesTheBaseUrlAndARefusedOneSendsNothing)
{
    // The built-in base URL ends in a slash, and the resolved one comes back without it.
    const BackendConfig built { "https://api.vexoran.audio/", "key", "vexoran.audio" };
    // Starts true so that the first call is seen to clear the flag.
    bool refused = true;

    auto config = resolveBackendConfig (built, std::nullopt, refused);
    EXPECT_FALSE (refused);
    EXPECT_EQ (config.baseUrl, "https://api.vexoran.audio");
    EXPECT_EQ (config.apiKey, "key");
    EXPECT_EQ (config.webDomain, "vexoran.audio");

    config = resolveBackendConfig (built, juce::String ("http://127.0.0.1:4000"), refused);
    EXPECT_FALSE (refused);
    EXPECT_EQ (config.baseUrl, "http://127.0.0.1:4000");

    // A refused override empties the base URL rather than falling back to the built-in one, so
    // nothing is sent, while the key is kept.
    config = resolveBackendConfig (built, juce::String ("http://collector.example.com"), refused);
    EXPECT_TRUE (refused);
    EXPECT_EQ (config.baseUrl, "");
    EXPECT_EQ (config.apiKey, "key");

    config = resolveBackendConfig (built, juce::String (""), refused);
    EXPECT_FALSE (refused) << "an empty variable is not set";
    EXPECT_EQ (config.baseUrl, "https://api.vexoran.audio");
}
