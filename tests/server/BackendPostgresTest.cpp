// The service on a real PostgreSQL server that the tests start themselves; skipped where
// PostgreSQL is not installed.

#include "server/BackendTestClient.h"
#include "support/BackendServerProcess.h"
#include "support/PostgresServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace Vexoran::Testing;
using Clock = std::chrono::steady_clock;

namespace
{
const std::string jsonHeaders = keyHeader() + "Content-Type: application/json\r\n";

std::optional<std::string> referenceIn (const HttpReply& reply)
{
    std::smatch match;
    static const std::regex pattern (R"re(\{"reference":"(VX-[0-9A-Z-]+)"\})re");
    if (reply.status == 200 && std::regex_match (reply.body, match, pattern))
        return match[1].str();
    return std::nullopt;
}

/** The references the triage command lists, one JSON line per report. */
std::multiset<std::string> listedReferences (const std::string& database)
{
    const auto run = runBackend ({ "reports", "list", "--json", "--database", database }, {}, std::chrono::seconds (20));
    EXPECT_EQ (run.exitCode, 0) << run.standardError;

    std::multiset<std::string> references;
    std::istringstream lines (run.standardOutput);
    static const std::regex pattern (R"re(^\{"reference":"(VX-[0-9A-Z-]+)".*)re");
    for (std::string line; std::getline (lines, line);)
    {
        std::smatch match;
        if (std::regex_match (line, match, pattern))
            references.insert (match[1].str());
    }
    return references;
}

class BackendPostgres : public testing::Test
{
protected:
    static void SetUpTestSuite() { postgres = new PostgresServer(); }
    static void TearDownTestSuite() { delete postgres; }

    void SetUp() override
    {
        if (! postgres->isRunning())
            GTEST_SKIP() << postgres->problem();
    }

    static PostgresServer* postgres;
};

PostgresServer* BackendPostgres::postgres = nullptr;
} // namespace

TEST_F (BackendPostgres, TwoServicesShareOneStoreUnderLoadWithoutLossOrDuplicates)
{
    ASSERT_TRUE (postgres->createDatabase ("shared"));
    const auto database = postgres->address ("shared");

    BackendServerProcess first (backendApiKey, backendVersionRecord, { "--database", database });
    BackendServerProcess second (backendApiKey, backendVersionRecord, { "--database", database });
    ASSERT_TRUE (first.isListening()) << first.errorOutput();
    ASSERT_TRUE (second.isListening()) << second.errorOutput();

    std::mutex lock;
    std::multiset<std::string> acknowledged;
    std::vector<std::thread> clients;
    for (int client = 0; client < 16; ++client)
        clients.emplace_back ([&, client]
        {
            for (int i = 0; i < 25; ++i)
            {
                const auto port = (client + i) % 2 == 0 ? first.listeningPort() : second.listeningPort();
                const auto reply = roundTrip (port, postReport (R"({"after_crash":true,"host":"client )" + std::to_string (client) + "\"}", jsonHeaders));
                const auto reference = referenceIn (reply);
                EXPECT_TRUE (reference.has_value()) << reply.status << " " << reply.body;
                const std::lock_guard<std::mutex> guard (lock);
                if (reference)
                    acknowledged.insert (*reference);
            }
        });
    for (auto& client : clients)
        client.join();

    EXPECT_EQ (acknowledged.size(), 400u);
    EXPECT_EQ (std::set<std::string> (acknowledged.begin(), acknowledged.end()).size(), acknowledged.size());
    EXPECT_EQ (listedReferences (database), acknowledged);
}

TEST_F (BackendPostgres, ARestartOfTheDatabaseGives503AndTheServiceRecoversByItself)
{
    ASSERT_TRUE (postgres->createDatabase ("restarted"));
    const auto database = postgres->address ("restarted");

    BackendServerProcess server (backendApiKey, backendVersionRecord, { "--database", database });
    ASSERT_TRUE (server.isListening()) << server.errorOutput();

    std::mutex lock;
    std::multiset<std::string> acknowledged;
    std::map<int, int> statuses;
    std::atomic<bool> loading { true };
    std::atomic<int> storedSinceRestart { -1 };

    std::vector<std::thread> clients;
    for (int client = 0; client < 4; ++client)
        clients.emplace_back ([&]
        {
            while (loading)
            {
                const auto sent = Clock::now();
                const auto reply = roundTrip (server.listeningPort(), postReport (R"({"after_crash":false})", jsonHeaders));
                const std::lock_guard<std::mutex> guard (lock);
                // Only 200 and 503: the service neither fails nor crashes while the database is away.
                if (reply.status != 200 && reply.status != 503)
                    ADD_FAILURE() << "answer " << reply.status << " after " << std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - sent).count()
                                  << " ms: " << reply.head << reply.body;
                ++statuses[reply.status];
                if (const auto reference = referenceIn (reply))
                {
                    acknowledged.insert (*reference);
                    if (storedSinceRestart >= 0)
                        ++storedSinceRestart;
                }
                if (reply.status != 200)
                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });

    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    EXPECT_TRUE (postgres->stop());
    std::this_thread::sleep_for (std::chrono::milliseconds (700));
    EXPECT_TRUE (postgres->start());
    storedSinceRestart = 0;

    const auto deadline = Clock::now() + std::chrono::seconds (15);
    while (storedSinceRestart < 20 && Clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    loading = false;
    for (auto& client : clients)
        client.join();

    EXPECT_GE (storedSinceRestart.load(), 20) << "the service did not recover";
    EXPECT_GT (statuses[503], 0);

    // Still the same process, still serving, and every acknowledged report is there once.
    EXPECT_EQ (roundTrip (server.listeningPort(), request ("GET", "/functions/v1/version", keyHeader())).status, 200);
    const auto listed = listedReferences (database);
    for (const auto& reference : acknowledged)
        EXPECT_EQ (listed.count (reference), 1u) << reference;
}
