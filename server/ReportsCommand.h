#pragma once

#include "ServerOptions.h"

#include <ostream>

namespace Vexoran::Backend
{
class ReportStore;

/** Runs `vexoran-backend reports list|show|stats` on an open store: the listing, one report or
    the counts go to `out`, a failure to `err`. Returns the exit status: 0, or 1 when the store
    could not be read, the reference is unknown or `out` did not take everything. What reports
    say came from outside, so every text is printed escaped: it cannot move the terminal's cursor
    or forge a line. */
int runReportsCommand (const ReportsCommand& command, ReportStore& store, std::ostream& out, std::ostream& err);
} // namespace Vexoran::Backend
