#pragma once

#include "diagnostics/HttpExchange.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace Vexoran::Diagnostics
{
struct BackendResponse
{
    bool connected = false; // an HTTP status arrived
    int status = 0;
    juce::var json;         // the parsed answer; void when empty, unparsable or too long
    bool oversized = false; // the answer was longer than the client reads: a failure
};

/** Posts JSON documents to the backend's functions. One client serves one job; the message
    thread may cancel it at any time, and a cancelled client never connects again. */
class BackendClient
{
public:
    static constexpr size_t answerLimit = 262144;  // bytes of an answer that are read
    static constexpr int connectionTimeoutMs = 10000;

    BackendClient (juce::String baseUrl, juce::String apiKey);

    /** Posts the object to base URL + path and waits for the whole exchange. For the backend's
        functions, "app_version", "platform" and "os" are added where the body lacks them. A
        non-empty bearer token is sent as an Authorization header. Any thread. */
    BackendResponse post (const juce::String& path, juce::var body, const juce::String& bearerToken, const std::function<bool()>& shouldStop = [] { return false; });

    /** Cancels the exchange in flight and every later one. Any thread. */
    void cancel() { connection.cancel(); }

    const juce::String& getBaseUrl() const noexcept { return baseUrl; }

private:
    const juce::String baseUrl, apiKey;
    CancellableConnection connection;
};

/** Fills in the fields every request to a backend function carries, where the body lacks them. */
void addClientFields (juce::var& body);
} // namespace Vexoran::Diagnostics
