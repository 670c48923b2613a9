#pragma once

#include "ReportStore.h"

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Vexoran::Backend
{
/** The crash reports in an SQLite file, one row each in the table `crash_reports`. The file is
    in WAL mode, so a reader elsewhere does not hold reports up, and every commit is synced
    (synchronous=FULL) before a report is acknowledged. */
class SqliteReportStore final : public QueuedReportStore
{
public:
    enum class Access
    {
        readWrite, // created readable by its owner only when missing; takes reports
        readOnly   // must exist; for reading reports back
    };

    /** Opens the file and its table; nullptr with `error` saying which path and why when it cannot. */
    static std::unique_ptr<SqliteReportStore> open (const std::string& file, Access access, std::string& error);

    ~SqliteReportStore() override;

    bool list (const ReportFilter& filter, std::vector<StoredReport>& reports, std::string& error) override;
    bool find (const std::string& reference, std::optional<StoredReport>& report, std::string& error) override;

private:
    SqliteReportStore() = default;

    void writeGroup (std::vector<PendingReport>& group) override;
    bool insertRow (const PendingReport& pending, const std::string& reference, int& resultCode);
    bool insertWithNewReference (PendingReport& pending);
    bool execute (const char* sql);
    bool readRows (sqlite3_stmt* statement, std::vector<StoredReport>& reports, std::string& error);

    sqlite3* database = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::mutex readLock; // list() and find() may come from any thread
};
} // namespace Vexoran::Backend
