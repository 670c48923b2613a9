/*
 * Black-box tests for the backend server. Each test starts the server as a child process through
 * BackendServerProcess, sends hand-written HTTP text with roundTrip, and checks the status, the
 * body and the server's stderr log. Stored results are checked by opening the SQLite file
 * read-only through ReportDatabase, sometimes after stop() has ended the process. Other tests run
 * the binary directly with runBackend to cover flags, startup refusals and the reports subcommand.
 * One test exercises the FaultServer helper, which answers with a scripted fault.
 */
#include "support/BackendServerProcess.h"
#include "support/FaultServer.h"
#include "server/BackendTestClient.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <regex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Vexoran::Testing;

namespace
{
constexpr const char* apiKey = backendApiKey;
constexpr const char* versionRecord = backendVersionRecord;

// Parses the body as JSON and returns its "error" property as text. A body that is not JSON, or
// has no such property, yields an empty string, which the tests read as a missing error message.
std::string errorOf (const HttpReply& reply)
{
    return juce::JSON::parse (reply.body).getProperty ("error", {}).toString().toStdString();
}

// Builds texts with an exact count of characters. For example, repeated ("\xc3\xa9", 2000) is 2000
// characters but 4000 bytes. A count of zero gives an empty string.
std::string repeated (const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

/** The service's database, opened read-only the way an operator would look at it. */
class ReportDatabase
{
public:
    using Row = std::map<std::string, std::optional<std::string>>;

    // A failed open is recorded as a non-fatal test failure and not thrown, so the test goes on
    // and its checks on the rows fail by themselves.
    explicit ReportDatabase (const std::string& file)
    {
        if (sqlite3_open_v2 (file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file;
    }

    // sqlite3_close does nothing when given a null handle.
    ~ReportDatabase() { sqlite3_close (database); }

    // Reads every column of every crash_reports row in id order, keyed by column name. SQL NULL
    // becomes nullopt, and every other value is read in its text form, so an integer 1 comes back
    // as "1". A failed prepare, for example when the table is not there, returns an empty vector.
    std::vector<Row> rows() const
    {
        std::vector<Row> result;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2 (database, "SELECT * FROM crash_reports ORDER BY id", -1, &statement, nullptr) != SQLITE_OK)
            return result;

        while (sqlite3_step (statement) == SQLITE_ROW)
        {
            Row row;
            for (int column = 0; column < sqlite3_column_count (statement); ++column)
            {
                // The length comes from sqlite3_column_bytes, not strlen, so a zero byte inside
                // the text does not cut it short. The bytes are read after sqlite3_column_text,
                // which makes the text conversion they measure.
                const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement, column));
                row[sqlite3_column_name (statement, column)] = text != nullptr
                    ? std::optional<std::string> (std::string (text, static_cast<std::size_t> (sqlite3_column_bytes (statement, column))))
                    : std::nullopt;
            }
            result.push_back (row);
        }
        // The statement is finalized before returning, so the destructor's sqlite3_close has no
        // open statement left on the handle.
        sqlite3_finalize (statement);
        return result;
    }

private:
    sqlite3* database = nullptr;
};

// Counts only '\n' characters, so a final line without a newline is not counted. The log checks
// depend on one newline-terminated line per request.
std::size_t countLines (const std::string& text)
{
    return static_cast<std::size_t> (std::count (text.begin(), text.end(), '\n'));
}

class BackendServerTest : public testing::Test
{
protected:
    // If the server failed to start, its stderr is printed and the test stops here.
    void SetUp() override { ASSERT_TRUE (server.isListening()) << server.errorOutput(); }

    // Each call opens a new connection and reads until the server closes it or goes quiet.
    HttpReply send (const std::string& text) { return roundTrip (server.listeningPort(), text); }

    // Constructed for each test before SetUp, so every TEST_F gets its own server process and its
    // own database file.
    BackendServerProcess server { apiKey, versionRecord };
};
} // namespace

