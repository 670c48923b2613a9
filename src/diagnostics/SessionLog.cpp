#include "diagnostics/SessionLog.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/FileContent.h"
#include "diagnostics/LogTrim.h"
#include "diagnostics/SupportFolder.h"
#include "diagnostics/TimeStamp.h"
#include "platform/FileAppend.h"
#include "platform/Processes.h"

#include <algorithm>
#include <mutex>

#include <sys/stat.h>

namespace Vexoran::Diagnostics
{
namespace
{
constexpr auto judgedTail = static_cast<size_t> (2 * LogLimits::trimAbove);

/** The size of a plain file in that place (never through a link); -1 for anything else. */
juce::int64 regularFileSize (const juce::File& file)
{
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return -1;
    return static_cast<juce::int64> (info.st_size);
}

// Whether this process writes the shared log: decided once, by the first of
// keepProcessOutOfSharedLog() and the creation of the process-wide log.
enum SharedLogUse : int
{
    sharedLogUndecided,
    sharedLogOn,
    sharedLogOff
};

std::atomic<int> sharedLogUse { sharedLogUndecided };
} // namespace

SessionLog::SessionLog (const juce::File& file, const Clock& clockToUse)
    : logFile (file),
      enabled (file != juce::File()),
      clock (clockToUse)
{
    // Before this process writes anything: the file's last session is someone else's. Only
    // the newest part is read: the log is cut back long before it reaches this size, and a file
    // that grew without bound (or is no plain file) must not cost the host its start.
    if (enabled)
        previous = judgePreviousSession (readFileTail (logFile, judgedTail), Platform::isProcessAlive);
}

SessionLog& SessionLog::getInstance()
{
    // Never destroyed: a host's audio thread or an orphaned worker may still record while
    // the process runs its static destructors.
    static auto* const instance = []
    {
        auto use = static_cast<int> (sharedLogUndecided);
        sharedLogUse.compare_exchange_strong (use, sharedLogOn);
        return new SessionLog (use == sharedLogOff ? juce::File() : resolveSupportFile (Texts::logFileName));
    }();
    return *instance;
}

void SessionLog::append (const char* bytes, size_t numBytes)
{
    if (! enabled || numBytes == 0)
        return;

    const std::lock_guard<Platform::RecursiveMutex> lock (fileLock);
    Platform::appendToFile (logFile, bytes, numBytes);
}

juce::String oneLogLine (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (! breaksALine (*p))
            continue;

        // Rebuild only the rare line that needs it; the common line is returned as it is.
        juce::String cleaned;
        cleaned.preallocateBytes (text.getNumBytesAsUTF8());
        cleaned.appendCharPointer (text.getCharPointer(), p);
        for (; ! p.isEmpty(); ++p)
            cleaned += breaksALine (*p) ? juce::juce_wchar (' ') : *p;
        return cleaned;
    }
    return text;
}

void SessionLog::logLine (const juce::String& text)
{
    const auto line = formatTimeStamp (clock.wallMillis()) + "  " + oneLogLine (text) + "\n";
    append (line.toRawUTF8(), line.getNumBytesAsUTF8());
    trimLog();
}

void SessionLog::breadcrumb (const char* text, double a, double b, double c, double d) noexcept
{
    BreadcrumbRecord record;
    record.timestamp = static_cast<uint64_t> (clock.ticks());
    record.text = text;
    record.a = a;
    record.b = b;
    record.c = c;
    record.d = d;
    ring.push (record);
}

