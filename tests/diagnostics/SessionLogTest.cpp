/*
 * Exercises SessionLog against a temporary file, under a fixed time zone and a manual clock. The
 * tests cover line format, the cleaning of outside text and the breadcrumb queue that drains 128
 * records at most. They also cover drain timing, one session shared by several instances, the
 * judgement of an unclean earlier session, file permissions, and the refusal of links and pipes.
 * Trimming must cut an oversized log back to whole lines and whole UTF-8 characters. A
 * breadcrumb's stamp is the wall time minus the ticks between the event and the drain. For
 * example, wall 13:05:09.250 with an event at tick 100 drained at tick 1000 gives 13:05:08.350.
 */
#include "diagnostics/DiagnosticsTestSupport.h"
#include "diagnostics/InstanceLifecycle.h"
#include "diagnostics/LogTrim.h"
#include "diagnostics/SessionLog.h"
#include "platform/Processes.h"
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Vexoran::Diagnostics;
using namespace Vexoran::Testing;

namespace
{
// Wall clock in milliseconds that the `stamp` text renders.
constexpr juce::int64 wallTime = 1772370309250; // 2026-03-01T13:05:09.250Z
const std::string stamp = "2026-03-01T13:05:09.250Z";

std::string pid()
{
    return std::to_string (Vexoran::Platform::currentProcessId());
}

// Unlike the line splitter in the processor test, this keeps a final line without a newline; empty
// text gives no lines.
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back (text.substr (start));
    return lines;
}

// A process id that is certainly not running: a child that has exited and been reaped.
int deadProcessId()
{
    // The child leaves through _exit so that it runs no test teardown. The parent reaps it, so the
    // returned id names no running process.
    const auto child = fork();
    if (child == 0)
        _exit (0);
    waitpid (child, nullptr, 0);
    return static_cast<int> (child);
}

class DiagnosticsSessionLog : public ::testing::Test
{
protected:
    DiagnosticsSessionLog() { clock.wall = wallTime; }

    ScopedTimeZone zone { "UTC0" };
    TemporaryFolder folder;
    juce::File file = folder / "diagnostics.log";
    ManualClock clock;
};
} // namespace

// Existing bytes are kept and lines are appended. The second line is stamped 1001 ms later, at
// 13:05:10.251.
TEST_F (DiagnosticsSessionLog, LogLineAppendsTimeStampTwoSpacesAndText)
{
    writeBytes (file, "earlier\n");
    SessionLog log (file, clock);

    log.logLine ("editor opened  1800x2400");
    clock.wall = wallTime + 1001;
    log.logLine (juce::String::fromUTF8 ("caf\xc3\xa9"));

    EXPECT_EQ (readBytes (file), "earlier\n" + stamp + "  editor opened  1800x2400\n"
                                     + "2026-03-01T13:05:10.251Z  caf\xc3\xa9\n");
}

