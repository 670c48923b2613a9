// One session per host process, whatever copies of the code the host loaded: each copy here is
// a log object, a live count and a ProcessSession of its own on the same files, as two plug-in
// binaries in one process would have.

#include "diagnostics/DiagnosticsTestSupport.h"
#include "diagnostics/InstanceLifecycle.h"
#include "diagnostics/PreviousSession.h"
#include "diagnostics/SessionLog.h"
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace Vexoran::Diagnostics;
using namespace Vexoran::Testing;

namespace
{
constexpr long long ourStart = 5000;

size_t occurrences (const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + 1))
        ++count;
    return count;
}

class ProcessSessions : public ::testing::Test
{
protected:
    struct Copy
    {
        Copy (const juce::File& logFile, const juce::File& markers, int pid, const std::map<int, long long>& running, const Clock& clock)
            : log (logFile, clock),
              session (
                  markers, pid, ourStart, [&running] (int other) { return running.count (other) != 0; },
                  [&running] (int other) { return running.count (other) != 0 ? running.at (other) : 0LL; })
        {
        }

        void create() { instanceCreated (log, live, &session); }
        void destroy()
        {
            instanceDestroying (log, live, &session);
            instanceGone (log, live, &session);
        }

        SessionLog log;
        std::atomic<int> live { 0 };
        ProcessSession session;
    };

    std::unique_ptr<Copy> copy() { return std::make_unique<Copy> (file, markers, pid, running, clock); }
    std::string text() const { return file.loadFileAsString().toStdString(); }
    juce::File marker (int id) const { return markers.getChildFile ("session-" + juce::String (id)); }

    TemporaryFolder folder;
    juce::File file = folder / "diagnostics.log";
    juce::File markers = folder / "sessions";
    const int pid = Vexoran::Platform::currentProcessId();
    std::map<int, long long> running { { Vexoran::Platform::currentProcessId(), ourStart } };
    ManualClock clock;
};
} // namespace

TEST_F (ProcessSessions, TwoCopiesOfTheCodeWriteOneSessionAndTheLastInstanceClosesIt)
{
    const auto tag = "[pid " + std::to_string (pid) + "]";
    auto vst3 = copy();
    auto lv2 = copy();

    vst3->create();
    lv2->create();
    lv2->create();
    vst3->destroy();
    lv2->destroy();
    EXPECT_EQ (occurrences (text(), "SESSION TEARDOWN"), 0u) << text();
    lv2->destroy();

    const auto log = text();
    EXPECT_EQ (occurrences (log, "SESSION OPEN  " + tag), 1u) << log;
    EXPECT_EQ (occurrences (log, "SESSION TEARDOWN  " + tag), 1u) << log;
    EXPECT_EQ (occurrences (log, "SESSION CLOSE  " + tag), 1u) << log;
    for (const auto* line : { "instance created (1 live)", "instance created (2 live)", "instance created (3 live)" })
        EXPECT_EQ (occurrences (log, line), 1u) << line << "\n" << log;
    EXPECT_GT (log.find ("SESSION CLOSE"), log.find ("SESSION TEARDOWN"));
    EXPECT_FALSE (marker (pid).exists()) << "a closed session leaves no marker";

    // Later, a new session in the same process opens again.
    vst3->create();
    EXPECT_EQ (occurrences (text(), "SESSION OPEN  " + tag), 2u);
    EXPECT_EQ (occurrences (text(), "instance created (1 live)"), 2u);
}

TEST_F (ProcessSessions, ACopyThatIsStillOpenKeepsTheSessionOpenForTheNextStartsJudgement)
{
    // The first copy's last instance goes while the second copy's lives on; then the process
    // dies. Before, the first copy closed "its" session and the crash passed for clean.
    auto vst3 = copy();
    auto lv2 = copy();
    vst3->create();
    lv2->create();
    vst3->destroy();
    EXPECT_EQ (occurrences (text(), "SESSION CLOSE"), 0u) << text();
    EXPECT_TRUE (marker (pid).existsAsFile());

    const auto judged = judgePreviousSession (text(), [] (int) { return false; });
    EXPECT_TRUE (judged.unclean);
}

TEST_F (ProcessSessions, AMarkerLeftByAnEarlierProcessWithTheSameIdCountsAsEmpty)
{
    ASSERT_TRUE (markers.createDirectory());
    ASSERT_TRUE (marker (pid).replaceWithText (ProcessSession::markerText (ourStart - 1, 3)));

    auto only = copy();
    only->create();
    EXPECT_EQ (occurrences (text(), "SESSION OPEN"), 1u) << text();
    EXPECT_EQ (occurrences (text(), "instance created (1 live)"), 1u) << text();
    EXPECT_EQ (marker (pid).loadFileAsString(), ProcessSession::markerText (ourStart, 1));
}

