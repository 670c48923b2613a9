/*
 * Keeps crash reports in an SQLite file behind the QueuedReportStore interface. open() checks the
 * path in plain words and creates a missing file with owner-only permissions before SQLite opens
 * it. For writing, it also sets WAL and full sync, creates the table and prepares one persistent
 * insert whose named parameters must match reportTextRules(). writeGroup() writes each group in
 * one transaction, giving every report a fresh reference. list() and find() prepare a query per
 * call under readLock and share readRows(), which decodes rows in reportColumns order.
 */
#include "SqliteReportStore.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vexoran::Backend
{
namespace
{
// IF NOT EXISTS keeps the rows of an existing file; the UNIQUE reference is what
// insertWithNewReference() retries against.
constexpr const char* createTable = R"sql(
CREATE TABLE IF NOT EXISTS crash_reports (
    id INTEGER PRIMARY KEY,
    reference TEXT NOT NULL UNIQUE,
    received_at TEXT NOT NULL,
    app_version TEXT,
    host TEXT,
    os TEXT,
    cpu TEXT,
    fingerprint TEXT,
    email TEXT,
    breadcrumbs TEXT,
    user_note TEXT,
    client_id TEXT,
    product_id TEXT,
    platform TEXT,
    after_crash INTEGER NOT NULL CHECK (after_crash IN (0, 1)),
    key_order TEXT NOT NULL
))sql";

// Parameters are named after the fields, so binding follows reportTextRules() by name.
constexpr const char* insertReport = R"sql(
INSERT INTO crash_reports (reference, received_at, app_version, host, os, cpu, fingerprint, email,
                           breadcrumbs, user_note, client_id, product_id, platform, after_crash, key_order)
VALUES (:reference, :received_at, :app_version, :host, :os, :cpu, :fingerprint, :email,
        :breadcrumbs, :user_note, :client_id, :product_id, :platform, :after_crash, :key_order))sql";

constexpr int busyTimeoutMs = 5000;
constexpr int attemptsForUniqueReference = 4;

// sqlite3_bind_parameter_index() returns 0 for a name the statement lacks.
int parameterIndex (sqlite3_stmt* statement, std::string_view field)
{
    const auto name = ":" + std::string (field);
    return sqlite3_bind_parameter_index (statement, name.c_str());
}

// Checked once at open, so a field without a matching parameter stops the store from opening
// instead of failing each insert.
bool everyParameterIsNamed (sqlite3_stmt* statement)
{
    for (const auto& rule : reportTextRules())
        if (parameterIndex (statement, rule.name) == 0)
            return false;

    for (const auto* field : { "reference", "received_at", "after_crash", "key_order" })
        if (parameterIndex (statement, field) == 0)
            return false;

    return true;
}

// Examples: "/var/db/r.sqlite3" gives "/var/db", "/r.sqlite3" gives "/", and "r.sqlite3" gives
// ".".
std::string folderOf (const std::string& file)
{
    const auto slash = file.rfind ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr (0, slash);
}

/** Why the file cannot serve as the database, in words, or "" when nothing speaks against it.
    Checked before SQLite sees the file, whose own messages do not say what is wrong with it. */
std::string problemWithPath (const std::string& file, bool mayCreate)
{
    struct stat status {};
    if (stat (file.c_str(), &status) != 0)
    {
        if (errno != ENOENT)
            return std::strerror (errno);

        const auto folder = folderOf (file);
        struct stat folderStatus {};
        if (stat (folder.c_str(), &folderStatus) != 0)
            return "the folder " + folder + " does not exist";
        if (! S_ISDIR (folderStatus.st_mode))
            return folder + " is not a folder";
        // A missing file in an existing folder is fine only when the store may create it;
        // read-only access needs an existing file.
        return mayCreate ? std::string() : "there is no such file";
    }

    if (S_ISDIR (status.st_mode))
        return "it is a folder, not a file";
    if (! S_ISREG (status.st_mode))
        return "it is not a plain file";
    // Even where the process could write anyway (as root), a file made read-only says to keep out.
    if (mayCreate && (status.st_mode & 0222) == 0)
        return "the file is read-only";
    return {};
}

// SQLite creates files readable by everyone; reports hold e-mail addresses and notes.
std::string createPrivately (const std::string& file)
{
    // Without O_EXCL an existing file is opened unchanged, mode included, and only a new one gets
    // 0600. The descriptor is closed at once, since SQLite then opens the file by name.
    const auto descriptor = ::open (file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? std::string ("the file is read-only or in a read-only place")
                                                                    : std::string (std::strerror (errno));
    ::close (descriptor);
    return {};
}

std::string describeSqliteFailure (sqlite3* database)
{
    if (database == nullptr)
        return "out of memory";
    const auto code = sqlite3_errcode (database);
    if (code == SQLITE_NOTADB)
        return "it is not an SQLite database";
    if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN)
        return std::string ("the file cannot be written (") + sqlite3_errmsg (database) + ")";
    return sqlite3_errmsg (database);
}

