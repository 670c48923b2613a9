/*
 * Asks the backend which version is current on a worker thread and turns its JSON answer into a
 * status for the editor. run builds the query with versionQueryUrl, runs the exchange on the
 * context's cancellable connection, and passes a 2xx body to interpretVersionAnswer. The result
 * reaches the editor through UpdateCheckContext, whose mutex guards both the result and its done
 * flag. A missing base URL or a failed exchange still publishes the default "Couldn't check"
 * result, unless the thread was told to exit or the connection was cancelled.
 */
#include "update/UpdateCheck.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "platform/SystemInfo.h"
#include "update/Versions.h"

namespace Vexoran::Update
{
namespace
{
juce::String textOf (const juce::DynamicObject& object, const char* key)
{
    const auto& value = object.getProperty (key);
    // A missing key reads as empty text; any other value goes through toString.
    return value.isVoid() || value.isUndefined() ? juce::String() : value.toString();
}
} // namespace

UpdateCheckResult interpretVersionAnswer (const std::string& body, const juce::String& installed)
{
    UpdateCheckResult result;
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (body.data(), static_cast<int> (body.size())));
    const auto* object = parsed.getDynamicObject();
    // A body that is not a JSON object leaves the default "Couldn't check" status, with
    // answerRefused still false.
    if (object == nullptr)
        return result;

    const auto latest = textOf (*object, "version").trim();
    const auto minimum = textOf (*object, "min_supported_version").trim();
    if (latest.isEmpty())
        return result;

    if (! isVersionText (latest) || (minimum.isNotEmpty() && ! isVersionText (minimum)))
    {
        // The status stays "Couldn't check"; the flag only tells the caller why.
        result.answerRefused = true;
        return result;
    }

    result.latest = latest;
    // Installed 1.0.0 with minimum 1.1 compares as -1, so knownIssue is set.
    result.knownIssue = minimum.isNotEmpty() && compareVersions (installed, minimum) < 0;

    // When the latest is not newer, url and notes are not kept and updateAvailable stays false.
    if (compareVersions (latest, installed) <= 0)
    {
        result.status = result.knownIssue ? Texts::knownIssue : Texts::upToDate;
        return result;
    }

    result.status = latest + Texts::availableSuffix;
    result.url = textOf (*object, "url");
    result.notes = textOf (*object, "notes");
    result.updateAvailable = true;
    return result;
}

juce::URL versionQueryUrl (const juce::String& baseUrl, const juce::String& installed)
{
    return juce::URL (baseUrl + "/functions/v1/version")
        .withParameter ("product_id", "vexoran")
        .withParameter ("version", installed)
        .withParameter ("platform", Platform::platformName());
}

void UpdateCheckContext::publish (const UpdateCheckResult& r)
{
    const std::lock_guard<std::mutex> guard (lock);
    result = r;
    done = true;
}

bool UpdateCheckContext::take (UpdateCheckResult& r)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! done)
        return false;
    r = result;
    // Clearing the flag makes take hand out each published result only once.
    done = false;
    return true;
}

UpdateCheckThread::UpdateCheckThread (std::shared_ptr<UpdateCheckContext> c, Diagnostics::BackendConfig b)
    : juce::Thread ("Vexoran update check"), context (std::move (c)), config (std::move (b))
{
}

UpdateCheckThread::~UpdateCheckThread()
{
    // Cancelling first lets a running exchange return, because stopThread with -1 waits for the
    // thread without a timeout.
    context->cancel();
    stopThread (-1);
}

void UpdateCheckThread::run()
{
    UpdateCheckResult result;

    if (config.baseUrl.isNotEmpty())
    {
        Diagnostics::HttpRequest request;
        request.url = versionQueryUrl (config.baseUrl, Diagnostics::Texts::productVersion);
        request.headers = "apikey: " + config.apiKey;
        request.connectionTimeoutMs = connectionTimeoutMs;
        request.bodyLimit = answerLimit;

        const auto answer = Diagnostics::runExchange (request, context->connection, [this] { return threadShouldExit(); });
        // A cancelled or stopping check returns without publishing anything.
        if (threadShouldExit() || context->connection.isCancelled())
            return;

        if (answer.connected && ! answer.oversized && answer.status >= 200 && answer.status <= 299)
            result = interpretVersionAnswer (answer.body, Diagnostics::Texts::productVersion);
    }

    if (! threadShouldExit())
        context->publish (result);
}
} // namespace Vexoran::Update
