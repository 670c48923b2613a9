/*
 * Posts JSON documents to the backend and turns the outcome into a BackendResponse. post gives up
 * before any network work when the base URL is empty or a header value holds a control character.
 * For function paths it fills in the client fields, then builds the headers from the API key and
 * an optional bearer token. The exchange runs on the client's single CancellableConnection, so
 * cancel() reaches it from another thread.
 */
#include "diagnostics/BackendClient.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/JsonText.h"
#include "platform/SystemInfo.h"

namespace Vexoran::Diagnostics
{
namespace
{
constexpr const char* functionsPath = "/functions/v1/";

void addIfMissing (juce::DynamicObject& object, const char* key, const juce::var& value)
{
    if (! object.hasProperty (key))
        object.setProperty (key, value);
}

/** A header value from configuration may not carry a line break: it would add headers. */
bool isHeaderSafe (const juce::String& value)
{
    // CR and LF are below 0x20, so a value that would end the header line and start a new header
    // is rejected.
    for (auto c : value)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}
} // namespace

void addClientFields (juce::var& body)
{
    // Only object bodies get the fields; for arrays, strings and void, getDynamicObject yields
    // null and the body is left as it is.
    if (auto* object = body.getDynamicObject())
    {
        addIfMissing (*object, "app_version", Texts::productVersion);
        addIfMissing (*object, "platform", Platform::platformName());
        addIfMissing (*object, "os", Platform::systemDescription());
    }
}

BackendClient::BackendClient (juce::String base, juce::String key)
    : baseUrl (std::move (base)), apiKey (std::move (key))
{
}

BackendResponse BackendClient::post (const juce::String& path, juce::var body, const juce::String& bearerToken, const std::function<bool()>& shouldStop)
{
    BackendResponse response;
    // A refused request returns the default response: not connected, status 0, json void.
    if (baseUrl.isEmpty() || ! isHeaderSafe (apiKey) || ! isHeaderSafe (bearerToken))
        return response;

    if (path.startsWith (functionsPath) && body.isObject())
        addClientFields (body);

    HttpRequest request;
    request.url = juce::URL (baseUrl + path).withPOSTData (toJsonLine (body));
    request.post = true;
    // The API key always goes in the "apikey" header; the Authorization header is added only when
    // a bearer token is given.
    request.headers = "Content-Type: application/json\r\napikey: " + apiKey;
    if (bearerToken.isNotEmpty())
        request.headers << "\r\nAuthorization: Bearer " << bearerToken;
    request.connectionTimeoutMs = connectionTimeoutMs;
    request.bodyLimit = answerLimit;

    const auto answer = runExchange (request, connection, shouldStop);
    response.connected = answer.connected;
    response.status = answer.status;
    response.oversized = answer.oversized;
    // An empty body leaves json void rather than parsing an empty string.
    if (! answer.body.empty())
        response.json = juce::JSON::parse (juce::String::fromUTF8 (answer.body.data(), static_cast<int> (answer.body.size())));
    return response;
}
} // namespace Vexoran::Diagnostics
