#include "ReportStore.h"

#include <chrono>
#include <cstdint>
#include <ctime>

#include <sys/random.h>

namespace Vexoran::Backend
{
namespace
{
std::uint64_t randomBits()
{
    std::uint64_t bits = 0;
    // Should the kernel's source fail, the clock still differs from attempt to attempt, and the
    // table's UNIQUE constraint turns a repeat into another attempt.
    if (getrandom (&bits, sizeof (bits), 0) != static_cast<ssize_t> (sizeof (bits)))
        bits = static_cast<std::uint64_t> (std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ull;
    return bits;
}

std::size_t textBytes (const CrashReport& report)
{
    std::size_t bytes = 0;
    for (const auto& text : report.texts)
        bytes += text ? text->size() : 0;
    return bytes;
}

StoreOutcome refusal (int status, std::string error)
{
    StoreOutcome outcome;
    outcome.status = status;
    outcome.error = std::move (error);
    return outcome;
}
} // namespace

QueuedReportStore::~QueuedReportStore()
{
    // The derived store closes first, while it can still write; this only catches a store that
    // was never started.
    if (writer.joinable())
        writer.join();
}

void QueuedReportStore::startWriting()
{
    writer = std::thread ([this] { writeUntilClosed(); });
}

void QueuedReportStore::add (CrashReport report, std::string receivedAt, Completion done)
{
    {
        const auto bytes = textBytes (report);
        const std::lock_guard<std::mutex> guard (lock);

        if (! closing && queue.size() < maxQueuedReports && bytes <= maxQueuedBytes - std::min (queuedBytes, maxQueuedBytes))
        {
            queuedBytes += bytes;
            queue.push_back ({ std::move (report), std::move (receivedAt), std::move (done), {}, bytes });
            wake.notify_one();
            return;
        }
    }

    done (refusal (503, "the report store is busy"));
}

void QueuedReportStore::close()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        closing = true;
        wake.notify_one();
    }

    if (writer.joinable())
        writer.join();
}

void QueuedReportStore::writeUntilClosed()
{
    for (;;)
    {
        std::vector<PendingReport> group;
        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this] { return closing || ! queue.empty(); });

            if (queue.empty())
                return;

            while (! queue.empty() && group.size() < maxGroupSize)
            {
                queuedBytes -= queue.front().bytes;
                group.push_back (std::move (queue.front()));
                queue.pop_front();
            }
        }

        writeGroup (group);

        for (auto& pending : group)
            pending.done (std::move (pending.outcome));
    }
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