TEST_F (BackendServerTest, StoresAReportWithEveryFieldItsKeyOrderAndTheNote)
{
    const std::string body = R"({"product_id":"vexoran","app_version":"1.1.4","platform":"linux","host":"REAPER 7.0",)"
                             R"("os":"Debian 12","cpu":"x86_64, 8 cores","fingerprint":"fp-9","email":"user@example.org",)"
                             R"("client_id":"c-42","breadcrumbs":"opened\nbypass on","unknown":{"deep":[1,2,null]},)"
                             R"("user_note":"It stopped \u00e9 \ud83d\ude00 \"here\"","after_crash":true})";
    const auto first = send (postReport (body));
    // A report with only the required boolean, so every other column can be checked as empty.
    const auto second = send (postReport (R"({"after_crash":false})"));

    ASSERT_EQ (first.status, 200) << first.body;
    ASSERT_EQ (second.status, 200) << second.body;
    const auto reference = juce::JSON::parse (first.body).getProperty ("reference", {}).toString().toStdString();
    const auto secondReference = juce::JSON::parse (second.body).getProperty ("reference", {}).toString().toStdString();
    // The reference must start with VX- and be at most 32 characters. Two reports must never get
    // the same reference.
    EXPECT_TRUE (std::regex_match (reference, std::regex ("VX-[0-9A-Z-]{1,29}"))) << reference;
    EXPECT_NE (reference, secondReference);

    // A clean stop: SIGTERM ends it with status 0 and the database closed, then read it.
    EXPECT_EQ (server.stop(), 0);
    // The database is read only after the process has ended, so the rows checked are the ones that
    // survived the shutdown.
    const auto rows = ReportDatabase (server.databaseFile()).rows();
    ASSERT_EQ (rows.size(), 2u);

    // key_order lists the known keys in the order they were sent. "unknown" is left out of it and
    // gets no column either.
    const ReportDatabase::Row expected {
        { "reference", reference }, { "product_id", "vexoran" }, { "app_version", "1.1.4" }, { "platform", "linux" },
        { "host", "REAPER 7.0" }, { "os", "Debian 12" }, { "cpu", "x86_64, 8 cores" }, { "fingerprint", "fp-9" },
        { "email", "user@example.org" }, { "client_id", "c-42" }, { "breadcrumbs", "opened\nbypass on" },
        { "user_note", "It stopped \xc3\xa9 \xf0\x9f\x98\x80 \"here\"" }, { "after_crash", "1" },
        { "key_order", R"(["product_id","app_version","platform","host","os","cpu","fingerprint","email","client_id","breadcrumbs","user_note","after_crash"])" },
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ (rows[0].at (column), value) << column;

    // received_at is an ISO 8601 UTC time with milliseconds.
    EXPECT_TRUE (std::regex_match (rows[0].at ("received_at").value_or (""), std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    EXPECT_EQ (rows[0].count ("unknown"), 0u);

    // Fields that were not sent stay empty.
    EXPECT_EQ (rows[1].at ("host"), std::nullopt);
    // Booleans are stored as integers and come back through rows() as "0" or "1".
    EXPECT_EQ (rows[1].at ("after_crash"), "0");
    EXPECT_EQ (rows[1].at ("key_order"), R"(["after_crash"])");

    const auto log = server.errorOutput();
    // Two requests give exactly two log lines. The log must hold neither the API key nor any text
    // from the note.
    EXPECT_EQ (countLines (log), 2u) << log;
    EXPECT_NE (log.find ("POST /functions/v1/crash-report 200"), std::string::npos) << log;
    EXPECT_EQ (log.find (apiKey), std::string::npos);
    EXPECT_EQ (log.find ("stopped"), std::string::npos);
}

TEST_F (BackendServerTest, AcceptsTextsAtTheirLimits)
{
    // The note counts characters (two bytes each here), the log bytes, the others characters.
    const auto body = R"({"after_crash":true,"user_note":")" + repeated ("\xc3\xa9", 2000) + R"(","breadcrumbs":")"
                    + std::string (512 * 1024, 'b') + R"(","host":")" + repeated ("\xe2\x82\xac", 512) + "\"}";
    // Each field is exactly at its limit: 2000 two-byte characters for the note (4000 bytes), 512
    // KiB for breadcrumbs, and 512 three-byte characters for host (1536 bytes).
    // RefusesBodiesThatAreNotAValidReport sends one unit more for each.
    const auto reply = send (postReport (body));

    EXPECT_EQ (reply.status, 200) << reply.body;
    EXPECT_EQ (ReportDatabase (server.databaseFile()).rows().size(), 1u);
}

TEST_F (BackendServerTest, RefusesAMissingOrWrongApiKeyAndStoresNothing)
{
    const std::string report = R"({"after_crash":true})";
    const std::string json = "Content-Type: application/json\r\n";
    // Near misses must be refused: a longer key, a five-character prefix, an empty value, and a
    // request with two apikey headers where one is right. A server that accepts a request when any
    // one of its keys matches fails the last report case.
    const std::pair<const char*, std::string> cases[] = {
        { "report without a key", postReport (report, json) },
        { "report with another key", postReport (report, keyHeader ("another") + json) },
        { "report with the key and more", postReport (report, keyHeader (std::string (apiKey) + "x") + json) },
        { "report with the key's beginning", postReport (report, keyHeader (std::string (apiKey).substr (0, 5)) + json) },
        { "report with an empty key", postReport (report, "apikey: \r\n" + json) },
        { "report with a wrong and a right key", postReport (report, keyHeader ("another") + keyHeader() + json) },
        { "version without a key", request ("GET", "/functions/v1/version", {}) },
        { "version with another key", request ("GET", "/functions/v1/version", keyHeader ("another")) },
    };

    for (const auto& [name, text] : cases)
    {
        const auto reply = send (text);
        EXPECT_EQ (reply.status, 401) << name;
        EXPECT_EQ (reply.body, R"({"error":"unauthorized"})") << name;
    }
    // Every case gets the same exact body, and nothing reaches the database.
    EXPECT_TRUE (ReportDatabase (server.databaseFile()).rows().empty());
}

TEST_F (BackendServerTest, RefusesBodiesThatAreNotAValidReport)
{
    const std::string json = "Content-Type: application/json\r\n";
    // Forty nested empty arrays, placed below inside the unknown field.
    const std::string deep = repeated ("[", 40) + repeated ("]", 40);
    // The cases are bodies that are not JSON or not a single object, trailing text, quotes and
    // comments outside JSON, a missing or non-boolean after_crash, and wrong types for known
    // fields. They also cover repeated keys, invalid text encodings in raw bytes and escapes, a
    // raw control character, nesting too deep inside an unknown field, and each length limit plus
    // one.
    const std::pair<std::string, int> cases[] = {
        { "", 400 },
        { "not json", 400 },
        { R"({"after_crash":true} {})", 400 },
        { R"({'after_crash':true})", 400 },
        { R"({"after_crash":true /* note */})", 400 },
        { R"([{"after_crash":true}])", 400 },
        { R"("after_crash")", 400 },
        { R"({})", 400 },
        { R"({"host":"REAPER"})", 400 },
        { R"({"after_crash":"true"})", 400 },
        { R"({"after_crash":1})", 400 },
        { R"({"after_crash":null})", 400 },
        { R"({"after_crash":true,"host":42})", 400 },
        { R"({"after_crash":true,"user_note":null})", 400 },
        { R"({"after_crash":true,"breadcrumbs":["a"]})", 400 },
        { R"({"after_crash":true,"email":{"a":"b"}})", 400 },
        { R"({"after_crash":true,"after_crash":false})", 400 },
        { R"({"after_crash":true,"x":1,"x":2})", 400 },
        { "{\"after_crash\":true,\"host\":\"\xff\"}", 400 },
        { "{\"after_crash\":true,\"host\":\"\xc3\x28\"}", 400 },
        { "{\"after_crash\":true,\"host\":\"\xed\xa0\x80\"}", 400 },
        { R"({"after_crash":true,"host":"\ud800"})", 400 },
        { R"({"after_crash":true,"host":"\udc00\ud800"})", 400 },
        { R"({"after_crash":true,"host":"\x41"})", 400 },
        { "{\"after_crash\":true,\"host\":\"a\nb\"}", 400 },
        { R"({"after_crash":true,"unknown":)" + deep + "}", 400 },
        { R"({"after_crash":true,"user_note":")" + std::string (2001, 'n') + "\"}", 400 },
        { R"({"after_crash":true,"host":")" + std::string (513, 'h') + "\"}", 400 },
        { R"({"after_crash":true,"breadcrumbs":")" + std::string (512 * 1024 + 1, 'b') + "\"}", 400 },
    };

    for (const auto& [body, status] : cases)
    {
        const auto reply = send (postReport (body));
        // Only the first 80 characters of a case are printed, so the long bodies do not flood the
        // output.
        EXPECT_EQ (reply.status, status) << body.substr (0, 80);
        // Only a non-empty error message is required, not its wording.
        EXPECT_FALSE (errorOf (reply).empty()) << reply.body;
    }

    // The same valid report with a body type other than JSON.
    for (const auto* contentType : { "", "Content-Type: text/plain\r\n", "Content-Type: application/jsonx\r\n" })
        EXPECT_EQ (send (postReport (R"({"after_crash":true})", keyHeader() + contentType)).status, 415) << contentType;

    // Neither the refused bodies nor the 415 replies store anything.
    EXPECT_TRUE (ReportDatabase (server.databaseFile()).rows().empty());
}

