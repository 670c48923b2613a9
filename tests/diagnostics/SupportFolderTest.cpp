/*
 * Tests how the diagnostics support folder is chosen. supportCandidates gives three folders in a
 * fixed order. resolveSupportFile returns the newest existing file among them, or else the first
 * candidate whose folder can be made. ensureFolder must succeed for every caller even when many
 * create the same tree at once. The fixture roots all candidates in a temporary folder, so tests
 * can plant files, folders or blocking plain files.
 */
#include "diagnostics/DiagnosticsTestSupport.h"
#include "diagnostics/SupportFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Vexoran::Diagnostics;

namespace
{
class DiagnosticsSupportFolder : public ::testing::Test
{
protected:
    Vexoran::Testing::TemporaryFolder root;
    juce::File appData = root / "base";
    juce::File home = root / "home";
    juce::Array<juce::File> candidates = supportCandidates (appData.getChildFile ("state/vexoran"), appData.getChildFile ("share/vexoran"), home);

    // Puts diagnostics.log into the chosen candidate with the given modification time in
    // milliseconds; juce's create() makes the missing parent folders.
    juce::File placeLog (int candidate, juce::int64 modifiedMs)
    {
        auto file = candidates[candidate].getChildFile ("diagnostics.log");
        file.create();
        file.setLastModificationTime (juce::Time (modifiedMs));
        return file;
    }
};
} // namespace

TEST_F (DiagnosticsSupportFolder, CandidatesFollowTheFixedOrderAndNames)
{
    ASSERT_EQ (candidates.size(), 3);
    EXPECT_EQ (candidates[0], appData.getChildFile ("state/vexoran"));
    EXPECT_EQ (candidates[1], appData.getChildFile ("share/vexoran"));
    EXPECT_EQ (candidates[2], home.getChildFile (".vexoran"));

    // The user's own folders: the XDG state folder first, then the data folder.
    const auto own = supportCandidates();
    ASSERT_EQ (own.size(), 3);
    EXPECT_EQ (own[0], juce::File (juce::String (std::getenv ("XDG_STATE_HOME"))).getChildFile ("vexoran"));
    EXPECT_EQ (own[1], juce::File (juce::String (std::getenv ("XDG_DATA_HOME"))).getChildFile ("vexoran"));
}

TEST_F (DiagnosticsSupportFolder, ResolvePicksTheNewestExistingFile)
{
    constexpr juce::int64 t = 1'700'000'000'000;
    struct Case
    {
        std::vector<std::pair<int, juce::int64>> files;
        int expected;
    };
    // Each case lists (candidate, modification time) pairs and the expected winner. For example,
    // {0, t+5000} and {1, t} choose 0 because it is newer.
    const Case cases[] = {
        { { { 2, t } }, 2 },
        { { { 0, t }, { 2, t + 5000 } }, 2 },       // newer in a later candidate
        { { { 0, t + 5000 }, { 1, t } }, 0 },
        { { { 1, t }, { 0, t } }, 0 },              // a tie goes to the earlier candidate
        { { { 1, t }, { 2, t } }, 1 },
    };

    for (const auto& c : cases)
    {
        // Clears all candidates before each case, so files from an earlier case can't win.
        for (const auto& candidate : candidates)
            candidate.deleteRecursively();
        for (const auto& [index, time] : c.files)
            placeLog (index, time);

        EXPECT_EQ (resolveSupportFile ("diagnostics.log", candidates), candidates[c.expected].getChildFile ("diagnostics.log"));
    }
}

TEST_F (DiagnosticsSupportFolder, AFolderOfTheSameNameIsNotAFile)
{
    // A directory named diagnostics.log in candidate 0 is skipped, so the plain file in candidate
    // 1 is chosen.
    candidates[0].getChildFile ("diagnostics.log").createDirectory();
    const auto file = placeLog (1, 1'000'000);
    EXPECT_EQ (resolveSupportFile ("diagnostics.log", candidates), file);
}

TEST_F (DiagnosticsSupportFolder, WithoutAFileTheFirstWritableCandidateIsCreated)
{
    EXPECT_EQ (resolveSupportFile ("diagnostics.log", candidates), candidates[0].getChildFile ("diagnostics.log"));
    EXPECT_TRUE (candidates[0].isDirectory());

    // A plain file where a folder must go blocks candidate 1 (this holds even for root).
    const auto blocker = appData.getChildFile ("state");
    blocker.deleteRecursively();
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));
    EXPECT_EQ (resolveSupportFile ("diagnostics.log", candidates), candidates[1].getChildFile ("diagnostics.log"));
    EXPECT_TRUE (candidates[1].isDirectory());
}

TEST_F (DiagnosticsSupportFolder, WhenNoCandidateCanBeMadeTheFirstIsTheAnswer)
{
    // Once base and home are plain files, no candidate folder can be made; ensureFolder fails, and
    // both lookups fall back to candidate 0.
    appData.getParentDirectory().createDirectory();
    appData.replaceWithText ("not a folder");
    home.replaceWithText ("not a folder");

    EXPECT_FALSE (ensureFolder (candidates[0]));
    EXPECT_EQ (supportFolder (candidates), candidates[0]);
    EXPECT_EQ (resolveSupportFile ("diagnostics.log", candidates), candidates[0].getChildFile ("diagnostics.log"));
}

TEST_F (DiagnosticsSupportFolder, RacingCreatorsAllGetTheFolder)
{
    // Host processes that start together race to make the same folders; the loser of a race
    // for a parent must still end up with the folder, not move on to another candidate.
    for (int round = 0; round < 100; ++round)
    {
        // A fresh deep path each round makes the threads collide on many parent levels, not just
        // the last one.
        const auto folder = root.get().getChildFile ("race" + juce::String (round) + "/a/b/c/d/e/f/g/h/i/j/k/l");
        std::atomic<bool> go { false };
        std::atomic<int> succeeded { 0 };
        std::vector<std::thread> racers;
        for (int i = 0; i < 12; ++i)
            racers.emplace_back ([&] {
                // All 12 threads spin until go is set, so they call ensureFolder as close together
                // as possible.
                while (! go.load())
                    std::this_thread::yield();
                if (ensureFolder (folder))
                    ++succeeded;
            });

        go = true;
        for (auto& r : racers)
            r.join();
        EXPECT_EQ (succeeded.load(), 12) << "round " << round;
    }
}
