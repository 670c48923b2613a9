#include "PostgresReportStore.h"

#include <libpq-fe.h>
#include <nlohmann/json.hpp>

namespace Vexoran::Backend
{
namespace
{
constexpr const char* createTable = R"sql(
CREATE TABLE IF NOT EXISTS crash_reports (
    id BIGSERIAL PRIMARY KEY,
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

// The text fields follow reportTextRules(), which follows the table's columns.
constexpr const char* insertReport = R"sql(
INSERT INTO crash_reports (reference, received_at, app_version, host, os, cpu, fingerprint, email,
                           breadcrumbs, user_note, client_id, product_id, platform, after_crash, key_order)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)
ON CONFLICT (reference) DO NOTHING)sql";

constexpr int attemptsForUniqueReference = 4;
constexpr const char* connectTimeoutSeconds = "5";

PGconn* connect (const std::string& address)
{
    const char* keys[] = { "dbname", "connect_timeout", "application_name", nullptr };
    const char* values[] = { address.c_str(), connectTimeoutSeconds, "vexoran-backend", nullptr };
    // expand_dbname: the address is a whole connection URI; the other settings apply unless it sets them.
    return PQconnectdbParams (keys, values, 1);
}

std::string messageOf (PGconn* connection)
{
    std::string message = connection != nullptr ? PQerrorMessage (connection) : "out of memory";
    while (! message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

// Whether a failure is the database being out of reach for a while (a restart, a shutdown, too
// many connections, a broken connection) rather than a fault of the request: SQLSTATE classes
// 08 (connection exception), 53 (insufficient resources) and 57 (operator intervention).
bool isPassing (const std::string& state)
{
    const auto kind = state.substr (0, 2);
    return kind == "08" || kind == "53" || kind == "57";
}

std::optional<std::string> fieldText (const PGresult* result, int row, int column)
{
    if (PQgetisnull (result, row, column))
        return std::nullopt;
    return std::string (PQgetvalue (result, row, column), static_cast<std::size_t> (PQgetlength (result, row, column)));
}
} // namespace

bool PostgresReportStore::isAddress (const std::string& database)
{
    return database.rfind ("postgresql://", 0) == 0 || database.rfind ("postgres://", 0) == 0;
}

std::unique_ptr<PostgresReportStore> PostgresReportStore::open (const std::string& address, bool writing, std::string& error)
{
    std::unique_ptr<PostgresReportStore> store (new PostgresReportStore());
    store->address = address;
    store->reader = connect (address);

    if (PQstatus (store->reader) != CONNECTION_OK)
    {
        error = "cannot connect: " + messageOf (store->reader);
        return nullptr;
    }

    if (! writing)
        return store;

    auto* result = PQexec (store->reader, createTable);
    const auto created = PQresultStatus (result) == PGRES_COMMAND_OK;
    PQclear (result);
    if (! created)
    {
        error = "cannot create the table: " + messageOf (store->reader);
        return nullptr;
    }

    store->writer = connect (address);
    if (PQstatus (store->writer) != CONNECTION_OK)
    {
        error = "cannot connect: " + messageOf (store->writer);
        return nullptr;
    }

    store->startWriting();
    return store;
}

PostgresReportStore::~PostgresReportStore()
{
    close();
    PQfinish (writer);
    PQfinish (reader);
}

bool PostgresReportStore::connected()
{
    if (PQstatus (writer) == CONNECTION_OK)
        return true;
    PQreset (writer);
    return PQstatus (writer) == CONNECTION_OK;
}

bool PostgresReportStore::execute (const char* sql)
{
    auto* result = PQexec (writer, sql);
    const auto done = PQresultStatus (result) == PGRES_COMMAND_OK;
    noteFailure (result, done);
    PQclear (result);
    return done;
}

bool PostgresReportStore::commit()
{
    // COMMIT of a transaction that failed on the way answers "ROLLBACK" with a success status:
    // only the "COMMIT" tag means the group is stored and its reports may have their 200.
    auto* result = PQexec (writer, "COMMIT");
    const auto done = PQresultStatus (result) == PGRES_COMMAND_OK;
    noteFailure (result, done);
    const auto committed = done && std::string (PQcmdStatus (result)) == "COMMIT";
    PQclear (result);
    return committed;
}

void PostgresReportStore::noteFailure (const PGresult* result, bool succeeded)
{
    if (succeeded)
        return;
    const auto* state = result != nullptr ? PQresultErrorField (result, PG_DIAG_SQLSTATE) : nullptr;
    lastFailureState = state != nullptr ? state : "";
}

void PostgresReportStore::writeGroup (std::vector<PendingReport>& group)
{
    // One transaction, so one commit (and one sync on the server) for the whole group.
    lastFailureState.clear();
    auto written = connected() && execute ("BEGIN");

    for (auto& pending : group)
        written = written && insertWithNewReference (pending);

    written = written && commit();

    if (written)
        return;

    const auto error = messageOf (writer);
    const auto lost = PQstatus (writer) != CONNECTION_OK || isPassing (lastFailureState);
    if (PQstatus (writer) == CONNECTION_OK)
        execute ("ROLLBACK");

    // A database out of reach is a passing state the client may retry; anything else is a fault.
    for (auto& pending : group)
        pending.outcome = { std::nullopt, lost ? 503 : 500, error };
}

bool PostgresReportStore::insertWithNewReference (PendingReport& pending)
{
    const auto& report = pending.report;
    std::vector<std::optional<std::string>> values { std::string(), pending.receivedAt };
    for (const auto& text : report.texts)
        values.push_back (text);
    values.push_back (std::string (report.afterCrash ? "1" : "0"));
    values.push_back (nlohmann::json (report.keyOrder).dump());

    for (int attempt = 0; attempt < attemptsForUniqueReference; ++attempt)
    {
        const auto reference = makeReportReference();
        values[0] = reference;

        std::vector<const char*> pointers;
        for (const auto& value : values)
            pointers.push_back (value ? value->c_str() : nullptr);

        auto* result = PQexecParams (writer, insertReport, static_cast<int> (pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        const auto ok = PQresultStatus (result) == PGRES_COMMAND_OK;
        noteFailure (result, ok);
        const auto inserted = ok && std::string (PQcmdTuples (result)) == "1";
        PQclear (result);

        if (! ok)
            return false;
        if (inserted)
        {
            pending.outcome = { reference, 200, {} };
            return true;
        }
        // Taken already: another attempt with another reference.
    }
    return false;
}

bool PostgresReportStore::list (const ReportFilter& filter, std::vector<StoredReport>& reports, std::string& error)
{
    const auto sql = std::string ("SELECT ") + reportColumns + " FROM crash_reports"
                   + " WHERE ($1 = '' OR received_at >= $1) AND ($2 = '' OR app_version = $2) AND ($3 = '' OR host = $3)"
                   + " ORDER BY received_at, id";
    return read (sql, { filter.since, filter.version, filter.host }, reports, error);
}

bool PostgresReportStore::find (const std::string& reference, std::optional<StoredReport>& report, std::string& error)
{
    const auto sql = std::string ("SELECT ") + reportColumns + " FROM crash_reports WHERE reference = $1";
    std::vector<StoredReport> rows;
    if (! read (sql, { reference }, rows, error))
        return false;
    report = rows.empty() ? std::nullopt : std::optional<StoredReport> (std::move (rows.front()));
    return true;
}

bool PostgresReportStore::read (const std::string& sql, const std::vector<std::string>& parameters,
                                std::vector<StoredReport>& reports, std::string& error)
{
    const std::lock_guard<std::mutex> guard (readLock);
    if (PQstatus (reader) != CONNECTION_OK)
        PQreset (reader);

    std::vector<const char*> pointers;
    for (const auto& parameter : parameters)
        pointers.push_back (parameter.c_str());

    auto* result = PQexecParams (reader, sql.c_str(), static_cast<int> (pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    if (PQresultStatus (result) != PGRES_TUPLES_OK)
    {
        error = messageOf (reader);
        PQclear (result);
        return false;
    }

    for (int row = 0; row < PQntuples (result); ++row)
    {
        StoredReport report;
        report.reference = fieldText (result, row, 0).value_or ("");
        report.receivedAt = fieldText (result, row, 1).value_or ("");
        for (std::size_t i = 0; i < numReportTexts; ++i)
            report.texts[i] = fieldText (result, row, static_cast<int> (i) + 2);
        report.afterCrash = fieldText (result, row, static_cast<int> (numReportTexts) + 2) == std::optional<std::string> ("1");
        reports.push_back (std::move (report));
    }
    PQclear (result);
    return true;
}
} // namespace Vexoran::Backend