TEST (BackendServerBodyCap, RefusesBodiesOverTheCapHoweverTheyArrive)
{
    // The cap is lowered to 4096 bytes so the over-limit bodies stay small.
    BackendServerProcess server (apiKey, versionRecord, { "--max-body", "4096" });
    ASSERT_TRUE (server.isListening()) << server.errorOutput();

    // Pads the unknown field so the whole body is exactly size bytes. start is 31 bytes and end is
    // 2, so size 4096 gives 4063 x characters. size must be at least 33.
    const auto reportOfSize = [] (std::size_t size)
    {
        const std::string start = R"({"after_crash":true,"unknown":")", end = "\"}";
        return start + std::string (size - start.size() - end.size(), 'x') + end;
    };
    // Splits the body into 1000-byte chunks, each with its size in hex and a zero-size chunk at
    // the end. A 20000-byte body gives 20 chunks, each headed "3e8\r\n".
    const auto chunked = [] (const std::string& body)
    {
        std::string text;
        for (std::size_t at = 0; at < body.size(); at += 1000)
        {
            const auto piece = body.substr (at, 1000);
            char size[16];
            std::snprintf (size, sizeof (size), "%zx\r\n", piece.size());
            text += size + piece + "\r\n";
        }
        return text + "0\r\n\r\n";
    };
    const std::string headers = keyHeader() + "Content-Type: application/json\r\n";

    struct Case
    {
        const char* name;
        std::string text;
        int status;
    };
    // The chunked request carries no Content-Length, so the cap has to be enforced while the
    // chunks are read.
    const Case cases[] = {
        { "at the cap", postReport (reportOfSize (4096)), 200 },
        { "one byte over", postReport (reportOfSize (4097)), 413 },
        { "chunked over", "POST /functions/v1/crash-report HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers
                              + "Transfer-Encoding: chunked\r\n\r\n" + chunked (reportOfSize (20000)), 413 },
    };

    for (const auto& c : cases)
    {
        const auto reply = roundTrip (server.listeningPort(), c.text);
        EXPECT_EQ (reply.status, c.status) << c.name << ": " << reply.body;
    }
    // Only the report exactly at the cap is stored.
    EXPECT_EQ (ReportDatabase (server.databaseFile()).rows().size(), 1u);
}

