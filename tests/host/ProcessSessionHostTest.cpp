// Both built plug-ins in one host process: each binary holds its own copy of the shared code,
// yet the log must show one session for the process, and a crash of that process must be
// judged unclean on the next start.

#include "host/ChildProgram.h"
#include "host/HostTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

using namespace Vexoran::HostTesting;

namespace
{
constexpr const char* childHomeVariable = "VEXORAN_HOST_CHILD_HOME";
constexpr const char* childEndingVariable = "VEXORAN_HOST_CHILD_ENDING"; // "killed" or "closed"
constexpr const char* uncleanLine = "  !! previous session did not close cleanly (crash or force-quit)\n";

size_t occurrences (const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + 1))
        ++count;
    return count;
}

/** The log's sessions in order, each the text from its SESSION OPEN line on; `overlapping` is
    set when a session opens before the one before it closed. */
std::vector<std::string> sessionsIn (const std::string& log, bool& overlapping, bool& lastOpen)
{
    std::vector<std::string> sessions;
    overlapping = false;
    lastOpen = false;
    size_t start = 0;
    for (auto end = log.find ('\n'); end != std::string::npos; start = end + 1, end = log.find ('\n', start))
    {
        const auto line = log.substr (start, end - start + 1);
        if (line.find ("SESSION OPEN") != std::string::npos)
        {
            overlapping = overlapping || lastOpen;
            lastOpen = true;
            sessions.push_back ({});
        }
        if (! sessions.empty())
            sessions.back() += line;
        if (line.find ("SESSION CLOSE") != std::string::npos)
            lastOpen = false;
    }
    return sessions;
}

void useHome (const std::string& home)
{
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (home + "/.local-share").c_str(), 1);
    ::setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv ("XDG_STATE_HOME", (home + "/.local-state").c_str(), 1);
}
} // namespace

// The host process of the tests below, run as a child of theirs (disabled in a normal run): the
// VST3 and the LV2 loaded side by side, both preparing and processing; then SIGKILL, or the
// VST3 closed first and the LV2 after it.
TEST (HostProcessChild, DISABLED_LoadsBothFormatsProcessesAndEnds)
{
    const auto* home = std::getenv (childHomeVariable);
    ASSERT_NE (home, nullptr);
    useHome (home);
    std::error_code ignored;
    std::filesystem::remove_all (Vexoran::Testing::temporaryHome(), ignored); // nobody else will

    juce::VST3PluginFormat vst3Format;
    juce::LV2PluginFormat lv2Format;
    lv2Format.searchPathsForPlugins (juce::FileSearchPath (juce::File (lv2Bundle()).getParentDirectory().getFullPathName()), true, false);

    juce::String error;
    auto vst3 = loadPlugin (vst3Format, vst3Bundle(), 48000.0, 512, error);
    ASSERT_NE (vst3, nullptr) << error;
    auto lv2 = loadPlugin (lv2Format, "https://vexoran.audio/plugins/vexoran", 48000.0, 512, error);
    ASSERT_NE (lv2, nullptr) << error;

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (auto* plugin : { vst3.get(), lv2.get() })
    {
        plugin->prepareToPlay (48000.0, 512);
        block.clear();
        plugin->processBlock (block, midi);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600); // the timers drain breadcrumbs

    std::cout << "loaded both" << std::endl;
    if (juce::String (std::getenv (childEndingVariable)) == "killed")
        std::raise (SIGKILL);

    vst3->releaseResources();
    vst3.reset();
    std::cout << "closed the VST3" << std::endl;
    lv2->releaseResources();
    lv2.reset();
}

class ProcessSessionHost : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.createDirectory()); }

    /** Runs the host process with both formats to the given ending; returns its process id. */
    int runHostProcess (const char* ending, ChildProgram::Ending& result, juce::String& output)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        const auto outputFile = scratch.file (juce::String (ending) + ".out");
        ::setenv (childHomeVariable, home.getFullPathName().toRawUTF8(), 1);
        ::setenv (childEndingVariable, ending, 1);
        ChildProgram child ({ self, "--gtest_also_run_disabled_tests", "--gtest_filter=HostProcessChild.*" }, home, outputFile);
        ::unsetenv (childHomeVariable);
        ::unsetenv (childEndingVariable);
        EXPECT_TRUE (child.started());
        const auto pid = static_cast<int> (child.processId()); // before the wait forgets it
        result = child.wait();
        output = outputFile.loadFileAsString();
        return pid;
    }

    /** The judgement a plug-in session's next start makes, as "unclean=0 idle=0". */
    juce::String nextStart (int& pid)
    {
        const auto outputFile = scratch.file ("next.out");
        ChildProgram next ({ VEXORAN_SESSION_CHILD, "open-close" }, home, outputFile);
        EXPECT_TRUE (next.started());
        pid = static_cast<int> (next.processId());
        const auto ending = next.wait();
        EXPECT_TRUE (ending.exited && ending.status == 0);
        return outputFile.loadFileAsString();
    }

    std::string log() const
    {
        juce::MemoryBlock bytes;
        diagnosticsLogIn (home).loadFileAsData (bytes);
        return bytes.toString().toStdString();
    }

    ScratchFolder scratch;
    juce::File home = scratch.file ("home");
};

