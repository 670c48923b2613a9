#pragma once

#include "CrashReport.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Vexoran::Backend
{
/** How storing one report ended: a reference, or a status (500 when the store refused it, 503
    when it is busy or out of reach) with the store's reason for the log. */
struct StoreOutcome
{
    std::optional<std::string> reference;
    int status = 500;
    std::string error;
};

/** One stored report as the triage command reads it back. */
struct StoredReport
{
    std::string reference;
    std::string receivedAt;
    std::array<std::optional<std::string>, numReportTexts> texts;
    bool afterCrash = false;

    const std::optional<std::string>& text (ReportText field) const { return texts[static_cast<std::size_t> (field)]; }
};

/** Which reports a listing wants; empty fields match everything. */
struct ReportFilter
{
    std::string since; // an ISO-8601 date or time: reports received then or later
    std::string version;
    std::string host;
};

/** Where the reports live. Adding is asynchronous: reports that arrive together are written as
    one group, and the service's threads never wait for the database. */
class ReportStore
{
public:
    using Completion = std::function<void (StoreOutcome)>;

    virtual ~ReportStore() = default;

    /** Queues the report; `done` is called once it is durably stored (or refused), on the
        store's own thread. */
    virtual void add (CrashReport report, std::string receivedAt, Completion done) = 0;

    /** Stores what is queued, then stops taking reports (they get 503). Called before the
        completions' targets go away. */
    virtual void close() = 0;

    /** The reports matching the filter, oldest first; false with `error` set when reading failed. */
    virtual bool list (const ReportFilter& filter, std::vector<StoredReport>& reports, std::string& error) = 0;

    /** The report with this reference; false with `error` set when reading failed. */
    virtual bool find (const std::string& reference, std::optional<StoredReport>& report, std::string& error) = 0;
};

/** The part every store shares: a queue of reports and one thread that writes them in groups.
    A database store only says how to write a group. */
class QueuedReportStore : public ReportStore
{
public:
    ~QueuedReportStore() override;

    void add (CrashReport report, std::string receivedAt, Completion done) override;
    void close() override;

    /** Reports waiting beyond this many are refused with 503 at once: a store that cannot keep up
        must not let memory grow without end. */
    static constexpr std::size_t maxQueuedReports = 4096;
    static constexpr std::size_t maxQueuedBytes = 64 * 1024 * 1024; // of report texts

    /** At most this many reports go into one transaction. */
    static constexpr std::size_t maxGroupSize = 256;

protected:
    struct PendingReport
    {
        CrashReport report;
        std::string receivedAt;
        Completion done;
        StoreOutcome outcome;
        std::size_t bytes = 0;
    };

    QueuedReportStore() = default;

    /** Starts the writing thread; the derived store calls it once it can write. */
    void startWriting();

    /** Writes the group in one transaction and sets every report's outcome. */
    virtual void writeGroup (std::vector<PendingReport>& group) = 0;

private:
    void writeUntilClosed();

    std::mutex lock;
    std::condition_variable wake;
    std::deque<PendingReport> queue;
    std::size_t queuedBytes = 0;
    bool closing = false;
    std::thread writer;
};

/** "VX-" with the UTC date and ten random characters, e.g. "VX-20240501-7KQ2M9XD4T": printable,
    22 characters, no letters that read like digits. */
std::string makeReportReference();

/** The columns of a report row, in the table's order, after the id. */
inline constexpr const char* reportColumns
    = "reference, received_at, app_version, host, os, cpu, fingerprint, email, breadcrumbs, user_note, client_id, product_id, platform, after_crash";
} // namespace Vexoran::Backend
