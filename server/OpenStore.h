#pragma once

#include "ReportStore.h"

#include <memory>
#include <string>

namespace Vexoran::Backend
{
enum class StoreAccess
{
    readWrite, // the service: takes reports, creates what is missing
    readOnly   // the triage command: reads what is there
};

/** The store `--database` names: a PostgreSQL server for "postgresql://..." or "postgres://...",
    otherwise an SQLite file. nullptr with `error` saying why when it cannot be opened. */
/** The database as it may be shown in messages: a password in a PostgreSQL address becomes "***". */
std::string databaseForMessages (const std::string& database);

std::unique_ptr<ReportStore> openStore (const std::string& database, StoreAccess access, std::string& error);
} // namespace Vexoran::Backend