TEST_F (BackendServerTest, ServesTheVersionRecordFromItsFile)
{
    // The query parameters must not change the answer: the record comes back as written.
    const auto reply = send (request ("GET", "/functions/v1/version?product_id=vexoran&version=1.1.4&platform=linux", keyHeader()));

    ASSERT_EQ (reply.status, 200);
    EXPECT_NE (reply.head.find ("Content-Type: application/json"), std::string::npos) << reply.head;
    const auto answer = juce::JSON::parse (reply.body);
    // These values are the ones in backendVersionRecord, which the fixture gave the server.
    EXPECT_EQ (answer.getProperty ("version", {}).toString(), "1.2.0");
    EXPECT_EQ (answer.getProperty ("min_supported_version", {}).toString(), "1.0.0");
    EXPECT_EQ (answer.getProperty ("url", {}).toString(), "https://vexoran.audio/download");
    EXPECT_EQ (answer.getProperty ("notes", {}).toString(), "Faster meters");
}

TEST_F (BackendServerTest, AnswersUnknownPathsWith404AndWrongMethodsWith405)
{
    struct Case
    {
        const char* method;
        const char* path;
        int status;
        const char* allow;
    };
    // An unknown path gives 404 whatever the method, even PUT. A known path with the wrong method
    // gives 405 and an Allow header naming the one method that path takes.
    const Case cases[] = {
        { "GET", "/", 404, nullptr },
        { "GET", "/functions/v1/nothing", 404, nullptr },
        { "GET", "/functions/v1/version/more", 404, nullptr },
        { "PUT", "/functions/v1/nothing", 404, nullptr },
        { "GET", "/functions/v1/crash-report", 405, "POST" },
        { "PUT", "/functions/v1/crash-report", 405, "POST" },
        { "POST", "/functions/v1/version", 405, "GET" },
        { "DELETE", "/functions/v1/version", 405, "GET" },
    };

    for (const auto& c : cases)
    {
        const auto reply = send (request (c.method, c.path, keyHeader()));
        EXPECT_EQ (reply.status, c.status) << c.method << " " << c.path;
        EXPECT_FALSE (errorOf (reply).empty()) << c.method << " " << c.path;
        if (c.allow != nullptr)
        {
            // The leading CRLF makes this match a whole header name, not the end of a longer one.
            EXPECT_NE (reply.head.find (std::string ("\r\nAllow: ") + c.allow), std::string::npos) << reply.head;
        }
    }
    EXPECT_EQ (errorOf (send (request ("GET", "/", keyHeader()))), "not found");
}

