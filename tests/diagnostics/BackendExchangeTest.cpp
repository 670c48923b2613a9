// Crash reports and update checks against the real backend service on 127.0.0.1, and against a
// scripted server for the faults the real one never makes.

#include "diagnostics/CrashReporter.h"
#include "diagnostics/OrphanedThreads.h"
#include "diagnostics/SendJob.h"
#include "support/BackendServerProcess.h"
#include "support/FaultServer.h"
#include "update/UpdateCheck.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace Vexoran;
using namespace Vexoran::Diagnostics;
using Vexoran::Testing::BackendServerProcess;
using Vexoran::Testing::FaultScript;
using Vexoran::Testing::FaultServer;

namespace
{
// The key every server in these tests is started with; the wrong-key test sends a different one
// against it.
constexpr const char* apiKey = "test-key-0123456789";
// The record the real server announces. Its version, 1.2.0, is newer than the report's 1.1.4, so a
// check with the right key reports 1.2.0 available.
constexpr const char* versionRecord = R"({"version":"1.2.0","min_supported_version":"1.0.0","url":"https://vexoran.audio/download","notes":"Faster."})";

// The log holds multi-byte UTF-8 sequences, so the stored breadcrumbs column shows whether the
// text survives the trip byte for byte.
ReportInfo sampleReport()
{
    ReportInfo report;
    report.version = "1.1.4";
    report.host = "Test Host";
    report.system = "Linux Test";
    report.cpu = "Test CPU";
    report.log = juce::String::fromUTF8 ("line one\nline two \xe2\x80\x94 caf\xc3\xa9\n");
    report.afterCrash = true;
    return report;
}

/** Runs one upload to the end and returns its context. */
std::shared_ptr<SendContext> upload (const juce::String& baseUrl, const juce::String& key, const ReportInfo& report)
{
    // The context starts in sending, so a later state of sent or failed must have been set by the
    // job.
    auto context = std::make_shared<SendContext>();
    context->publish (SendState::sending);
    SendJob job (report, context, std::make_unique<BackendClient> (baseUrl, key));
    job.startThread();
    // The 15-second bound keeps a hung exchange from stalling the test. On a timeout the
    // expectation fails, but the context is still returned.
    EXPECT_TRUE (job.waitForThreadToExit (15000));
    return context;
}

/** The rows of a query on the database, each row's columns joined with '|'. */
std::vector<std::string> query (const std::string& databaseFile, const char* sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Opened read-only so the query cannot change what the server stored. If opening fails, no
    // rows are returned.
    if (sqlite3_open_v2 (databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_exec (
            db, sql,
            [] (void* out, int columns, char** values, char**)
            {
                std::string row;
                for (int i = 0; i < columns; ++i)
                    row += (i > 0 ? "|" : "") + std::string (values[i] != nullptr ? values[i] : "NULL");
                static_cast<std::vector<std::string>*> (out)->push_back (row);
                return 0;
            },
            &rows, nullptr);
    }
    // Closing unconditionally also releases the handle that sqlite3_open_v2 hands back when
    // opening fails; closing a null handle does nothing.
    sqlite3_close (db);
    return rows;
}

// Runs one update check to the end and returns its result. take is expected to succeed because the
// thread has already exited.
Update::UpdateCheckResult checkAgainst (const juce::String& baseUrl, const juce::String& key = apiKey)
{
    auto context = std::make_shared<Update::UpdateCheckContext>();
    Update::UpdateCheckThread thread (context, BackendConfig { baseUrl, key, "vexoran.audio" });
    thread.startThread();
    EXPECT_TRUE (thread.waitForThreadToExit (15000));
    Update::UpdateCheckResult result;
    EXPECT_TRUE (context->take (result));
    return result;
}
} // namespace

TEST (BackendExchange, AReportArrivesWholeInItsKeyOrderAndIsStoredUnderTheReferenceShown)
{
    BackendServerProcess server (apiKey, versionRecord);
    // The real server runs as a separate process; if it never starts listening, its error output
    // explains why.
    ASSERT_TRUE (server.isListening()) << server.errorOutput();

    auto report = sampleReport();
    report.note = "It crashed when I loaded a preset.";
    const auto context = upload (server.baseUrl(), apiKey, report);

    ASSERT_EQ (context->getState(), SendState::sent);
    EXPECT_TRUE (context->reference.isNotEmpty());

    // The columns follow the order of the expected string below, with key_order last, so
    // everything before it can be compared as one prefix.
    const auto rows = query (server.databaseFile(),
                             "SELECT reference, app_version, host, os, cpu, breadcrumbs, user_note, after_crash, client_id, "
                             "product_id, platform, key_order FROM crash_reports");
    ASSERT_EQ (rows.size(), 1u);
    const auto expected = context->reference.toStdString() + "|1.1.4|Test Host|Linux Test|Test CPU|" + report.log.toStdString()
                          + "|It crashed when I loaded a preset.|1|vexoran|vexoran|linux|";
    // Only the prefix is compared; the rest of the row is the key_order column, which is parsed
    // below.
    EXPECT_EQ (rows[0].substr (0, expected.size()), expected);

    // key_order is a JSON array of key names. Joining them with commas checks the order in which
    // the uploaded keys were stored, not only that they were present.
    const auto keyOrder = juce::JSON::parse (juce::String (rows[0].substr (expected.size())));
    juce::StringArray keys;
    for (const auto& key : *keyOrder.getArray())
        keys.add (key.toString());
    EXPECT_EQ (keys.joinIntoString (","), "app_version,host,os,cpu,breadcrumbs,user_note,after_crash,client_id,product_id,platform");
}

TEST (BackendExchange, AWrongKeyIsRefusedByTheServerAndTheUploadFails)
{
    BackendServerProcess server (apiKey, versionRecord);
    ASSERT_TRUE (server.isListening()) << server.errorOutput();

    // With a wrong key the upload fails, nothing is stored and the update check cannot complete.
    // The same server then answers the right key, so those failures come from the key alone.
    EXPECT_EQ (upload (server.baseUrl(), "wrong-key", sampleReport())->getState(), SendState::failed);
    EXPECT_TRUE (query (server.databaseFile(), "SELECT id FROM crash_reports").empty());
    EXPECT_EQ (checkAgainst (juce::String (server.baseUrl()), "wrong-key").status, "Couldn't check");
    EXPECT_EQ (checkAgainst (juce::String (server.baseUrl())).status, "1.2.0 available");
}

TEST (BackendExchange, AnswersTheRealServerNeverGives)
{
    struct Case
    {
        const char* name;
        FaultScript script;
        SendState state;
        const char* reference;
    };
    // A reference far longer than the response limit, sent without a Content-Length, so its size
    // is only known by reading it.
    const std::string big (300000, 'x');
    // A 204 with no body counts as sent with an empty reference. A 500 still fails even though its
    // body yields a reference. The last case reads its reference from an id field.
    const Case cases[] = {
        { "204 without a body", FaultScript::status204NoBody(), SendState::sent, "" },
        { "500 with a reference", FaultScript::status500WithJson (R"({"reference":"VX-500"})"), SendState::failed, "VX-500" },
        { "announced body over the limit", FaultScript::oversizedBody (262145), SendState::failed, "" },
        { "a body without a length, over the limit",
          FaultScript::customResponse ("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\n\r\n{\"reference\":\"" + big + "\"}"),
          SendState::failed, "" },
        { "a body just under the limit",
          FaultScript::customResponse ("HTTP/1.1 200 OK\r\nContent-Length: 30\r\nConnection: close\r\n\r\n{\"id\":\"abc\",\"pad\":\"12345678\"}"),
          SendState::sent, "abc" },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own scripted server, so one case's request cannot carry over into
        // another.
        FaultServer server (c.script);
        ASSERT_TRUE (server.isListening());
        const auto context = upload (server.baseUrl(), apiKey, sampleReport());
        EXPECT_EQ (context->getState(), c.state) << c.name;
        EXPECT_EQ (context->reference, c.reference) << c.name;
    }
}

TEST (BackendExchange, TheRequestCarriesTheKeyTheJsonTypeAndThisPlatform)
{
    FaultServer server (FaultScript::status204NoBody());
    ASSERT_TRUE (server.isListening());
    // The outcome of the upload is not checked here; only the request the server recorded matters.
    upload (server.baseUrl(), apiKey, sampleReport());

    const auto request = server.lastRequest();
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->method, "POST");
    EXPECT_EQ (request->target, "/functions/v1/crash-report");
    EXPECT_EQ (request->header ("apikey"), apiKey);
    EXPECT_EQ (request->header ("Content-Type"), "application/json");
    // The Authorization header must read empty, so the key travels only in the apikey header.
    EXPECT_EQ (request->header ("Authorization"), "");
    const auto body = juce::JSON::parse (juce::String::fromUTF8 (request->body.data(), (int) request->body.size()));
    EXPECT_EQ (body["platform"].toString(), "linux");
    EXPECT_EQ (body["client_id"].toString(), "vexoran");
    // sampleReport sets no note, so user_note must be left out of the body rather than sent empty.
    EXPECT_FALSE (body.hasProperty ("user_note"));
    EXPECT_EQ (body["after_crash"], juce::var (true));
}

