#include "OpenStore.h"

#include "PostgresReportStore.h"
#include "SqliteReportStore.h"

#include <algorithm>

namespace Vexoran::Backend
{
std::string databaseForMessages (const std::string& database)
{
    if (! PostgresReportStore::isAddress (database))
        return database;

    // postgresql://user:password@host/...: the user information ends at the last '@' before
    // the path or the query.
    const auto start = database.find ("://") + 3;
    const auto authorityEnd = std::min (database.find ('/', start), database.find ('?', start));
    const auto at = database.rfind ('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < start)
        return database;

    const auto colon = database.find (':', start);
    if (colon == std::string::npos || colon > at)
        return database;

    return database.substr (0, colon + 1) + "***" + database.substr (at);
}

std::unique_ptr<ReportStore> openStore (const std::string& database, StoreAccess access, std::string& error)
{
    const auto writing = access == StoreAccess::readWrite;

    if (PostgresReportStore::isAddress (database))
        return PostgresReportStore::open (database, writing, error);

    return SqliteReportStore::open (database, writing ? SqliteReportStore::Access::readWrite : SqliteReportStore::Access::readOnly, error);
}
} // namespace Vexoran::Backend