TEST_F (BackendServerTest, ARequestCannotAddALineToTheLog)
{
    // Percent-encoded CR LF with a forged log line, a bare LF, escape, backspace and NUL bytes,
    // and a raw CR in the target.
    const char* targets[] = {
        "/x%0D%0A2030-01-01T00:00:00.000Z%20GET%20/forged%20200%200%20127.0.0.1",
        "/x%0A2030-01-01T00:00:00.000Z",
        "/x%1B[2K%08%00",
        "/x\r2030-01-01T00:00:00.000Z",
    };

    std::size_t requests = 0;
    for (const auto* target : targets)
    {
        send (request ("GET", target, keyHeader()));
        ++requests;
        // Waits until the log has one line per request sent, so each check sees the line for this
        // request.
        ASSERT_TRUE (server.waitForErrorLines (requests)) << target;

        const auto log = server.errorOutput();
        EXPECT_EQ (countLines (log), requests) << log;
        EXPECT_EQ (log.find ("\n2030"), std::string::npos) << log;
        // The c >= 0 test matters because char may be signed: bytes of 0x80 and above are then
        // negative and pass, so UTF-8 text is allowed.
        EXPECT_TRUE (std::none_of (log.begin(), log.end(), [] (char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; })) << log;
    }
}

TEST (BackendServerStart, HelpAndMistakenFlags)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        bool usageOnStdout, usageOnStderr;
    };
    // --help prints usage at the very start of stdout and exits 0. Each mistake exits 2 with usage
    // somewhere on stderr.
    const Case cases[] = {
        { { "--help" }, 0, true, false },
        { { "--bogus" }, 2, false, true },
        { { "--port" }, 2, false, true },
        { { "--port", "65536" }, 2, false, true },
        { { "--max-body", "0" }, 2, false, true },
        { { "stray" }, 2, false, true },
    };

    for (const auto& c : cases)
    {
        const auto run = runBackend (c.arguments);
        // The last argument labels the case in failure messages.
        const auto name = c.arguments.back();
        ASSERT_TRUE (run.finished) << name;
        EXPECT_EQ (run.exitCode, c.exitCode) << name;
        // rfind with position 0 checks that stdout starts with the usage line.
        EXPECT_EQ (run.standardOutput.rfind ("usage: vexoran-backend", 0) == 0, c.usageOnStdout) << name;
        EXPECT_EQ (run.standardError.find ("usage: vexoran-backend") != std::string::npos, c.usageOnStderr) << name;
    }
}