TEST_F (ProcessSessions, OpeningASessionSweepsTheMarkersOfProcessesThatAreGone)
{
    ASSERT_TRUE (markers.createDirectory());
    const int gone = 999001, alive = 999002, reused = 999003;
    running[alive] = 111;
    running[reused] = 222;
    for (const auto& [id, start] : { std::pair { gone, 100LL }, { alive, 111LL }, { reused, 100LL } })
        ASSERT_TRUE (marker (id).replaceWithText (ProcessSession::markerText (start, 1)));
    ASSERT_TRUE (markers.getChildFile ("notes.txt").replaceWithText ("kept"));

    auto only = copy();
    only->create();
    EXPECT_FALSE (marker (gone).exists());
    EXPECT_TRUE (marker (alive).existsAsFile()) << "another live process's session";
    EXPECT_FALSE (marker (reused).exists()) << "its id now names a process that started later";
    EXPECT_TRUE (markers.getChildFile ("notes.txt").existsAsFile());
}

TEST_F (ProcessSessions, MarkersReadOnlyTheirOwnProcessesCount)
{
    const struct
    {
        const char* text;
        long long start;
        int live;
    } cases[] = {
        { "start=5000 live=2\n", 5000, 2 },
        { "start=5000 live=2\n", 5001, 0 },
        { "start=5000 live=-4\n", 5000, 0 },
        { "live=2 start=5000\n", 5000, 0 },
        { "", 5000, 0 },
        { "start=50000 live=1", 5000, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ProcessSession::liveInMarker (c.text, c.start), c.live) << c.text << " / " << c.start;
}

TEST_F (ProcessSessions, WithoutAUsableFolderEachCopyCountsAlone)
{
    ASSERT_TRUE (markers.replaceWithText ("a file where the folder would be"));
    auto only = copy();
    only->create();
    only->destroy();
    EXPECT_EQ (occurrences (text(), "SESSION OPEN"), 1u) << text();
    EXPECT_EQ (occurrences (text(), "SESSION CLOSE"), 1u) << text();
}

TEST (ProcessStartTime, NamesThisProcessAndNoOther)
{
    const auto own = Vexoran::Platform::processStartTime (Vexoran::Platform::currentProcessId());
    EXPECT_GT (own, 0);
    EXPECT_EQ (Vexoran::Platform::processStartTime (Vexoran::Platform::currentProcessId()), own);
    EXPECT_EQ (Vexoran::Platform::processStartTime (0), 0);
    EXPECT_EQ (Vexoran::Platform::processStartTime (-1), 0);
    // The first process started before this one.
    EXPECT_LE (Vexoran::Platform::processStartTime (1), own);
}

TEST_F (ProcessSessions, TheJudgementOfThePreviousSessionIsWrittenOncePerProcessAcrossCopies)
{
    // Both copies read the log before this process wrote anything, so both judge the killed
    // process's session unclean; the process says so once.
    const auto gone = std::to_string (999004);
    ASSERT_TRUE (file.replaceWithText ("x  SESSION OPEN  [pid " + gone + "]  Vexoran\nx  prepareToPlay sr/block/ch/latency a=1.000\n"));
    auto vst3 = copy();
    auto lv2 = copy();
    ASSERT_TRUE (vst3->log.previousSessionUnclean());
    ASSERT_TRUE (lv2->log.previousSessionUnclean());

    vst3->create();
    vst3->destroy();
    lv2->create(); // a later session of the same process, opened by the other copy
    lv2->destroy();

    EXPECT_EQ (occurrences (text(), "!! previous session did not close cleanly"), 1u) << text();
    EXPECT_EQ (occurrences (text(), "SESSION OPEN  [pid " + std::to_string (pid) + "]"), 2u) << text();
}

TEST_F (ProcessSessions, ACrashReportIsOfferedOncePerProcessAcrossCopies)
{
    auto vst3 = copy();
    auto lv2 = copy();
    EXPECT_TRUE (vst3->session.claimCrashOffer());
    EXPECT_FALSE (lv2->session.claimCrashOffer()) << "the other copy's window offers nothing";
    EXPECT_FALSE (vst3->session.claimCrashOffer());

    // Another process, or this one's id handed on to a new process, offers again.
    ProcessSession other (markers, pid + 1, ourStart, [] (int) { return true; }, [] (int) { return ourStart; });
    EXPECT_TRUE (other.claimCrashOffer());
    ProcessSession reused (markers, pid, ourStart + 1, [] (int) { return true; }, [] (int) { return ourStart + 1; });
    EXPECT_TRUE (reused.claimCrashOffer());

    // The mark of a process that is gone is swept when a session opens.
    const auto goneMark = markers.getChildFile ("offered-" + juce::String (999005));
    ASSERT_TRUE (goneMark.replaceWithText (ProcessSession::markerText (ourStart, 1)));
    vst3->create();
    EXPECT_FALSE (goneMark.exists());
    vst3->destroy();
}
