#pragma once

#include "diagnostics/Breadcrumbs.h"
#include "diagnostics/Clock.h"
#include "diagnostics/PreviousSession.h"
#include "platform/RecursiveMutex.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace Vexoran::Diagnostics
{
/** The activity log shared by every instance in every host process of this user.

    Lines go to the file at once, under a lock. Breadcrumbs wait in a lock-free ring
    until the message thread drains them. Every write opens the file for appending and
    closes it again, so other processes can append to the same file.

    One process-wide log exists (getInstance()); tests make their own on a file of theirs.
*/
class SessionLog
{
public:
    /** A log on this file; logging is off when the file is juce::File(). An existing log
        is read once here to judge how its last session ended.
    */
    explicit SessionLog (const juce::File& logFile, const Clock& clock = Clock::system());

    /** The process-wide log in the support folder, made by the first caller on any thread. */
    static SessionLog& getInstance();

    /** Appends "<time stamp>  <text>\n" now, with every line break and control character of the
        text replaced (see oneLogLine). Any thread that may block. */
    void logLine (const juce::String& text);

    /** Queues an event without locking, allocating or touching the file; the audio thread
        may call it. `text` must be a literal: only the pointer is kept. A full or busy slot
        loses the event, and the next drain reports the loss.
    */
    void breadcrumb (const char* text, double a = 0.0, double b = 0.0, double c = 0.0, double d = 0.0) noexcept;

    struct DrainResult
    {
        size_t records = 0;
        uint64_t dropped = 0;
    };

    /** Writes every queued breadcrumb to the file, oldest event first. Mostly the message
        thread; any thread that may block (drains are serialised, one taker at a time). */
    DrainResult drainBreadcrumbs();

    /** Writes an event in the breadcrumb line's shape at once, after every event still queued:
        for an event that must be on record before the thread goes on, whatever happens next (a
        prepare, which a crash right after must not lose). `text` must be a literal, as for
        breadcrumb(). Any thread that may block, never the audio thread.
    */
    void logEvent (const char* text, double a = 0.0, double b = 0.0, double c = 0.0, double d = 0.0);

    /** Drains when more than 499 ms of the 32-bit millisecond counter have passed since the
        last timed drain; true when it drained.
    */
    bool drainIfDue (uint32_t millisecondCounter);

    /** Drains and writes "SESSION CLOSE  [pid N]". */
    void closeSession();

    /** Cuts the file back once it grows past its limit (see truncatedLogText). */
    void trimLog();

    const juce::File& getFile() const noexcept { return logFile; }
    bool isEnabled() const noexcept { return enabled; }
    bool previousSessionUnclean() const noexcept { return previous.unclean; }
    bool previousSessionIdle() const noexcept { return previous.idle; }

    /** True for the first caller only: the judgement of the previous session is written to
        the log once per process, however often its instances come and go. */
    bool claimPreviousSessionReport() noexcept { return ! previousReported.exchange (true); }

    SessionLog (const SessionLog&) = delete;
    SessionLog& operator= (const SessionLog&) = delete;

private:
    void append (const char* bytes, size_t numBytes);

    const juce::File logFile;
    const bool enabled;
    const Clock& clock;

    // Recursive: logLine and drainBreadcrumbs hold it while trimLog takes it again. A drain
    // holds it from taking the records to writing them, so two drains (the timer's and a
    // prepare's on a host thread) cannot write their blocks out of order.
    Platform::RecursiveMutex fileLock;
    BreadcrumbRing ring;
    PreviousSession previous;
    std::atomic<uint32_t> lastTimedDrainMs { 0 };
    std::atomic<bool> previousReported { false };
    juce::int64 failedTrimSize = 0; // under fileLock
};

/** The text as one line of the log: line breaks, tabs and every other control character
    (C0, DEL, C1, and the Unicode line and paragraph separators) become a space, so text from
    outside (a server's answer, a file name) can never start a line of its own. */
juce::String oneLogLine (const juce::String& text);

/** What oneLogLine replaces: C0, DEL, C1 and the Unicode line and paragraph separators. */
constexpr bool breaksALine (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

/** "[pid N]" for this process. */
juce::String pidTag();

/** For the command-line tools, whose runs are not plug-in sessions. Called first thing in
    main, before any processor, preset library or log line exists, it leaves the process-wide
    log off for the whole process: the run judges no previous session and writes no session
    line, event or breadcrumb into the log that the plug-in judges at its next start. Returns
    false when the process-wide log already exists; it then stays as it is.
*/
bool keepProcessOutOfSharedLog();

// The process-wide log's operations, for the rest of the product.
void logLine (const juce::String& text);
void breadcrumb (const char* text, double a = 0.0, double b = 0.0, double c = 0.0, double d = 0.0) noexcept;
void drainBreadcrumbs();
void logEvent (const char* text, double a = 0.0, double b = 0.0, double c = 0.0, double d = 0.0);
void closeSession();
void trimLog();
} // namespace Vexoran::Diagnostics