TEST (BackendServerStart, RefusesToStartWithoutAVersionRecordOrKey)
{
    struct Case
    {
        std::string key, record;
        std::vector<std::string> arguments;
        const char* message;
    };
    // A bad version record, a missing version file, an empty key or an unusable database path must
    // each stop startup with exit 1 and a message naming the problem.
    const Case cases[] = {
        { apiKey, "not json", {}, "version file" },
        { apiKey, R"(["1.2.0"])", {}, "version file" },
        { apiKey, R"({"url":"https://vexoran.audio/download"})", {}, "\"version\"" },
        { apiKey, R"({"version":""})", {}, "\"version\"" },
        { apiKey, R"({"version":120})", {}, "\"version\"" },
        { apiKey, R"({"version":"1.2.0","notes":["a"]})", {}, "\"notes\"" },
        { apiKey, versionRecord, { "--version-file", "/nonexistent/version.json" }, "version file" },
        { "", versionRecord, {}, "API key" },
        { apiKey, versionRecord, { "--database", "/nonexistent/reports.sqlite3" },
          "cannot open the database /nonexistent/reports.sqlite3: the folder /nonexistent does not exist" },
        { apiKey, versionRecord, { "--database", "/tmp" }, "cannot open the database /tmp: it is a folder, not a file" },
    };

    for (const auto& c : cases)
    {
        BackendServerProcess server (c.key, c.record, c.arguments);
        EXPECT_FALSE (server.isListening()) << c.record;
        // The server never listens here, so stop() only collects the exit status it already ended
        // with.
        EXPECT_EQ (server.stop(), 1) << c.record;
        EXPECT_NE (server.errorOutput().find (c.message), std::string::npos) << server.errorOutput();
    }
}

TEST (FaultServerTest, AnEndlessBodyStopsWhenTheClientLeavesAndStopIsPrompt)
{
    FaultServer server (FaultScript::hugeContentLength());
    ASSERT_TRUE (server.isListening());
    const auto get = "GET /functions/v1/version?version=1 HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: k\r\n\r\n";

    {
        Connection client (server.listeningPort());
        client.send (get);
        // Reads exactly 1 MiB and then closes by leaving the block, although the header announced
        // ten billion bytes.
        const auto received = client.receive (1024 * 1024);
        EXPECT_NE (received.find ("Content-Length: 10000000000"), std::string::npos);
        EXPECT_EQ (received.size(), 1024u * 1024u);
    }
    EXPECT_TRUE (server.waitForFinishedConnections (1, std::chrono::seconds (2)));
    // Under 64 MiB sent shows the server stopped writing soon after the client left.
    EXPECT_LT (server.bytesSent(), 64u * 1024u * 1024u);

    const auto recorded = server.lastRequest();
    ASSERT_TRUE (recorded.has_value());
    EXPECT_EQ (recorded->method, "GET");
    EXPECT_EQ (recorded->target, "/functions/v1/version?version=1");
    // The header lookup ignores case: "APIKEY" finds the "apikey" header that was sent.
    EXPECT_EQ (recorded->header ("APIKEY"), "k");

    // A client that keeps reading does not hold stop() up.
    Connection client (server.listeningPort());
    client.send (get);
    client.receive (64 * 1024);
    const auto before = std::chrono::steady_clock::now();
    // stop() must return within a second even though this client is still connected and the body
    // is still being sent.
    server.stop();
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (1));
    // Drains what is left, so both connections have ended before the count is checked.
    client.receive();
    EXPECT_EQ (server.connectionsFinished(), 2);
}