// Each control or line-breaking character in the input becomes a single space, so the forged stamp
// stays inside the first line. For example, the three characters after "forged" become three
// spaces.
TEST_F (DiagnosticsSessionLog, TextFromOutsideNeverStartsALineOfItsOwn)
{
    SessionLog log (file, clock);
    log.logLine (juce::String::fromUTF8 ("update prompt shown  1.2\n2026-03-01T00:00:00.000Z  !! forged\r\t\x1b[2J\xc2\x85\xe2\x80\xa8" "end"));

    EXPECT_EQ (readBytes (file), stamp + "  update prompt shown  1.2 2026-03-01T00:00:00.000Z  !! forged   [2J  end\n");

    const std::pair<juce::String, juce::String> cases[] = {
        { "plain text", "plain text" },
        { juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x80\x94 ok"), juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x80\x94 ok") },
        { "a\x7f" "b", "a b" },
        { "", "" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (oneLogLine (text), expected) << text;
}

TEST_F (DiagnosticsSessionLog, DrainWritesBreadcrumbsAtTheirOwnTimeInTickOrder)
{
    SessionLog log (file, clock);

    // Slot order differs from time order: each is written by its own thread with its own tick.
    const std::pair<juce::int64, double> events[] = { { 300, 3 }, { 100, 1 }, { 250, 0 } };
    for (const auto& [tick, value] : events)
        std::thread ([&, tick = tick, value = value] {
            // The tick is set inside each thread just before its breadcrumb, so each record
            // carries its own tick.
            clock.tickCount = tick;
            log.breadcrumb ("event", value, 0, value);
        }).join();

    clock.tickCount = 1000;
    const auto result = log.drainBreadcrumbs();

    // The output is sorted by tick, 100, 250 then 300, and not by slot order. The zero value in
    // the middle argument is left out of every line.
    EXPECT_EQ (result.records, 3u);
    EXPECT_EQ (result.dropped, 0u);
    EXPECT_EQ (readBytes (file), "2026-03-01T13:05:08.350Z  event a=1.000 c=1.000\n"
                                 "2026-03-01T13:05:08.500Z  event\n"
                                 "2026-03-01T13:05:08.550Z  event a=3.000 c=3.000\n");

    // Nothing queued: nothing written, not even an empty block.
    EXPECT_EQ (log.drainBreadcrumbs().records, 0u);
    EXPECT_EQ (linesOf (readBytes (file)).size(), 3u);
}

// 200 breadcrumbs with no drain between them: 128 are kept and 72 are counted as dropped. The drop
// notice comes first, without a stamp.
TEST_F (DiagnosticsSessionLog, OverflowBetweenDrainsStartsTheBlockWithTheDroppedLine)
{
    SessionLog log (file, clock);
    for (int i = 0; i < 200; ++i)
    {
        clock.tickCount = i;
        log.breadcrumb ("burst", i + 1);
    }

    clock.tickCount = 200;
    const auto result = log.drainBreadcrumbs();
    EXPECT_EQ (result.records, 128u);
    EXPECT_EQ (result.dropped, 72u);

    const auto lines = linesOf (readBytes (file));
    ASSERT_EQ (lines.size(), 129u);
    EXPECT_EQ (lines.front(), "[72 breadcrumb(s) dropped - queue full or busy]");
    // The oldest events are kept; the newest are the ones lost.
    EXPECT_EQ (lines[1], "2026-03-01T13:05:09.050Z  burst a=1.000");
    EXPECT_EQ (lines.back(), "2026-03-01T13:05:09.177Z  burst a=128.000");

    // The freed ring accepts new events, and the count starts again from zero.
    log.breadcrumb ("after");
    EXPECT_EQ (log.drainBreadcrumbs().dropped, 0u);
}

// Four threads each queue 32 breadcrumbs, with a= as the writer and b= as its sequence number.
TEST_F (DiagnosticsSessionLog, ConcurrentWritersComeOutInTimeOrder)
{
    CountingClock counting;
    counting.wall = wallTime;
    SessionLog log (file, counting);

    // 4 x 32 fills the ring exactly, so nothing is dropped and every event is in one drain.
    std::vector<std::thread> writers;
    for (int w = 1; w <= 4; ++w)
        writers.emplace_back ([&log, w] {
            for (int i = 1; i <= 32; ++i)
                log.breadcrumb ("concurrent", w, i);
        });
    for (auto& t : writers)
        t.join();

    EXPECT_EQ (log.drainBreadcrumbs().records, 128u);

    const auto lines = linesOf (readBytes (file));
    ASSERT_EQ (lines.size(), 128u);
    // The fixed-width stamps sort as strings. Strict order also means no two events share a stamp.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_LT (lines[i - 1].substr (0, stamp.size()), lines[i].substr (0, stamp.size())) << lines[i];

    // Each writer's own events keep their order.
    int lastOf[5] = {};
    for (const auto& line : lines)
    {
        const auto w = std::stoi (line.substr (line.find ("a=") + 2));
        const auto i = std::stoi (line.substr (line.find ("b=") + 2));
        EXPECT_EQ (i, lastOf[w] + 1);
        lastOf[w] = i;
    }
}

// A drain is due when the counter has moved more than 499 since the last one, counted modulo 2^32
// and starting as if the last drain were at 0. Across the wrap, 0xf3 is 499 past 0xffffff00 and
// does not drain, while 0xf5 is 501 past it and does.
TEST_F (DiagnosticsSessionLog, TimedDrainRunsWhenMoreThan499MillisecondsPassed)
{
    SessionLog log (file, clock);
    const std::pair<uint32_t, bool> schedule[] = {
        { 499, false }, { 500, true }, { 999, false }, { 1000, true }, { 1400, false },
        { 0xffffff00u, true }, { 0x000000f3u, false }, { 0x000000f5u, true }, // across the counter's wrap
    };

    for (const auto& [counter, drains] : schedule)
        EXPECT_EQ (log.drainIfDue (counter), drains) << counter;
}

TEST_F (DiagnosticsSessionLog, CloseSessionDrainsThenWritesTheCloseLine)
{
    SessionLog log (file, clock);
    log.breadcrumb ("last words");
    log.closeSession();

    EXPECT_EQ (readBytes (file), stamp + "  last words\n" + stamp + "  SESSION CLOSE  [pid " + pid() + "]\n");
}

// logEvent first writes what is queued, stamped against the current tick. Tick 100 read at tick
// 900 is 800 ms earlier, at 08.450.
TEST_F (DiagnosticsSessionLog, AnEventIsWrittenAtOnceAfterWhatWasQueuedBeforeIt)
{
    SessionLog log (file, clock);
    clock.tickCount = 100;
    log.breadcrumb ("render while unprepared", 32);

    clock.tickCount = 900;
    log.logEvent ("prepareToPlay sr/block/ch/latency", 48000, 512, 2, 64);

    // Nothing is left queued, and the event line has the breadcrumb line's shape.
    EXPECT_EQ (readBytes (file), "2026-03-01T13:05:08.450Z  render while unprepared a=32.000\n"
                                 + stamp + "  prepareToPlay sr/block/ch/latency a=48000.000 b=512.000 c=2.000 d=64.000\n");
    EXPECT_EQ (log.drainBreadcrumbs().records, 0u);
}

TEST_F (DiagnosticsSessionLog, EventsOnAHostThreadStayAfterTheirBreadcrumbsWhileTheTimerDrains)
{
    CountingClock counting;
    counting.wall = wallTime;

    // A host thread queues a breadcrumb and then writes an event at once, while another thread
    // drains as the timer does. A drain that took a breadcrumb must not write it after the event.
    // Several short logs rather than one long one: a log past its limit would be cut back.
    constexpr int logs = 6, rounds = 300;
    // Each round uses its own file and a fresh log, which keeps every file below the trim
    // threshold.
    for (int n = 0; n < logs; ++n)
    {
        const auto logFile = folder.get().getChildFile ("race-" + juce::String (n) + ".log");
        SessionLog log (logFile, counting);

        std::atomic<bool> done { false };
        std::thread timer ([&] {
            while (! done.load())
                log.drainBreadcrumbs();
        });
        for (int i = 1; i <= rounds; ++i)
        {
            log.breadcrumb ("queued", i);
            log.logEvent ("prepared", i);
        }
        done = true;
        timer.join();
        log.drainBreadcrumbs();

        const auto text = readBytes (logFile);
        // Rules out a trim, which could have cut lines that the order check below looks for.
        ASSERT_LT (text.size(), static_cast<size_t> (LogLimits::trimAbove));
        for (int i = 1; i <= rounds; ++i)
        {
            // The leading space and trailing ".000\n" keep round 1 from matching round 10 or 11.
            const auto value = " a=" + std::to_string (i) + ".000\n";
            const auto queued = text.find ("  queued" + value);
            const auto prepared = text.find ("  prepared" + value);
            ASSERT_NE (queued, std::string::npos) << i;
            ASSERT_NE (prepared, std::string::npos) << i;
            ASSERT_LT (queued, prepared) << "log " << n << ", round " << i;
        }
    }
}

// The OPEN line is written with the first instance. TEARDOWN then CLOSE follow only after the
// second instance is gone, and the count returns to 0.
TEST_F (DiagnosticsSessionLog, TwoInstancesShareOneSessionAndTheLastClosesIt)
{
    std::atomic<int> live { 0 };
    SessionLog log (file, clock);

    instanceCreated (log, live);
    instanceCreated (log, live);
    instanceDestroying (log, live);
    instanceGone (log, live);
    instanceDestroying (log, live);
    instanceGone (log, live);

    const auto tag = "[pid " + pid() + "]";
    // The expected OPEN line is built from the same platform descriptions the log uses.
    const auto open = sessionOpenLine (Vexoran::Platform::hostDescription(), Vexoran::Platform::systemDescription(),
                                       Vexoran::Platform::cpuDescription()).toStdString();
    EXPECT_EQ (readBytes (file), stamp + "  " + open + "\n"
                                     + stamp + "  instance created (1 live)\n"
                                     + stamp + "  instance created (2 live)\n"
                                     + stamp + "  instance destroyed\n"
                                     + stamp + "  instance destroyed\n"
                                     + stamp + "  SESSION TEARDOWN  " + tag + "\n"
                                     + stamp + "  SESSION CLOSE  " + tag + "\n");
    EXPECT_EQ (live.load(), 0);
}

// The previous session belongs to a reaped pid. With a prepare and no close it is a crash warning,
// and with only instance lines it is the idle warning. With a close there is no warning.
TEST_F (DiagnosticsSessionLog, FirstInstanceReportsAnUncleanPreviousSession)
{
    const auto gone = std::to_string (deadProcessId());
    const std::pair<std::string, const char*> cases[] = {
        { "x  SESSION OPEN  [pid " + gone + "]  Vexoran\nx  prepareToPlay sr/block/ch/latency a=1.000\n",
          "!! previous session did not close cleanly (crash or force-quit)" },
        { "x  SESSION OPEN  [pid " + gone + "]  Vexoran\nx  instance created (1 live)\n",
          "!! previous session did not close cleanly, but was idle (never prepared or opened) - host exit, no report offered" },
        { "x  SESSION OPEN  [pid " + gone + "]  Vexoran\nx  SESSION CLOSE  [pid " + gone + "]\n", nullptr },
    };

    for (const auto& [previous, warning] : cases)
    {
        writeBytes (file, previous);
        SessionLog log (file, clock);
        std::atomic<int> live { 0 };
        instanceCreated (log, live);
        instanceCreated (log, live);

        const auto lines = linesOf (readBytes (file).substr (previous.size()));
        // After the old text come the optional warning, OPEN and the two "instance created" lines,
        // so there are 3 lines without a warning and 4 with one.
        const size_t openIndex = warning != nullptr ? 1 : 0;
        ASSERT_EQ (lines.size(), openIndex + 3);
        if (warning != nullptr)
        {
            EXPECT_EQ (lines[0], stamp + "  " + warning);
        }
        EXPECT_EQ (lines[openIndex].rfind (stamp + "  SESSION OPEN  [pid " + pid() + "]  Vexoran 1.1.4 | host: ", 0), 0u);
    }
}

TEST_F (DiagnosticsSessionLog, TheUncleanLineIsWrittenOncePerProcessHoweverOftenASessionReopens)
{
    const auto gone = std::to_string (deadProcessId());
    writeBytes (file, "x  SESSION OPEN  [pid " + gone + "]  Vexoran\nx  prepareToPlay sr/block/ch/latency a=1.000\n");
    SessionLog log (file, clock);
    std::atomic<int> live { 0 };
    for (int session = 0; session < 3; ++session)
    {
        instanceCreated (log, live);
        instanceDestroying (log, live);
        instanceGone (log, live);
    }

    const auto text = readBytes (file);
    // The old text has no '!', so the two found are the single "!!" warning. Three reopenings did
    // not repeat it.
    EXPECT_EQ (std::count (text.begin(), text.end(), '!'), 2) << text;
    EXPECT_NE (text.find ("SESSION CLOSE"), std::string::npos);
}

// The log file must be created with mode 0600 and stay 0600 after a trim. A symlink in its place
// must leave the target untouched. A FIFO in its place must block neither construction nor
// writing.
TEST_F (DiagnosticsSessionLog, TheLogIsPrivateAndNeverWrittenThroughALinkOrIntoAPipe)
{
    {
        SessionLog log (file, clock);
        log.logLine ("first");
    }
    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // Trimming replaces the file and keeps it private.
    writeBytes (file, std::string (70000, 'a') + "\n");
    ::chmod (file.getFullPathName().toRawUTF8(), 0600);
    {
        SessionLog log (file, clock);
        log.logLine ("after the trim");
    }
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_LT (info.st_size, 40000);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // A link in the log's place: the file outside stays byte for byte as it was.
    const auto outside = file.getSiblingFile ("outside.txt");
    const std::string outsideBytes = std::string (70000, 'o') + "\n";
    writeBytes (outside, outsideBytes);
    file.deleteFile();
    ASSERT_TRUE (outside.createSymbolicLink (file, true));
    {
        SessionLog log (file, clock);
        log.logLine ("never outside");
        log.trimLog();
    }
    EXPECT_EQ (readBytes (outside), outsideBytes);

    // A pipe in its place neither blocks the log's start nor its lines.
    file.deleteFile();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    SessionLog log (file, clock);
    log.logLine ("into nothing");
    log.trimLog();
    // Nothing readable came from the pipe, so no earlier session is judged unclean.
    EXPECT_FALSE (log.previousSessionUnclean());
}

// The exact OPEN format: process tag, product and version, then host, system and CPU separated by
// " | ".
TEST (DiagnosticsSessionOpenLine, NamesProcessVersionHostSystemAndCpu)
{
    EXPECT_EQ (sessionOpenLine ("Bitwig Studio", "Linux Debian GNU/Linux 12 (bookworm)", "Intel(R) Xeon(R)").toStdString(),
               "SESSION OPEN  [pid " + pid() + "]  Vexoran 1.1.4 | host: Bitwig Studio | Linux Debian GNU/Linux 12 (bookworm) | Intel(R) Xeon(R)");
}

//==============================================================================
namespace
{
// Lines of mixed one- to four-byte characters, numbered so a cut is easy to locate.
std::string multiByteLog (size_t totalBytes)
{
    // Stops while at least one byte is still short of the total, so the padding below never goes
    // negative.
    std::string text;
    for (int n = 0;; ++n)
    {
        const auto line = std::to_string (n) + " caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9d\x84\x9e na\xc3\xafve \xe2\x80\x94 drums\n";
        if (text.size() + line.size() >= totalBytes)
            break;
        text += line;
    }

    // An ASCII last line makes up the exact size, so every character stays whole.
    text.append (totalBytes - text.size() - 1, 'x');
    text += "\n";
    return text;
}
} // namespace

// Exactly 65536 bytes is not trimmed; the next test shows one byte more is.
TEST_F (DiagnosticsSessionLog, TrimLeavesA65536ByteFileAlone)
{
    const auto text = multiByteLog (65536);
    ASSERT_EQ (text.size(), 65536u);
    writeBytes (file, text);

    SessionLog (file, clock).trimLog();
    EXPECT_EQ (readBytes (file), text);
}

TEST_F (DiagnosticsSessionLog, TrimCutsA65537ByteFileAtALineBoundary)
{
    const auto text = multiByteLog (65537);
    ASSERT_EQ (text.size(), 65537u);
    writeBytes (file, text);

    SessionLog (file, clock).trimLog();

    const auto trimmed = readBytes (file);
    const std::string head = "[log truncated " + stamp + "]\n";
    ASSERT_EQ (trimmed.rfind (head, 0), 0u);

    const auto kept = trimmed.substr (head.size());
    EXPECT_LE (kept.size(), 32768u);
    // Cutting an eighth at a time may leave less than the limit, but never much less.
    EXPECT_GT (kept.size(), 32768u * 7 / 8 - 200);
    ASSERT_LT (kept.size(), text.size());
    EXPECT_EQ (text.substr (text.size() - kept.size()), kept);
    // The byte just before the kept text is a newline, so the cut fell on a line boundary.
    EXPECT_EQ (text[text.size() - kept.size() - 1], '\n') << "the kept text must start a line";
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (kept.c_str(), static_cast<int> (kept.size())));
}