TEST (BackendExchange, AHugeAnnouncedAnswerIsRefusedWithoutReadingIt)
{
    FaultServer server (FaultScript::hugeContentLength());
    ASSERT_TRUE (server.isListening());

    const auto start = std::chrono::steady_clock::now();
    const auto context = upload (server.baseUrl(), apiKey, sampleReport());
    EXPECT_EQ (context->getState(), SendState::failed);
    // Finishing within 5 seconds shows that the client refused the announced length instead of
    // trying to read that many bytes.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));

    // The update check against the same server must give up as well.
    EXPECT_EQ (checkAgainst (juce::String (server.baseUrl())).status, "Couldn't check");
}

TEST (BackendExchange, TeardownDuringAHangReturnsWithinItsBoundAndOrphansTheThread)
{
    // The server accepts the connection and never answers, so the send stays in progress until
    // teardown.
    FaultServer server (FaultScript::hang());
    ASSERT_TRUE (server.isListening());

    CrashReporter reporter;
    ASSERT_TRUE (reporter.startSend (sampleReport(), "note", BackendConfig { server.baseUrl(), apiKey, "vexoran.audio" }));
    // A second send started while the first is still running is refused.
    EXPECT_FALSE (reporter.startSend (sampleReport(), "again", BackendConfig { server.baseUrl(), apiKey, "vexoran.audio" }))
        << "one upload at a time";
    // Let it connect and wait on the server.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    // Polls every 5 ms, for up to 5 seconds, until the server has accepted the connection, so
    // teardown happens during the exchange rather than before it connects.
    while (server.connectionsAccepted() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (reporter.getState(), SendState::sending);

    // Read before teardown, so the check below allows teardown to orphan at most one more thread:
    // the hung send.
    const auto orphansBefore = orphanedThreads().totalAdopted();
    const auto start = std::chrono::steady_clock::now();
    // teardown waits only up to its bound and does not block on the hung thread. The measured time
    // is recorded as a test property and must stay under 250 ms.
    reporter.teardown (CrashReporter::teardownWaitMs);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    RecordProperty ("teardownMs", (int) took.count());
    EXPECT_LT (took.count(), 250);
    EXPECT_LE (orphanedThreads().totalAdopted(), orphansBefore + 1);
    EXPECT_EQ (reporter.getState(), SendState::idle) << "the context is released";
}

TEST (BackendExchange, TheUpdateCheckOrdersVersionsAsTheServerAnnouncesThem)
{
    struct Case
    {
        const char* record;
        const char* status;
        bool available;
    };
    // The installed version is 1.1.4. A newer version, including a pre-release such as
    // 1.1.5-beta.2, is offered. An equal or older version is up to date. An equal version with a
    // higher min_supported_version gives the known-issue status with no update flag.
    const Case cases[] = {
        { R"({"version":"1.10.0","url":"https://vexoran.audio/d"})", "1.10.0 available", true },
        { R"({"version":"1.1.4"})", "Up to date", false },
        { R"({"version":"1.1.3"})", "Up to date", false },
        { R"({"version":"1.1.5-beta.2"})", "1.1.5-beta.2 available", true },
        { R"({"version":"1.1.4","min_supported_version":"1.2.0"})", "Known issue - update needed", false },
    };
    for (const auto& c : cases)
    {
        // A fresh server for each case, each one announcing that case's record.
        BackendServerProcess server (apiKey, c.record);
        ASSERT_TRUE (server.isListening()) << server.errorOutput();
        const auto result = checkAgainst (juce::String (server.baseUrl()));
        EXPECT_EQ (result.status, c.status) << c.record;
        EXPECT_EQ (result.updateAvailable, c.available) << c.record;
    }
}

TEST (BackendExchange, TheVersionQueryNamesProductVersionAndPlatform)
{
    // An empty JSON object carries no version, so the check reports Couldn't check. This test is
    // about the request the check sent.
    FaultServer server (FaultScript::customResponse ("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"));
    ASSERT_TRUE (server.isListening());
    EXPECT_EQ (checkAgainst (juce::String (server.baseUrl())).status, "Couldn't check");

    const auto request = server.lastRequest();
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->method, "GET");
    // The query names the product, the running version 1.1.4 and the platform.
    EXPECT_EQ (request->target, "/functions/v1/version?product_id=vexoran&version=1.1.4&platform=linux");
    EXPECT_EQ (request->header ("apikey"), apiKey);
}