TEST_F (BackendServerTest, TheReportsCommandListsShowsAndCountsWhatWasStored)
{
    // The third host holds an escape sequence and CR LF followed by a fake reference. Listing it
    // must not produce a fourth line or a control character.
    const std::string reports[] = {
        R"({"app_version":"1.1.4","host":"REAPER 7.0","os":"Debian 12","after_crash":true,"breadcrumbs":"opened\nbypass on"})",
        R"({"app_version":"1.1.4","host":"Bitwig 5","os":"Debian 12","after_crash":false})",
        R"({"app_version":"1.2.0","host":"\u001b[2Jtrap\r\nVX-forged","after_crash":true})",
    };
    std::vector<std::string> references;
    for (const auto& body : reports)
    {
        const auto reply = send (postReport (body));
        ASSERT_EQ (reply.status, 200) << reply.body;
        references.push_back (juce::JSON::parse (reply.body).getProperty ("reference", {}).toString().toStdString());
    }

    // Prepends the subcommand and appends the fixture's database, so each call reads the database
    // the running server is using.
    const auto reportsCommand = [&] (std::vector<std::string> arguments)
    {
        arguments.insert (arguments.begin(), "reports");
        arguments.insert (arguments.end(), { "--database", server.databaseFile() });
        return runBackend (arguments);
    };

    // The service keeps running: the command reads beside it.
    const auto all = reportsCommand ({ "list" });
    ASSERT_EQ (all.exitCode, 0) << all.standardError;
    EXPECT_EQ (countLines (all.standardOutput), 3u) << all.standardOutput;
    for (const auto& reference : references)
        EXPECT_NE (all.standardOutput.find (reference), std::string::npos) << reference;
    EXPECT_TRUE (std::none_of (all.standardOutput.begin(), all.standardOutput.end(), [] (char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; }))
        << "a report wrote control characters: " << all.standardOutput;

    // The filters combine: version 1.1.4 and this host match only the second report. With one line
    // of output, the whole of stdout parses as one JSON object.
    const auto filtered = reportsCommand ({ "list", "--version", "1.1.4", "--host", "Bitwig 5", "--json" });
    EXPECT_EQ (countLines (filtered.standardOutput), 1u) << filtered.standardOutput;
    const auto line = juce::JSON::parse (juce::String (filtered.standardOutput));
    EXPECT_EQ (line.getProperty ("reference", {}).toString().toStdString(), references[1]);
    EXPECT_EQ (line.getProperty ("after_crash", {}), juce::var (false));
    // --since takes a date. A far-past date keeps all three reports, and a far-future one keeps
    // none.
    EXPECT_EQ (countLines (reportsCommand ({ "list", "--since", "2000-01-01" }).standardOutput), 3u);
    EXPECT_EQ (countLines (reportsCommand ({ "list", "--since", "2999-01-01" }).standardOutput), 0u);

    // Multi-line breadcrumbs are shown under their label, each line indented by two spaces.
    const auto shown = reportsCommand ({ "show", references[0] });
    EXPECT_EQ (shown.exitCode, 0);
    EXPECT_NE (shown.standardOutput.find ("breadcrumbs:\n  opened\n  bypass on\n"), std::string::npos) << shown.standardOutput;
    EXPECT_NE (shown.standardOutput.find ("host: REAPER 7.0\n"), std::string::npos) << shown.standardOutput;
    // An unknown reference gives exit 1.
    EXPECT_EQ (reportsCommand ({ "show", "VX-20000101-0000000000" }).exitCode, 1);

    const auto stats = reportsCommand ({ "stats" });
    EXPECT_EQ (stats.exitCode, 0);
    // Three reports, two after a crash, give 2/3 = 66.7%. Version 1.1.4 has two reports with one
    // after a crash, giving 50.0%.
    EXPECT_NE (stats.standardOutput.find ("reports: 3  (after a crash: 2, 66.7%)"), std::string::npos) << stats.standardOutput;
    EXPECT_NE (stats.standardOutput.find ("  1.1.4  2  (after a crash: 1, 50.0%)"), std::string::npos) << stats.standardOutput;
    EXPECT_NE (stats.standardOutput.find ("by day:\n  20"), std::string::npos) << stats.standardOutput;

    // An output that does not take everything (here a full disk) fails the command: a listing cut
    // short must not pass for a store that lost reports.
    for (const auto& arguments : std::vector<std::string> { "list", "list --json", "stats", "show " + references[0] })
    {
        // std::system goes through the shell so stdout can be sent to /dev/full, where every write
        // fails. The command must notice the failure and exit 1.
        const auto status = std::system ((backendBinary() + " reports " + arguments + " --database " + server.databaseFile() + " > /dev/full 2> /dev/null").c_str());
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 1) << arguments << ": " << status;
    }

    // Mistakes are usage errors; a database that is not there is named.
    EXPECT_EQ (runBackend ({ "reports", "list", "--since", "yesterday" }).exitCode, 2);
    // show without a reference is a usage error.
    EXPECT_EQ (runBackend ({ "reports", "show" }).exitCode, 2);
    const auto missing = runBackend ({ "reports", "stats", "--database", "/nonexistent/reports.sqlite3" });
    EXPECT_EQ (missing.exitCode, 1);
    // The error message must name the missing database path.
    EXPECT_NE (missing.standardError.find ("/nonexistent/reports.sqlite3"), std::string::npos) << missing.standardError;
}