int bindText (sqlite3_stmt* statement, std::string_view field, const std::string& text)
{
    // SQLITE_STATIC makes SQLite keep the pointer, not a copy, so text must outlive the step;
    // insertRow() clears the bindings before its strings go.
    return sqlite3_bind_text (statement, parameterIndex (statement, field), text.data(),
                              static_cast<int> (text.size()), SQLITE_STATIC);
}

std::string keyOrderText (const CrashReport& report)
{
    // keyOrder serialized as JSON text for the key_order column.
    return nlohmann::json (report.keyOrder).dump();
}

std::optional<std::string> columnText (sqlite3_stmt* statement, int column)
{
    // A NULL column gives nullopt, so an absent field stays distinct from an empty one. The length
    // comes from sqlite3_column_bytes, so embedded zero bytes are kept.
    const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement, column));
    if (text == nullptr)
        return std::nullopt;
    return std::string (text, static_cast<std::size_t> (sqlite3_column_bytes (statement, column)));
}

// Reads a row of reportColumns.
StoredReport storedReportFrom (sqlite3_stmt* statement)
{
    StoredReport report;
    // Column 0 is the reference and 1 the receive time. Columns 2 up to numReportTexts + 1 hold
    // the texts in rule order, and after_crash comes last.
    report.reference = columnText (statement, 0).value_or ("");
    report.receivedAt = columnText (statement, 1).value_or ("");
    for (std::size_t i = 0; i < numReportTexts; ++i)
        report.texts[i] = columnText (statement, static_cast<int> (i) + 2);
    report.afterCrash = sqlite3_column_int (statement, static_cast<int> (numReportTexts) + 2) != 0;
    return report;
}

// The text rules follow the table's column order, which the reading queries rely on.
bool rulesFollowTheColumns()
{
    static constexpr const char* names[] = { "app_version", "host", "os", "cpu", "fingerprint", "email",
                                             "breadcrumbs", "user_note", "client_id", "product_id", "platform" };
    for (std::size_t i = 0; i < numReportTexts; ++i)
        if (reportTextRules()[i].name != names[i])
            return false;
    return true;
}
} // namespace

