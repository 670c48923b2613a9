#include "ReportsCommand.h"

#include "ReportStore.h"
#include "RequestLog.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

namespace Vexoran::Backend
{
namespace
{
std::string shown (const std::optional<std::string>& text, std::size_t maxBytes = 512)
{
    return text ? escapeMessageForLog (*text, maxBytes) : "-";
}

std::string listLine (const StoredReport& report)
{
    return report.reference + "  " + report.receivedAt + "  " + shown (report.text (ReportText::appVersion), 40) + "  "
         + shown (report.text (ReportText::host), 60) + "  " + shown (report.text (ReportText::os), 60) + "  "
         + (report.afterCrash ? "after-crash" : "no-crash");
}

nlohmann::ordered_json toJson (const StoredReport& report)
{
    nlohmann::ordered_json object { { "reference", report.reference }, { "received_at", report.receivedAt } };
    for (const auto& rule : reportTextRules())
        if (const auto& text = report.text (rule.field))
            object[std::string (rule.name)] = *text;
    object["after_crash"] = report.afterCrash;
    return object;
}

// ASCII only, so that a report cannot put control sequences on the maker's terminal.
std::string jsonLine (const StoredReport& report)
{
    return toJson (report).dump (-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void printMultiLine (std::ostream& out, std::string_view name, const std::string& text)
{
    out << name << ":\n";
    std::size_t start = 0;
    while (start <= text.size())
    {
        const auto end = std::min (text.find ('\n', start), text.size());
        out << "  " << escapeMessageForLog (std::string_view (text).substr (start, end - start), 4096) << "\n";
        start = end + 1;
    }
}

void printReport (std::ostream& out, const StoredReport& report)
{
    out << "reference: " << report.reference << "\n"
        << "received_at: " << report.receivedAt << "\n"
        << "after_crash: " << (report.afterCrash ? "true" : "false") << "\n";

    for (const auto& rule : reportTextRules())
    {
        const auto& text = report.text (rule.field);
        if (! text)
            continue;
        if (rule.field == ReportText::breadcrumbs || rule.field == ReportText::userNote)
            printMultiLine (out, rule.name, *text);
        else
            out << rule.name << ": " << escapeMessageForLog (*text) << "\n";
    }
}

struct Tally
{
    std::size_t reports = 0;
    std::size_t afterCrash = 0;

    void add (bool crashed)
    {
        ++reports;
        afterCrash += crashed ? 1 : 0;
    }
};

std::string share (const Tally& tally)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f%%", tally.reports > 0 ? 100.0 * static_cast<double> (tally.afterCrash) / static_cast<double> (tally.reports) : 0.0);
    return text;
}

void printGroup (std::ostream& out, const char* title, const std::map<std::string, Tally>& groups)
{
    out << "\nby " << title << ":\n";
    for (const auto& [name, tally] : groups)
        out << "  " << name << "  " << tally.reports << "  (after a crash: " << tally.afterCrash << ", " << share (tally) << ")\n";
}

void printStats (std::ostream& out, const std::vector<StoredReport>& reports)
{
    Tally all;
    std::map<std::string, Tally> byVersion, byHost, byOs, byDay;

    for (const auto& report : reports)
    {
        all.add (report.afterCrash);
        byVersion[shown (report.text (ReportText::appVersion), 40)].add (report.afterCrash);
        byHost[shown (report.text (ReportText::host), 60)].add (report.afterCrash);
        byOs[shown (report.text (ReportText::os), 60)].add (report.afterCrash);
        byDay[report.receivedAt.substr (0, 10)].add (report.afterCrash);
    }

    out << "reports: " << all.reports << "  (after a crash: " << all.afterCrash << ", " << share (all) << ")\n";
    printGroup (out, "version", byVersion);
    printGroup (out, "host", byHost);
    printGroup (out, "OS", byOs);
    printGroup (out, "day", byDay);
}

// A listing cut short by a full disk or a closed pipe must not pass for the whole store: whoever
// reads it would take the missing reports for lost ones.
int endOfOutput (std::ostream& out, std::ostream& err)
{
    if (out.flush())
        return 0;
    err << "vexoran-backend: cannot write the reports: the output refused them (a full disk or a closed pipe?)\n";
    return 1;
}
} // namespace

int runReportsCommand (const ReportsCommand& command, ReportStore& store, std::ostream& out, std::ostream& err)
{
    std::string error;

    if (command.kind == ReportsCommand::Kind::show)
    {
        std::optional<StoredReport> report;
        if (! store.find (command.reference, report, error))
        {
            err << "vexoran-backend: cannot read the reports: " << escapeMessageForLog (error) << "\n";
            return 1;
        }
        if (! report)
        {
            err << "vexoran-backend: no report has the reference " << escapeMessageForLog (command.reference, 64) << "\n";
            return 1;
        }
        printReport (out, *report);
        return endOfOutput (out, err);
    }

    const auto filter = command.kind == ReportsCommand::Kind::list ? ReportFilter { command.since, command.version, command.host }
                                                                   : ReportFilter {};
    std::vector<StoredReport> reports;
    if (! store.list (filter, reports, error))
    {
        err << "vexoran-backend: cannot read the reports: " << escapeMessageForLog (error) << "\n";
        return 1;
    }

    if (command.kind == ReportsCommand::Kind::stats)
    {
        printStats (out, reports);
        return endOfOutput (out, err);
    }

    for (const auto& report : reports)
        out << (command.json ? jsonLine (report) : listLine (report)) << "\n";
    return endOfOutput (out, err);
}
} // namespace Vexoran::Backend
