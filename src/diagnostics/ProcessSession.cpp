/*
 * Counts a host process's live instances across separate copies of this code through marker files
 * in a shared folder, so that a session opens and closes once per process. join, leave and
 * closeIfEmpty all go through step, which takes the folder's lock, reads this process's marker,
 * writes the changed count and runs the caller's work before the lock goes with the handle. A
 * marker only counts when its start time matches this process's; claimMarker uses the same test
 * for one-off claims, and the sweep deletes markers of processes that ended or whose id now
 * belongs to a newer process. Each entry point answers at once, with -1 or true, when the folder
 * is empty.
 */
#include "diagnostics/ProcessSession.h"

#include "diagnostics/FileContent.h"
#include "diagnostics/SessionLog.h"
#include "platform/Processes.h"
#include "platform/SafeFiles.h"

#include <unistd.h>

namespace Vexoran::Diagnostics
{
namespace
{
constexpr const char* markerPrefix = "session-";
constexpr const char* judgedPrefix = "judged-";   // the process has written its judgement
constexpr const char* offeredPrefix = "offered-"; // the process has offered a crash report
// Caps how much of one marker is read; a marker's text is a single short line.
constexpr size_t maxMarkerBytes = 256;
constexpr size_t maxMarkers = 4096;
// Each step holds the lock for a few file operations; a copy stuck longer than this is
// waited out no further, and that step counts alone.
constexpr int lockPatienceMs = 2000;

// An empty string when the read fails, which liveInMarker then counts as 0.
juce::String readMarker (const Platform::FolderHandle& folder, const std::string& name)
{
    juce::MemoryBlock bytes;
    if (! Platform::readSmallFile (folder, name, maxMarkerBytes, bytes))
        return {};
    return bytes.toString();
}

long long startInMarker (const juce::String& text)
{
    // For "start=1700 live=2\n" this yields 1700; text without "start=" yields 0, which the sweep
    // treats as matching any live process.
    return text.fromFirstOccurrenceOf ("start=", false, false).upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
}
} // namespace

ProcessSession::ProcessSession (const juce::File& folderToUse, int processId, long long processStart, std::function<bool (int)> isAlive,
                                std::function<long long (int)> startOf)
    : folder (folderToUse), pid (processId), startTime (processStart), isProcessAlive (std::move (isAlive)), startTimeOf (std::move (startOf))
{
}

ProcessSession& ProcessSession::getInstance()
{
    // Never destroyed, like the log it belongs to.
    static auto* const instance = []
    {
        const auto& logFile = SessionLog::getInstance().getFile();
        const auto pid = Platform::currentProcessId();
        const auto folder =
            logFile == juce::File() ? juce::File() : Platform::resolvedFolder (logFile.getParentDirectory()).getChildFile ("sessions");
        return new ProcessSession (folder, pid, Platform::processStartTime (pid), Platform::isProcessAlive, Platform::processStartTime);
    }();
    return *instance;
}

juce::String ProcessSession::markerName() const { return markerPrefix + juce::String (pid); }

juce::String ProcessSession::markerText (long long start, int live)
{
    return "start=" + juce::String (start) + " live=" + juce::String (live) + "\n";
}

int ProcessSession::liveInMarker (const juce::String& text, long long start)
{
    // A marker from an earlier process with the same id carries another start time, so it reads as
    // no live instances.
    if (! text.startsWith ("start=") || startInMarker (text) != start)
        return 0;
    // Clamps a negative count to 0.
    return juce::jmax (0, text.fromFirstOccurrenceOf (" live=", false, false).getIntValue());
}

bool ProcessSession::claimJudgement()
{
    return claimMarker (judgedPrefix);
}

bool ProcessSession::claimCrashOffer()
{
    // Without the markers, or when the lock cannot be had, each copy's own claim decides.
    auto claimed = true;
    // A change of 0 takes the lock without rewriting the session marker; when step returns -1
    // before running the work, claimed stays true.
    step (0, [this, &claimed] (int) { claimed = claimMarker (offeredPrefix); }, false);
    return claimed;
}

void ProcessSession::forgetCrashOfferForTesting()
{
    if (isEnabled())
        folder.getChildFile (offeredPrefix + juce::String (pid)).deleteFile();
}

bool ProcessSession::claimMarker (const char* prefix)
{
    if (! isEnabled())
        return true;

    const auto name = prefix + juce::String (pid);
    const auto handle = Platform::openFolder (folder, Platform::FolderCreation::openOnly);
    // No lock is taken here, so claimJudgement depends on its caller already being inside a step.
    if (liveInMarker (readMarker (handle, name.toStdString()), startTime) > 0)
        return false;
    replaceFileContent (folder.getChildFile (name), markerText (startTime, 1).toStdString());
    return true;
}

int ProcessSession::join (const Step& work) { return step (+1, work, false); }
int ProcessSession::leave (const Step& work) { return step (-1, work, false); }
int ProcessSession::closeIfEmpty (const Step& work) { return step (0, work, true); }

int ProcessSession::step (int change, const Step& work, bool removeWhenEmpty)
{
    if (! isEnabled())
        return -1;

    const auto handle = Platform::openFolder (folder, Platform::FolderCreation::createMissing);
    if (Platform::lockFolder (handle, lockPatienceMs) != Platform::LockResult::locked)
        return -1;

    const auto name = markerName().toStdString();
    const auto before = liveInMarker (readMarker (handle, name), startTime);
    // A leave at a count of 0 stays at 0 rather than going to -1.
    const auto after = juce::jmax (0, before + change);

    // Only the process's first join sweeps, so stale markers are cleared when a session opens.
    if (change > 0 && before == 0)
        sweepMarkersOfEndedProcesses();

    // A change of 0 leaves the file alone; a failed write returns -1 without running the work.
    if (change != 0 && ! replaceFileContent (folder.getChildFile (markerName()), markerText (startTime, after).toStdString()))
        return -1;

    // join and leave always run the work; closeIfEmpty runs it only when nothing is live.
    if (work != nullptr && (! removeWhenEmpty || after == 0))
        work (after);

    // Removed while the lock is still held, so no other copy sees a marker of 0 between the work
    // and its removal.
    if (removeWhenEmpty && after == 0)
        ::unlinkat (handle.get(), name.c_str(), 0);

    return after; // the lock ends as the handle closes
}

void ProcessSession::sweepMarkersOfEndedProcesses() const
{
    const auto handle = Platform::openFolder (folder, Platform::FolderCreation::openOnly);
    std::vector<std::string> names;
    Platform::listFolder (handle, maxMarkers, names);

    for (const auto& name : names)
    {
        const char* prefix = nullptr;
        // Names are matched by prefix only; anything else in the folder is skipped.
        for (const auto* candidate : { markerPrefix, judgedPrefix, offeredPrefix })
            if (name.rfind (candidate, 0) == 0)
                prefix = candidate;
        if (prefix == nullptr || Platform::getEntryType (handle, name) != Platform::EntryType::regularFile)
            continue;

        // A suffix that is not a number gives 0 and is skipped below, as is this process's own id.
        const auto other = juce::String (name.substr (std::char_traits<char>::length (prefix))).getIntValue();
        if (other < 1 || other == pid)
            continue;

        // A live process with that id is someone else's session only when it started when
        // the marker says; an id handed on to a new process leaves the marker stale.
        const auto start = startInMarker (readMarker (handle, name));
        // A marker written without a start time is kept for as long as its id is alive.
        if (isProcessAlive (other) && (start == 0 || startTimeOf (other) == start))
            continue;

        ::unlinkat (handle.get(), name.c_str(), 0);
    }
}
} // namespace Vexoran::Diagnostics
