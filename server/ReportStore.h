#pragma once

#include "CrashReport.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Vexoran::Backend
{
/** The crash reports in an SQLite file, one row each in the table `crash_reports`. Safe to use
    from the server's worker threads: one statement at a time. */
class ReportStore
{
public:
    /** Opens the file (made readable by its owner only when it is created) and its table;
        nullptr with `error` set when either fails. */
    static std::unique_ptr<ReportStore> open (const std::string& file, std::string& error);

    ~ReportStore();
    ReportStore (const ReportStore&) = delete;
    ReportStore& operator= (const ReportStore&) = delete;

    /** Adds the report under a new reference and returns the reference; nullopt, with `error`
        set, when the database refused it. */
    std::optional<std::string> add (const CrashReport& report, const std::string& receivedAt, std::string& error);

private:
    ReportStore() = default;

    bool insertRow (const CrashReport& report, const std::string& reference, const std::string& receivedAt,
                    const std::string& keyOrder, int& resultCode);

    std::mutex lock;
    sqlite3* database = nullptr;
    sqlite3_stmt* insert = nullptr;
};

/** "VX-" with the UTC date and ten random characters, e.g. "VX-20240501-7KQ2M9XD4T": printable,
    22 characters, no letters that read like digits. */
std::string makeReportReference();
} // namespace Vexoran::Backend