SessionLog::DrainResult SessionLog::drainBreadcrumbs()
{
    // One drain at a time from taking to writing: a drain that took older records must not
    // write them after a later one (see logEvent). The audio thread never takes this lock.
    const std::lock_guard<Platform::RecursiveMutex> lock (fileLock);

    // Copy first, format later: the slots are free again before any string or file work.
    BreadcrumbRing::Records records;
    const auto count = ring.takeReady (records);
    const auto dropped = ring.takeDropped();

    if (count == 0 && dropped == 0)
        return {};

    std::sort (records.begin(), records.begin() + static_cast<std::ptrdiff_t> (count),
               [] (const BreadcrumbRecord& x, const BreadcrumbRecord& y) { return x.timestamp < y.timestamp; });

    const auto nowTicks = clock.ticks();
    const auto ticksPerMillisecond = static_cast<double> (clock.ticksPerSecond()) / 1000.0;
    const auto nowMillis = clock.wallMillis();

    juce::String block;
    if (dropped != 0)
        block << formatDroppedLine (dropped);

    for (size_t i = 0; i < count; ++i)
    {
        const auto& record = records[i];
        if (record.text == nullptr)
            continue;

        const auto age = ticksPerMillisecond > 0.0
                           ? static_cast<juce::int64> (static_cast<double> (nowTicks - static_cast<juce::int64> (record.timestamp)) / ticksPerMillisecond)
                           : juce::int64 { 0 };
        block << formatBreadcrumbLine (formatTimeStamp (nowMillis - age), record);
    }

    append (block.toRawUTF8(), block.getNumBytesAsUTF8());
    trimLog();
    return { count, dropped };
}

void SessionLog::logEvent (const char* text, double a, double b, double c, double d)
{
    BreadcrumbRecord record;
    record.text = text;
    record.a = a;
    record.b = b;
    record.c = c;
    record.d = d;

    // Under the lock throughout: the events still queued happened earlier, so they go first,
    // and no drain on another thread can put them after this line.
    const std::lock_guard<Platform::RecursiveMutex> lock (fileLock);
    drainBreadcrumbs();

    const auto line = formatBreadcrumbLine (formatTimeStamp (clock.wallMillis()), record);
    append (line.toRawUTF8(), line.getNumBytesAsUTF8());
    trimLog();
}

bool SessionLog::drainIfDue (uint32_t millisecondCounter)
{
    // Unsigned difference: the 32-bit counter wraps after about 49 days.
    if (millisecondCounter - lastTimedDrainMs.load (std::memory_order_relaxed) <= 499u)
        return false;

    lastTimedDrainMs.store (millisecondCounter, std::memory_order_relaxed);
    drainBreadcrumbs();
    return true;
}

void SessionLog::closeSession()
{
    if (! enabled)
        return;

    drainBreadcrumbs();
    logLine (juce::String (Texts::sessionClose) + "  " + pidTag());
}

void SessionLog::trimLog()
{
    if (! enabled)
        return;

    const std::lock_guard<Platform::RecursiveMutex> lock (fileLock);

    const auto size = regularFileSize (logFile);
    if (size <= LogLimits::trimAbove || size < failedTrimSize + LogLimits::trimAbove)
        return;

    // The trim keeps far less than the tail it reads. When it cannot replace the file (a
    // read-only folder), it is tried again only once the file has grown by another limit,
    // rather than on every line.
    const auto tail = readFileTail (logFile, static_cast<size_t> (2 * LogLimits::trimAbove));
    if (replaceFileContent (logFile, truncatedLogText (tail, formatTimeStamp (clock.wallMillis()))))
        failedTrimSize = 0;
    else
        failedTrimSize = size;
}

juce::String pidTag()
{
    return juce::String (Texts::pidTagStart) + juce::String (Platform::currentProcessId()) + "]";
}

bool keepProcessOutOfSharedLog()
{
    auto use = static_cast<int> (sharedLogUndecided);
    return sharedLogUse.compare_exchange_strong (use, sharedLogOff) || use == sharedLogOff;
}

void logLine (const juce::String& text) { SessionLog::getInstance().logLine (text); }
void breadcrumb (const char* text, double a, double b, double c, double d) noexcept { SessionLog::getInstance().breadcrumb (text, a, b, c, d); }
void drainBreadcrumbs() { SessionLog::getInstance().drainBreadcrumbs(); }
void logEvent (const char* text, double a, double b, double c, double d) { SessionLog::getInstance().logEvent (text, a, b, c, d); }
void closeSession() { SessionLog::getInstance().closeSession(); }
void trimLog() { SessionLog::getInstance().trimLog(); }
} // namespace Vexoran::Diagnostics
