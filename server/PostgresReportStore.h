#pragma once

#include "ReportStore.h"

#include <memory>
#include <string>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace Vexoran::Backend
{
/** The crash reports in a PostgreSQL database, in a table `crash_reports` with the same columns
    as the SQLite file's, so several services behind a load balancer can share one store. The
    table's UNIQUE reference keeps two services from ever handing out one reference twice. A lost
    connection turns the reports of that moment into 503s and is made again for the next group,
    so a restart of the database needs nothing of the service. */
class PostgresReportStore final : public QueuedReportStore
{
public:
    /** Connects (`address` is a libpq URI, postgresql://...) and, when writing, creates the table
        if it is missing; nullptr with `error` saying why when it cannot. */
    static std::unique_ptr<PostgresReportStore> open (const std::string& address, bool writing, std::string& error);

    ~PostgresReportStore() override;

    bool list (const ReportFilter& filter, std::vector<StoredReport>& reports, std::string& error) override;
    bool find (const std::string& reference, std::optional<StoredReport>& report, std::string& error) override;

    /** Whether `database` names a PostgreSQL server rather than an SQLite file. */
    static bool isAddress (const std::string& database);

private:
    PostgresReportStore() = default;

    void writeGroup (std::vector<PendingReport>& group) override;
    bool connected();
    bool execute (const char* sql);
    bool commit();
    void noteFailure (const PGresult* result, bool succeeded);
    bool insertWithNewReference (PendingReport& pending);
    bool read (const std::string& sql, const std::vector<std::string>& parameters, std::vector<StoredReport>& reports, std::string& error);

    std::string address;
    PGconn* writer = nullptr; // the writing thread's connection
    std::string lastFailureState; // the SQLSTATE of the group's failure, when the server sent one
    PGconn* reader = nullptr; // list() and find(), under readLock
    std::mutex readLock;
};
} // namespace Vexoran::Backend
