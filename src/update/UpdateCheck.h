#pragma once

#include "diagnostics/BackendConfig.h"
#include "diagnostics/HttpExchange.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <string>

namespace Vexoran::Update
{
namespace Texts
{
inline constexpr const char* checking = "Checking...";
inline constexpr const char* couldNotCheck = "Couldn't check";
inline constexpr const char* upToDate = "Up to date";
inline constexpr const char* knownIssue = "Known issue - update needed";
inline constexpr const char* availableSuffix = " available";
inline constexpr const char* linkRefused = "update link refused (untrusted host or scheme)";
inline constexpr const char* answerRefused = "update check answer refused (not a version)";
} // namespace Texts

/** What one check learned. */
struct UpdateCheckResult
{
    juce::String status = Texts::couldNotCheck;
    juce::String url;    // as received; the editor keeps it only when it is a trusted link
    juce::String latest;
    juce::String notes;
    bool updateAvailable = false;
    bool knownIssue = false;      // the installed version is below the minimum supported one
    bool answerRefused = false;   // the answer named something that is not a version
};

/** Reads the backend's version record (a JSON object with "version" and optionally
    "min_supported_version", "url" and "notes") against the installed version. Versions are
    trimmed and must be plain version text, or the whole answer counts as a failed check. */
UpdateCheckResult interpretVersionAnswer (const std::string& body, const juce::String& installedVersion);

/** The version query: base URL + "/functions/v1/version" with product, version and platform. */
juce::URL versionQueryUrl (const juce::String& baseUrl, const juce::String& installedVersion);

/** Shared by one editor and one check thread. The thread publishes its result and sets the
    done flag last; the editor takes it on its timer. */
class UpdateCheckContext
{
public:
    void publish (const UpdateCheckResult& result);

    /** The result, once, when the check has finished. */
    bool take (UpdateCheckResult& result);

    /** Cancels the request in flight; a cancelled check never publishes. Any thread. */
    void cancel() { connection.cancel(); }

    Diagnostics::CancellableConnection connection;

private:
    std::mutex lock;
    bool done = false;
    UpdateCheckResult result;
};

/** Asks the backend once which version is current. */
class UpdateCheckThread : public juce::Thread
{
public:
    static constexpr size_t answerLimit = 65536;
    static constexpr int connectionTimeoutMs = 8000;

    UpdateCheckThread (std::shared_ptr<UpdateCheckContext> context, Diagnostics::BackendConfig config);
    ~UpdateCheckThread() override;

    void run() override;

private:
    const std::shared_ptr<UpdateCheckContext> context;
    const Diagnostics::BackendConfig config;
};
} // namespace Vexoran::Update
