#include "ReportStore.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace Vexoran::Backend
{
namespace
{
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

int parameterIndex (sqlite3_stmt* statement, std::string_view field)
{
    const auto name = ":" + std::string (field);
    return sqlite3_bind_parameter_index (statement, name.c_str());
}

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

// SQLite creates files readable by everyone; reports hold e-mail addresses and notes.
bool createPrivately (const std::string& file)
{
    const auto descriptor = ::open (file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    ::close (descriptor);
    return true;
}

int bindText (sqlite3_stmt* statement, std::string_view field, const std::string& text)
{
    return sqlite3_bind_text (statement, parameterIndex (statement, field), text.data(),
                              static_cast<int> (text.size()), SQLITE_STATIC);
}

std::uint64_t randomBits()
{
    std::uint64_t bits = 0;
    // Should the kernel's source fail, the clock still differs from attempt to attempt, and the
    // table's UNIQUE constraint turns a repeat into another attempt.
    if (getrandom (&bits, sizeof (bits), 0) != static_cast<ssize_t> (sizeof (bits)))
        bits = static_cast<std::uint64_t> (std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ull;
    return bits;
}

std::string keyOrderText (const CrashReport& report)
{
    return nlohmann::json (report.keyOrder).dump();
}
} // namespace

std::unique_ptr<ReportStore> ReportStore::open (const std::string& file, std::string& error)
{
    if (! createPrivately (file))
    {
        error = "cannot create the database file";
        return nullptr;
    }

    std::unique_ptr<ReportStore> store (new ReportStore());

    if (sqlite3_open_v2 (file.c_str(), &store->database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
        || sqlite3_busy_timeout (store->database, busyTimeoutMs) != SQLITE_OK
        || sqlite3_exec (store->database, createTable, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_prepare_v3 (store->database, insertReport, -1, SQLITE_PREPARE_PERSISTENT, &store->insert, nullptr) != SQLITE_OK)
    {
        error = store->database != nullptr ? sqlite3_errmsg (store->database) : "out of memory";
        return nullptr;
    }

    if (! everyParameterIsNamed (store->insert))
    {
        error = "the insert statement does not name every field";
        return nullptr;
    }

    return store;
}

ReportStore::~ReportStore()
{
    sqlite3_finalize (insert);
    sqlite3_close (database);
}

std::optional<std::string> ReportStore::add (const CrashReport& report, const std::string& receivedAt, std::string& error)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto keyOrder = keyOrderText (report);

    for (int attempt = 0; attempt < attemptsForUniqueReference; ++attempt)
    {
        const auto reference = makeReportReference();
        int resultCode = SQLITE_OK;

        if (insertRow (report, reference, receivedAt, keyOrder, resultCode))
            return reference;

        if (resultCode != SQLITE_CONSTRAINT_UNIQUE)
            break;
    }

    error = sqlite3_errmsg (database);
    return std::nullopt;
}

bool ReportStore::insertRow (const CrashReport& report, const std::string& reference, const std::string& receivedAt,
                             const std::string& keyOrder, int& resultCode)
{
    sqlite3_reset (insert);
    sqlite3_clear_bindings (insert); // absent fields stay NULL

    auto bound = bindText (insert, "reference", reference) == SQLITE_OK
              && bindText (insert, "received_at", receivedAt) == SQLITE_OK
              && bindText (insert, "key_order", keyOrder) == SQLITE_OK
              && sqlite3_bind_int (insert, parameterIndex (insert, "after_crash"), report.afterCrash ? 1 : 0) == SQLITE_OK;

    for (const auto& rule : reportTextRules())
        if (const auto& text = report.text (rule.field))
            bound = bound && bindText (insert, rule.name, *text) == SQLITE_OK;

    resultCode = bound ? sqlite3_step (insert) : sqlite3_errcode (database);
    if (resultCode == SQLITE_CONSTRAINT)
        resultCode = sqlite3_extended_errcode (database);

    sqlite3_reset (insert);
    sqlite3_clear_bindings (insert);
    return resultCode == SQLITE_DONE;
}

std::string makeReportReference()
{
    static constexpr char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"; // Crockford's base 32

    const auto now = std::chrono::system_clock::to_time_t (std::chrono::system_clock::now());
    std::tm parts {};
    gmtime_r (&now, &parts);

    char date[16];
    std::strftime (date, sizeof (date), "%Y%m%d", &parts);

    std::string reference = "VX-" + std::string (date) + "-";
    auto bits = randomBits();
    for (int i = 0; i < 10; ++i, bits >>= 5)
        reference += alphabet[bits & 31];

    return reference;
}
} // namespace Vexoran::Backend
