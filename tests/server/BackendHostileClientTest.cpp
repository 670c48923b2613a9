// The service as an attacker or a crowd would meet it, all on 127.0.0.1: every row is bounded in
// time, and the service's memory is watched across the table.

#include "server/BackendTestClient.h"
#include "support/BackendServerProcess.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <signal.h>

using namespace Vexoran::Testing;
using Clock = std::chrono::steady_clock;

namespace
{
const std::string jsonHeaders = keyHeader() + "Content-Type: application/json\r\n";

std::chrono::milliseconds since (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start);
}

int statusOf (const std::string& response)
{
    return response.rfind ("HTTP/1.1 ", 0) == 0 ? std::atoi (response.c_str() + 9) : 0;
}

/** What one hostile client saw. */
struct Outcome
{
    int status = 0;        // 0: no answer
    bool closed = false;   // the service closed the connection
    std::string response;
};

// Whether `data` holds a whole answer: its head and as many body bytes as it announced.
bool isWholeResponse (const std::string& data)
{
    const auto headEnd = data.find ("\r\n\r\n");
    if (headEnd == std::string::npos)
        return false;
    const auto length = data.find ("Content-Length: ");
    return length != std::string::npos && length < headEnd
        && data.size() - headEnd - 4 >= std::strtoull (data.c_str() + length + 16, nullptr, 10);
}

/** Sends `text` (as much as the service takes), optionally half-closes, then reads until the
    answer is whole or the service closes: a client does not wait for the close once it has
    what the answer announced. */
