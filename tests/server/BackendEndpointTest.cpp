// The endpoints and the stores in process, without any transport.

#include "server/Endpoints.h"
#include "server/OpenStore.h"
#include "server/RequestLog.h"
#include "server/SqliteReportStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include <sys/stat.h>

using namespace Vexoran::Backend;

namespace
{
constexpr const char* apiKey = "key-in-process";

/** A store that keeps reports in memory, or answers with a set outcome. */
class MemoryStore final : public ReportStore
{
public:
    void add (CrashReport report, std::string, Completion done) override
    {
        if (refusal)
            return done (*refusal);
        reports.push_back (std::move (report));
        done ({ "VX-TEST-" + std::to_string (reports.size()), 200, {} });
    }

    void close() override {}
    bool list (const ReportFilter&, std::vector<StoredReport>&, std::string&) override { return true; }
    bool find (const std::string&, std::optional<StoredReport>&, std::string&) override { return true; }

    std::vector<CrashReport> reports;
    std::optional<StoreOutcome> refusal;
};

RequestHead headFor (std::string_view method, std::string_view target, std::vector<HeaderView> headers,
                     std::optional<std::uint64_t> announcedBodyBytes = std::nullopt)
{
    RequestHead head;
    head.method = method;
    head.target = target;
    head.headers = std::move (headers);
    head.announcedBodyBytes = announcedBodyBytes;
    return head;
}

/** A temporary folder, removed with everything in it. */
struct TemporaryFolder
{
    TemporaryFolder()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "vexoran-store-XXXXXX").string();
        path = mkdtemp (pattern.data()) != nullptr ? pattern : std::string();
    }

    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

    std::string path;
};

class EndpointTest : public testing::Test
{
protected:
    EndpointTest() : logStream (tmpfile()), log (logStream), endpoints ({ apiKey, 4096, R"({"version":"1.2.0"})" }, store, log) {}
    ~EndpointTest() override { std::fclose (logStream); }

    Reply post (const std::string& body, std::vector<HeaderView> headers = { { "apikey", apiKey }, { "Content-Type", "application/json" } })
    {
        const auto head = headFor ("POST", crashReportPath, std::move (headers), body.size());
        if (auto early = endpoints.checkHead (head))
            return *early;

        std::promise<Reply> answered;
        endpoints.handle (head, body, [&] (Reply reply) { answered.set_value (std::move (reply)); });
        return answered.get_future().get();
    }

    std::string logText()
    {
        std::fflush (logStream);
        std::rewind (logStream);
        std::string text;
        char buffer[4096];
        for (std::size_t count; (count = std::fread (buffer, 1, sizeof (buffer), logStream)) > 0;)
            text.append (buffer, count);
        return text;
    }

    MemoryStore store;
    std::FILE* logStream;
    RequestLog log;
    Endpoints endpoints;
};
} // namespace

TEST_F (EndpointTest, TheHeadDecidesWhatItCanWithoutTheBody)
{
    const HeaderView key { "apikey", apiKey };
    const HeaderView json { "content-type", "Application/JSON; charset=utf-8" };
    struct Case
    {
        const char* name;
        RequestHead head;
        std::optional<int> status; // nullopt: the body is wanted
        const char* allow;
    };
    const Case cases[] = {
        { "unknown path", headFor ("GET", "/functions/v1/other", { key }), 404, "" },
        { "version", headFor ("GET", "/functions/v1/version?version=1.0", { key }), 200, "" },
        { "version without key", headFor ("GET", "/functions/v1/version", {}), 401, "" },
        { "version by POST", headFor ("POST", "/functions/v1/version", { key }), 405, "GET" },
        { "report by GET", headFor ("GET", "/functions/v1/crash-report", { key, json }), 405, "POST" },
        { "report with two keys", headFor ("POST", "/functions/v1/crash-report", { key, key, json }), 401, "" },
        { "report as text", headFor ("POST", "/functions/v1/crash-report", { key, { "Content-Type", "text/plain" } }), 415, "" },
        { "report announced over the cap", headFor ("POST", "/functions/v1/crash-report", { key, json }, 4097), 413, "" },
        { "report at the cap", headFor ("POST", "/functions/v1/crash-report", { key, json }, 4096), std::nullopt, "" },
        { "report without a length", headFor ("POST", "/functions/v1/crash-report", { key, json }), std::nullopt, "" },
    };

    for (const auto& c : cases)
    {
        const auto reply = endpoints.checkHead (c.head);
        ASSERT_EQ (reply.has_value(), c.status.has_value()) << c.name;
        if (! reply)
            continue;
        EXPECT_EQ (reply->status, *c.status) << c.name;
        EXPECT_EQ (reply->allow, c.allow) << c.name;
        EXPECT_EQ (reply->body.front(), '{') << c.name;
    }
}