std::unique_ptr<SqliteReportStore> SqliteReportStore::open (const std::string& file, Access access, std::string& error)
{
    const auto writing = access == Access::readWrite;

    if (error = problemWithPath (file, writing); ! error.empty())
        return nullptr;

    // The file is created before SQLite sees it, so SQLite opens an existing private file rather
    // than making its own.
    if (writing)
        if (error = createPrivately (file); ! error.empty())
            return nullptr;

    std::unique_ptr<SqliteReportStore> store (new SqliteReportStore());
    // NOMUTEX leaves the connection without SQLite's own locking, so no two threads may use it at
    // once; readLock serializes list() and find().
    const auto flags = (writing ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;

    auto opened = sqlite3_open_v2 (file.c_str(), &store->database, flags, nullptr) == SQLITE_OK
               && sqlite3_busy_timeout (store->database, busyTimeoutMs) == SQLITE_OK;

    // The schema check reads the file, which is where a file that is not a database shows.
    opened = opened && sqlite3_exec (store->database, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;

    // Each step runs only if the one before succeeded; SQLITE_PREPARE_PERSISTENT marks the insert
    // as kept for the store's lifetime.
    if (opened && writing)
        opened = store->execute ("PRAGMA journal_mode=WAL") && store->execute ("PRAGMA synchronous=FULL")
              && store->execute (createTable)
              && sqlite3_prepare_v3 (store->database, insertReport, -1, SQLITE_PREPARE_PERSISTENT, &store->insert, nullptr) == SQLITE_OK;

    if (! opened)
    {
        // Returning drops store, whose destructor finalizes and closes whatever was opened.
        error = describeSqliteFailure (store->database);
        return nullptr;
    }

    if (writing && (! everyParameterIsNamed (store->insert) || ! rulesFollowTheColumns()))
    {
        error = "the insert statement does not name every field";
        return nullptr;
    }

    if (writing)
        store->startWriting();

    return store;
}

// sqlite3_finalize accepts a null statement, which a read-only store has.
SqliteReportStore::~SqliteReportStore()
{
    close();
    sqlite3_finalize (insert);
    sqlite3_close (database);
}

bool SqliteReportStore::execute (const char* sql)
{
    return sqlite3_exec (database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes the whole group in one transaction. BEGIN IMMEDIATE takes the write lock up front,
// reports are inserted until one fails, and COMMIT syncs once. A failure anywhere rolls back all
// of them, so a report already marked 200 in this group gets the failure too.
void SqliteReportStore::writeGroup (std::vector<PendingReport>& group)
{
    // One transaction, so one sync, for everything that arrived while the last group was written.
    auto written = execute ("BEGIN IMMEDIATE");

    for (auto& pending : group)
        written = written && insertWithNewReference (pending);

    written = written && execute ("COMMIT");

    if (written)
        return;

    // The message is read before ROLLBACK, which would replace it.
    const auto error = std::string (sqlite3_errmsg (database));
    // & 0xff reduces an extended code to its primary one, so SQLITE_BUSY_SNAPSHOT also counts as
    // busy. Busy gives 503 and anything else 500.
    const auto busy = (sqlite3_errcode (database) & 0xff) == SQLITE_BUSY;
    execute ("ROLLBACK");

    for (auto& pending : group)
        pending.outcome = { std::nullopt, busy ? 503 : 500, error };
}

bool SqliteReportStore::insertWithNewReference (PendingReport& pending)
{
    // Each attempt draws a new reference. Only a clash with an existing reference
    // (SQLITE_CONSTRAINT_UNIQUE) tries again, up to four times; any other failure stops at once.
    for (int attempt = 0; attempt < attemptsForUniqueReference; ++attempt)
    {
        const auto reference = makeReportReference();
        int resultCode = SQLITE_OK;

        if (insertRow (pending, reference, resultCode))
        {
            pending.outcome = { reference, 200, {} };
            return true;
        }

        if (resultCode != SQLITE_CONSTRAINT_UNIQUE)
            break;
    }
    return false;
}

bool SqliteReportStore::insertRow (const PendingReport& pending, const std::string& reference, int& resultCode)
{
    const auto& report = pending.report;
    const auto keyOrder = keyOrderText (report);

    sqlite3_reset (insert);
    sqlite3_clear_bindings (insert); // absent fields stay NULL

    auto bound = bindText (insert, "reference", reference) == SQLITE_OK
              && bindText (insert, "received_at", pending.receivedAt) == SQLITE_OK
              && bindText (insert, "key_order", keyOrder) == SQLITE_OK
              && sqlite3_bind_int (insert, parameterIndex (insert, "after_crash"), report.afterCrash ? 1 : 0) == SQLITE_OK;

    for (const auto& rule : reportTextRules())
        if (const auto& text = report.text (rule.field))
            bound = bound && bindText (insert, rule.name, *text) == SQLITE_OK;

    // If binding failed, step is skipped and resultCode takes the connection's error code.
    resultCode = bound ? sqlite3_step (insert) : sqlite3_errcode (database);
    // sqlite3_step reports only the primary SQLITE_CONSTRAINT. The extended code tells a reference
    // clash apart from other constraint failures, such as the after_crash CHECK.
    if (resultCode == SQLITE_CONSTRAINT)
        resultCode = sqlite3_extended_errcode (database);

    // Resetting and clearing again drops SQLite's pointers to reference and keyOrder before those
    // strings go out of scope.
    sqlite3_reset (insert);
    sqlite3_clear_bindings (insert);
    return resultCode == SQLITE_DONE;
}

bool SqliteReportStore::list (const ReportFilter& filter, std::vector<StoredReport>& reports, std::string& error)
{
    // An empty filter string matches every row. since is compared with received_at as text, so
    // "2026-12-01" sorts before "2026-12-01T08:00". id breaks ties between equal times.
    const auto sql = std::string ("SELECT ") + reportColumns + " FROM crash_reports"
                   + " WHERE (?1 = '' OR received_at >= ?1) AND (?2 = '' OR app_version = ?2) AND (?3 = '' OR host = ?3)"
                   + " ORDER BY received_at, id";

    const std::lock_guard<std::mutex> guard (readLock);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2 (database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    {
        error = sqlite3_errmsg (database);
        return false;
    }

    sqlite3_bind_text (statement, 1, filter.since.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text (statement, 2, filter.version.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text (statement, 3, filter.host.c_str(), -1, SQLITE_TRANSIENT);
    return readRows (statement, reports, error);
}

bool SqliteReportStore::find (const std::string& reference, std::optional<StoredReport>& report, std::string& error)
{
    const auto sql = std::string ("SELECT ") + reportColumns + " FROM crash_reports WHERE reference = ?1";

    const std::lock_guard<std::mutex> guard (readLock);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2 (database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    {
        error = sqlite3_errmsg (database);
        return false;
    }

    sqlite3_bind_text (statement, 1, reference.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<StoredReport> rows;
    if (! readRows (statement, rows, error))
        return false;

    // reference is UNIQUE, so there is at most one row. An unknown reference is no error: the
    // result is true with report empty.
    report = rows.empty() ? std::nullopt : std::optional<StoredReport> (std::move (rows.front()));
    return true;
}

bool SqliteReportStore::readRows (sqlite3_stmt* statement, std::vector<StoredReport>& reports, std::string& error)
{
    int result = SQLITE_ROW;
    while ((result = sqlite3_step (statement)) == SQLITE_ROW)
        reports.push_back (storedReportFrom (statement));

    if (result != SQLITE_DONE)
        error = sqlite3_errmsg (database);

    // Finalized on every path, success or not, so callers never free the statement.
    sqlite3_finalize (statement);
    return result == SQLITE_DONE;
}
} // namespace Vexoran::Backend