Outcome sendAndRead (int port, const std::string& text, bool halfClose = false)
{
    Connection connection (port);
    connection.send (text);
    if (halfClose)
        connection.halfClose();

    Outcome outcome;
    char buffer[16384];
    while (! isWholeResponse (outcome.response))
    {
        const auto count = recv (connection.descriptor(), buffer, sizeof (buffer), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        outcome.response.append (buffer, static_cast<std::size_t> (count));
    }
    outcome.status = statusOf (outcome.response);
    outcome.closed = true;
    return outcome;
}

/** Sends `text`, then nothing more, and waits for the service to give up on the connection. */
Outcome sendAndStall (int port, const std::string& text)
{
    Connection connection (port);
    connection.send (text);
    Outcome outcome;
    outcome.closed = connection.closedByPeerWithin (std::chrono::seconds (4));
    return outcome;
}

/** Sends `piece` over and over without ever ending the request, until the service stops taking
    it (or 8 MiB went out). */
Outcome sendWithoutEnd (int port, const std::string& start, const std::string& piece)
{
    Connection connection (port, 2);
    connection.send (start);
    std::size_t sent = start.size();
    for (; sent < 8 * 1024 * 1024; sent += piece.size())
        if (::send (connection.descriptor(), piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t> (piece.size()))
            break;

    Outcome outcome;
    outcome.closed = sent < 8 * 1024 * 1024 || connection.closedByPeerWithin (std::chrono::seconds (2));
    return outcome;
}

std::string versionRequest (const std::string& extraHeaders = {})
{
    return request ("GET", "/functions/v1/version", keyHeader() + extraHeaders);
}

std::size_t countRows (const std::string& databaseFile)
{
    sqlite3* database = nullptr;
    sqlite3_open_v2 (databaseFile.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::size_t rows = 0;
    if (sqlite3_prepare_v2 (database, "SELECT count(*) FROM crash_reports", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step (statement) == SQLITE_ROW)
        rows = static_cast<std::size_t> (sqlite3_column_int64 (statement, 0));
    sqlite3_finalize (statement);
    sqlite3_close (database);
    return rows;
}

std::chrono::milliseconds percentile (std::vector<std::chrono::milliseconds> times, double share)
{
    std::sort (times.begin(), times.end());
    return times[std::min (times.size() - 1, static_cast<std::size_t> (share * static_cast<double> (times.size())))];
}
} // namespace

TEST (BackendHostileClients, EachAttackIsAnsweredOrCutOffInTimeWithBoundedMemory)
{
    BackendServerProcess server (backendApiKey, backendVersionRecord,
                                 { "--header-timeout", "1", "--body-timeout", "1", "--max-body", "65536" });
    ASSERT_TRUE (server.isListening()) << server.errorOutput();
    const auto port = server.listeningPort();
    const auto startingMemory = server.peakResidentBytes();

    struct Row
    {
        const char* attack;
        std::function<Outcome()> run;
        int status;                       // the answer it must get; 0: only that it is cut off
        std::chrono::milliseconds within; // the time the row may take at most
    };

    const std::string report = R"({"after_crash":true})";
    const Row rows[] = {
        { "endless request line", [&] { return sendWithoutEnd (port, "GET /", std::string (16384, 'a')); }, 0, std::chrono::milliseconds (3000) },
        { "endless header line", [&] { return sendWithoutEnd (port, "GET / HTTP/1.1\r\nX-A: ", std::string (16384, 'a')); }, 0, std::chrono::milliseconds (3000) },
        { "header flood without end", [&] { return sendWithoutEnd (port, "GET / HTTP/1.1\r\n", "X-A: b\r\n"); }, 0, std::chrono::milliseconds (3000) },
        { "request line over 8 KiB", [&] { return sendAndRead (port, request ("GET", "/" + std::string (9000, 'a'), keyHeader())); }, 414, std::chrono::milliseconds (1000) },
        { "header line over 8 KiB", [&] { return sendAndRead (port, versionRequest ("X-A: " + std::string (9000, 'a') + "\r\n")); }, 431, std::chrono::milliseconds (1000) },
        { "headers over 32 KiB", [&] { std::string h; for (int i = 0; i < 8; ++i) h += "X-" + std::to_string (i) + ": " + std::string (5000, 'a') + "\r\n";
                                       return sendAndRead (port, versionRequest (h)); }, 431, std::chrono::milliseconds (1000) },
        { "101 headers", [&] { std::string h; for (int i = 0; i < 101; ++i) h += "X-" + std::to_string (i) + ": b\r\n";
                               return sendAndRead (port, versionRequest (h)); }, 431, std::chrono::milliseconds (1000) },
        { "not HTTP", [&] { return sendAndRead (port, "HELLO THERE\r\n\r\n"); }, 400, std::chrono::milliseconds (1000) },
        { "huge announced body", [&] { return sendAndRead (port, "POST /functions/v1/crash-report HTTP/1.1\r\nHost: x\r\n" + jsonHeaders
                                                                     + "Content-Length: 1000000000000\r\n\r\n"); }, 413, std::chrono::milliseconds (1000) },
        { "endless chunked body", [&] { return sendWithoutEnd (port, "POST /functions/v1/crash-report HTTP/1.1\r\nHost: x\r\n" + jsonHeaders
                                                                         + "Transfer-Encoding: chunked\r\n\r\n", "1000\r\n" + std::string (4096, ' ') + "\r\n"); }, 0, std::chrono::milliseconds (3000) },
        { "stalled head", [&] { return sendAndStall (port, "GET /functions/v1/version HTTP/1.1\r\nHost: x\r\n"); }, 0, std::chrono::milliseconds (2500) },
        { "stalled body", [&] { return sendAndStall (port, "POST /functions/v1/crash-report HTTP/1.1\r\nHost: x\r\n" + jsonHeaders
                                                                + "Content-Length: 100\r\n\r\n{\"after"); }, 0, std::chrono::milliseconds (2500) },
        { "half-close after the request", [&] { return sendAndRead (port, postReport (report), true); }, 200, std::chrono::milliseconds (2000) },
        { "Range on the version", [&] { return sendAndRead (port, versionRequest ("Range: bytes=0-4\r\n")); }, 200, std::chrono::milliseconds (1000) },
        { "PUT on the report path", [&] { return sendAndRead (port, request ("PUT", "/functions/v1/crash-report", jsonHeaders, report)); }, 405, std::chrono::milliseconds (1000) },
    };

    for (const auto& row : rows)
    {
        const auto start = Clock::now();
        const auto outcome = row.run();
        const auto took = since (start);

        EXPECT_TRUE (outcome.closed) << row.attack;
        EXPECT_LE (took, row.within) << row.attack;
        if (row.status != 0)
        {
            EXPECT_EQ (outcome.status, row.status) << row.attack << ": " << outcome.response.substr (0, 200);
        }

        if (row.status == 200)
        {
            const auto body = outcome.response.substr (outcome.response.find ("\r\n\r\n") + 4);
            EXPECT_TRUE (juce::JSON::parse (juce::String (body)).isObject()) << row.attack << ": " << body;
        }
        // The peak only grows, so checking it after every row bounds every row's memory.
        EXPECT_LT (server.peakResidentBytes() - startingMemory, 16u * 1024 * 1024) << row.attack;

        if (row.status == 405)
        {
            EXPECT_NE (outcome.response.find ("\r\nAllow: POST\r\n"), std::string::npos) << outcome.response;
        }
    }

    // The half-closed client's report was stored once; the answer reached it.
    EXPECT_EQ (countRows (server.databaseFile()), 1u);

    const auto grown = server.peakResidentBytes() - startingMemory;
    RecordProperty ("peak_rss_growth_kib", std::to_string (grown / 1024));

    // The requests that were cut off are in the log with where they came from.
    server.stop();
    const auto log = server.errorOutput();
    EXPECT_NE (log.find (" 408 0 127.0.0.1\n"), std::string::npos) << log;
    EXPECT_NE (log.find ("POST /functions/v1/crash-report 408 "), std::string::npos) << log;
    EXPECT_NE (log.find (" 400 0 127.0.0.1\n"), std::string::npos) << log;
    EXPECT_NE (log.find (" 414 0 127.0.0.1\n"), std::string::npos) << log;
}

TEST (BackendHostileClients, SlowlorisDelaysNoOneAndSigtermStillEndsTheService)
{
    BackendServerProcess server (backendApiKey, backendVersionRecord);
    ASSERT_TRUE (server.isListening()) << server.errorOutput();
    const auto port = server.listeningPort();

    // 500 connections that send their head one byte at a time.
    const std::string head = "GET /functions/v1/version HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 500; ++i)
    {
        slow.push_back (std::make_unique<Connection> (port));
        ASSERT_TRUE (slow.back()->isConnected()) << i;
    }

    std::atomic<bool> trickling { true };
    std::thread trickler ([&]
    {
        for (std::size_t at = 0; trickling; ++at)
        {
            for (auto& connection : slow)
                ::send (connection->descriptor(), &head[at % head.size()], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    });

    std::vector<std::chrono::milliseconds> times;
    for (int i = 0; i < 100; ++i)
    {
        const auto start = Clock::now();
        const auto reply = roundTrip (port, versionRequest());
        times.push_back (since (start));
        EXPECT_EQ (reply.status, 200);
    }

    const auto p99 = percentile (times, 0.99);
    EXPECT_LT (p99, std::chrono::milliseconds (100)) << "p99 " << p99.count() << " ms with 500 slowloris connections";
    RecordProperty ("version_p99_ms_under_500_slowloris", std::to_string (p99.count()));

    const auto start = Clock::now();
    EXPECT_EQ (server.stop (std::chrono::seconds (3)), 0);
    EXPECT_LT (since (start), std::chrono::milliseconds (1000));

    trickling = false;
    trickler.join();
}

TEST (BackendHostileClients, ConnectionsOverTheLimitAreRefusedAtOnce)
{
    BackendServerProcess server (backendApiKey, backendVersionRecord, { "--max-connections", "4" });
    ASSERT_TRUE (server.isListening()) << server.errorOutput();

    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back (std::make_unique<Connection> (server.listeningPort()));
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    const auto start = Clock::now();
    Connection extra (server.listeningPort());
    const auto response = extra.receive();
    EXPECT_EQ (statusOf (response), 503) << response;
    EXPECT_LT (since (start), std::chrono::milliseconds (1000));

    // Once they are gone, the service takes connections again.
    idle.clear();
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (roundTrip (server.listeningPort(), versionRequest()).status, 200);
}

TEST (BackendHostileClients, TheVersionNeverWaitsForTheStoreAndReadersDoNotHoldReportsUp)
{
    BackendServerProcess server (backendApiKey, backendVersionRecord);
    ASSERT_TRUE (server.isListening()) << server.errorOutput();
    const auto port = server.listeningPort();
    ASSERT_EQ (roundTrip (port, postReport (R"({"after_crash":true})", jsonHeaders)).status, 200);

    sqlite3* other = nullptr;
    ASSERT_EQ (sqlite3_open (server.databaseFile().c_str(), &other), SQLITE_OK);

    // Another process reading for a long time: in WAL mode a report still goes in at once.
    ASSERT_EQ (sqlite3_exec (other, "BEGIN; SELECT count(*) FROM crash_reports;", nullptr, nullptr, nullptr), SQLITE_OK);
    auto start = Clock::now();
    EXPECT_EQ (roundTrip (port, postReport (R"({"after_crash":false})", jsonHeaders)).status, 200);
    EXPECT_LT (since (start), std::chrono::milliseconds (1000));
    sqlite3_exec (other, "COMMIT", nullptr, nullptr, nullptr);

    // Another writer holding the database: reports wait for it, the version does not.
    ASSERT_EQ (sqlite3_exec (other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread reporter ([&] { EXPECT_EQ (roundTrip (port, postReport (R"({"after_crash":true})", jsonHeaders)).status, 200); });
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    start = Clock::now();
    EXPECT_EQ (roundTrip (port, versionRequest()).status, 200);
    EXPECT_LT (since (start), std::chrono::milliseconds (200));

    std::this_thread::sleep_for (std::chrono::milliseconds (800));
    sqlite3_exec (other, "COMMIT", nullptr, nullptr, nullptr);
    reporter.join();
    sqlite3_close (other);

    EXPECT_EQ (countRows (server.databaseFile()), 3u);
}

TEST (BackendHostileClients, EveryAcknowledgedReportSurvivesKillNineUnderLoad)
{
    BackendServerProcess server (backendApiKey, backendVersionRecord);
    ASSERT_TRUE (server.isListening()) << server.errorOutput();
    const auto port = server.listeningPort();

    std::mutex lock;
    std::vector<std::string> acknowledged;
    std::atomic<bool> loading { true };
    std::vector<std::thread> clients;
    for (int client = 0; client < 16; ++client)
        clients.emplace_back ([&]
        {
            while (loading)
            {
                // After the kill, connections fail: that is expected here, not a fault.
                Connection connection (port);
                if (! connection.isConnected())
                    continue;
                connection.send (postReport (R"({"after_crash":true})", jsonHeaders));
                const auto response = connection.receive();
                const auto start = response.find ("{\"reference\":\"VX-");
                if (statusOf (response) == 200 && start != std::string::npos)
                {
                    const std::lock_guard<std::mutex> guard (lock);
                    acknowledged.push_back (response.substr (start + 14, 22));
                }
            }
        });

    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    kill (server.processId(), SIGKILL);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    loading = false;
    for (auto& client : clients)
        client.join();
    server.stop();

    ASSERT_GT (acknowledged.size(), 10u);
    sqlite3* database = nullptr;
    ASSERT_EQ (sqlite3_open (server.databaseFile().c_str(), &database), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2 (database, "SELECT count(*) FROM crash_reports WHERE reference = ?1", -1, &statement, nullptr);
    std::size_t missing = 0;
    for (const auto& reference : acknowledged)
    {
        sqlite3_reset (statement);
        sqlite3_bind_text (statement, 1, reference.c_str(), -1, SQLITE_TRANSIENT);
        missing += sqlite3_step (statement) == SQLITE_ROW && sqlite3_column_int (statement, 0) == 1 ? 0 : 1;
    }
    sqlite3_finalize (statement);
    sqlite3_close (database);
    EXPECT_EQ (missing, 0u) << "of " << acknowledged.size() << " acknowledged";
    RecordProperty ("acknowledged_before_the_kill", std::to_string (acknowledged.size()));
}