TEST_F (ProcessSessionHost, BothFormatsInOneKilledProcessMakeOneUncleanSession)
{
    ChildProgram::Ending ending;
    juce::String output;
    const auto pid = runHostProcess ("killed", ending, output);
    ASSERT_FALSE (ending.exited) << output;
    ASSERT_EQ (ending.status, SIGKILL) << output;
    ASSERT_TRUE (output.contains ("loaded both")) << output;

    // JUCE's LV2 scan makes an instance of its own first; whatever came and went, the
    // process's sessions follow one another, and the last one, with both formats in it, is open.
    const auto tag = "[pid " + std::to_string (pid) + "]";
    const auto crashed = log();
    bool overlapping = false, lastOpen = false;
    const auto sessions = sessionsIn (crashed, overlapping, lastOpen);
    ASSERT_FALSE (sessions.empty()) << crashed;
    EXPECT_FALSE (overlapping) << crashed;
    EXPECT_TRUE (lastOpen) << crashed;
    EXPECT_EQ (occurrences (crashed, "SESSION OPEN"), occurrences (crashed, "SESSION OPEN  " + tag));
    EXPECT_NE (sessions.back().find ("instance created (2 live)"), std::string::npos) << crashed;
    EXPECT_GE (occurrences (sessions.back(), "prepareToPlay"), 2u) << crashed;

    // The next start judges the killed process's one session unclean, once.
    int nextPid = 0;
    EXPECT_EQ (nextStart (nextPid), "unclean=1 idle=0\n");
    const auto written = log().substr (crashed.size());
    EXPECT_EQ (occurrences (written, uncleanLine), 1u) << written;
    EXPECT_EQ (occurrences (written, "SESSION CLOSE  [pid " + std::to_string (nextPid) + "]"), 1u) << written;

    // The killed process's marker is gone once the next session has opened.
    EXPECT_FALSE (diagnosticsLogIn (home).getSiblingFile ("sessions").getChildFile ("session-" + juce::String (pid)).exists());
}

TEST_F (ProcessSessionHost, BothFormatsClosedInTurnCloseTheirOneSessionAfterTheLast)
{
    ChildProgram::Ending ending;
    juce::String output;
    const auto pid = runHostProcess ("closed", ending, output);
    ASSERT_TRUE (ending.exited && ending.status == 0) << output;
    ASSERT_TRUE (output.contains ("closed the VST3")) << output;

    const auto tag = "[pid " + std::to_string (pid) + "]";
    const auto closed = log();
    bool overlapping = false, lastOpen = false;
    const auto sessions = sessionsIn (closed, overlapping, lastOpen);
    ASSERT_FALSE (sessions.empty()) << closed;
    EXPECT_FALSE (overlapping) << closed;
    EXPECT_FALSE (lastOpen) << closed;
    const auto& last = sessions.back();
    EXPECT_NE (last.find ("instance created (2 live)"), std::string::npos) << closed;
    EXPECT_EQ (occurrences (last, "SESSION TEARDOWN  " + tag), 1u) << closed;
    EXPECT_EQ (occurrences (last, "SESSION CLOSE  " + tag), 1u) << closed;
    EXPECT_EQ (occurrences (last, "instance destroyed"), occurrences (last, "instance created")) << "every copy's own events are on record";
    EXPECT_GT (last.find ("SESSION TEARDOWN"), last.rfind ("instance destroyed")) << "closed only after the last instance";
    EXPECT_FALSE (diagnosticsLogIn (home).getSiblingFile ("sessions").getChildFile ("session-" + juce::String (pid)).exists());

    int nextPid = 0;
    EXPECT_EQ (nextStart (nextPid), "unclean=0 idle=0\n");
}
