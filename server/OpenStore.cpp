#include "OpenStore.h"

#include "PostgresReportStore.h"
#include "SqliteReportStore.h"

namespace Vexoran::Backend
{
std::unique_ptr<ReportStore> openStore (const std::string& database, StoreAccess access, std::string& error)
{
    const auto writing = access == StoreAccess::readWrite;

    if (PostgresReportStore::isAddress (database))
        return PostgresReportStore::open (database, writing, error);

    return SqliteReportStore::open (database, writing ? SqliteReportStore::Access::readWrite : SqliteReportStore::Access::readOnly, error);
}
} // namespace Vexoran::Backend