TEST_F (EndpointTest, ValidatesReportsAndCarriesTheBodySizeInTheReply)
{
    const std::pair<std::string, int> cases[] = {
        { R"({"after_crash":true,"host":"REAPER","extra":[1]})", 200 },
        { R"({"after_crash":true,"after_crash":true})", 400 },
        { R"({"host":"REAPER"})", 400 },
        { R"({"after_crash":true,"host":"\ud800"})", 400 },
        { "{\"after_crash\":true,\"note\":\"" + std::string (5000, 'n') + "\"}", 413 },
    };

    for (const auto& [body, status] : cases)
    {
        const auto head = headFor ("POST", crashReportPath, { { "apikey", apiKey }, { "Content-Type", "application/json" } });
        std::optional<Reply> reply;
        endpoints.handle (head, body, [&] (Reply r) { reply = std::move (r); });

        ASSERT_TRUE (reply.has_value()) << body.substr (0, 60);
        EXPECT_EQ (reply->status, status) << body.substr (0, 60) << ": " << reply->body;
        EXPECT_EQ (reply->requestBodyBytes, body.size()) << body.substr (0, 60);
    }

    ASSERT_EQ (store.reports.size(), 1u);
    EXPECT_EQ (store.reports[0].text (ReportText::host), "REAPER");
}

TEST_F (EndpointTest, AStoreThatFailsGives500OrABusyOne503AndTheReasonIsLoggedReadably)
{
    store.refusal = StoreOutcome { std::nullopt, 500, "disk I/O error\n(forged line)" };
    EXPECT_EQ (post (R"({"after_crash":true})").status, 500);

    store.refusal = StoreOutcome { std::nullopt, 503, "database is locked" };
    EXPECT_EQ (post (R"({"after_crash":true})").status, 503);

    const auto log = logText();
    EXPECT_NE (log.find ("storing a report failed: disk I/O error\\x0a(forged line)\n"), std::string::npos) << log;
    EXPECT_NE (log.find ("storing a report failed: database is locked\n"), std::string::npos) << log;
}

TEST (SqliteStoreTest, ConcurrentReportsAreGroupedKeptAndReferencedOnce)
{
    TemporaryFolder folder;
    const auto file = folder.path + "/reports.sqlite3";
    std::string error;
    auto store = SqliteReportStore::open (file, SqliteReportStore::Access::readWrite, error);
    ASSERT_NE (store, nullptr) << error;

    constexpr int count = 400;
    std::mutex lock;
    std::set<std::string> references;
    std::promise<void> allDone;
    int finished = 0;

    for (int i = 0; i < count; ++i)
    {
        CrashReport report;
        report.afterCrash = i % 2 == 0;
        report.texts[static_cast<std::size_t> (ReportText::appVersion)] = "1." + std::to_string (i % 3);
        report.keyOrder = { "after_crash" };
        store->add (std::move (report), "2026-12-13T10:00:00.000Z", [&] (StoreOutcome outcome)
        {
            const std::lock_guard<std::mutex> guard (lock);
            EXPECT_TRUE (outcome.reference.has_value()) << outcome.error;
            if (outcome.reference)
                references.insert (*outcome.reference);
            if (++finished == count)
                allDone.set_value();
        });
    }
    allDone.get_future().wait();
    EXPECT_EQ (references.size(), static_cast<std::size_t> (count));

    // Another connection sees every row, and the file is in WAL mode.
    std::vector<StoredReport> rows;
    ASSERT_TRUE (store->list ({ {}, "1.1", {} }, rows, error)) << error;
    EXPECT_EQ (rows.size(), static_cast<std::size_t> (count / 3));

    sqlite3* other = nullptr;
    ASSERT_EQ (sqlite3_open_v2 (file.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2 (other, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ (sqlite3_step (statement), SQLITE_ROW);
    EXPECT_STREQ (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0)), "wal");
    sqlite3_finalize (statement);
    sqlite3_close (other);

    std::optional<StoredReport> found;
    ASSERT_TRUE (store->find (*references.begin(), found, error));
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->reference, *references.begin());
}

TEST (SqliteStoreTest, OpeningSaysWhichPathIsWrongAndWhy)
{
    TemporaryFolder folder;
    const auto readOnly = folder.path + "/read-only.sqlite3";
    std::ofstream (readOnly) << "";
    chmod (readOnly.c_str(), 0444);
    const auto notADatabase = folder.path + "/notes.txt";
    std::ofstream (notADatabase) << std::string (4096, 'x');

    const std::pair<std::string, const char*> cases[] = {
        { folder.path + "/missing/reports.sqlite3", "does not exist" },
        { folder.path, "is a folder" },
        { readOnly, "read-only" },
        { notADatabase, "not an SQLite database" },
    };

    for (const auto& [file, reason] : cases)
    {
        std::string error;
        EXPECT_EQ (SqliteReportStore::open (file, SqliteReportStore::Access::readWrite, error), nullptr) << file;
        EXPECT_NE (error.find (reason), std::string::npos) << file << ": " << error;
    }
}

TEST (OpenStoreTest, APasswordInADatabaseAddressIsNeverShown)
{
    const std::pair<const char*, const char*> cases[] = {
        { "postgresql://vexoran:s3cret@db.internal:5432/reports", "postgresql://vexoran:***@db.internal:5432/reports" },
        { "postgres://vexoran:p@ss@db/reports", "postgres://vexoran:***@db/reports" },
        { "postgresql://vexoran@db.internal/reports", "postgresql://vexoran@db.internal/reports" },
        { "postgresql:///reports?host=/run/postgresql", "postgresql:///reports?host=/run/postgresql" },
        { "/var/lib/vexoran/user:name@reports.sqlite3", "/var/lib/vexoran/user:name@reports.sqlite3" },
    };
    for (const auto& [address, shown] : cases)
        EXPECT_EQ (databaseForMessages (address), shown) << address;
}