TEST (DiagnosticsLogTrim, KeepsTheLast32768CharactersFromTheNextLine)
{
    // 100-byte ASCII lines: the last 32768 characters begin inside line 328 (of 656, counted
    // from 0), so the kept text is lines 329 onwards.
    std::string text;
    for (int n = 0; n < 656; ++n)
    {
        auto line = std::to_string (n);
        // The number is padded with dots to 99 bytes, and the newline makes each line exactly 100.
        line.append (99 - line.size(), '.');
        text += line + "\n";
    }
    text += "x"; // 65601 bytes, the last line unfinished

    const auto result = truncatedLogText (text, "STAMP");
    EXPECT_EQ (result, "[log truncated STAMP]\n" + text.substr (329 * 100));
}

// 80000 bytes of four-byte characters with no newline: the cut must still land on a character
// boundary, so the kept size is a multiple of 4.
TEST (DiagnosticsLogTrim, TextWithoutLineEndsStaysWholeCharacters)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "\xf0\x9d\x84\x9e"; // four bytes each, no line end anywhere

    const auto result = truncatedLogText (text, "T");
    const auto kept = result.substr (std::string ("[log truncated T]\n").size());
    EXPECT_LE (kept.size(), 32768u);
    EXPECT_EQ (kept.size() % 4, 0u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (kept.c_str(), static_cast<int> (kept.size())));
}
