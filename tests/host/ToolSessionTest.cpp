// The command-line tools between plug-in sessions: their runs are no sessions of the plug-in,
// so they neither hide a host's crash from the plug-in's next start nor pass for one.

#include "host/ChildProgram.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace Vexoran::HostTesting;

namespace
{
constexpr const char* uncleanLine = "  !! previous session did not close cleanly (crash or force-quit)\n";

// Each test gets a fresh scratch folder, and its "home" subfolder is shared by every child the
// test runs, so one run's session record is what the next run finds.
class ToolSessions : public ::testing::Test
{
protected:
    // An ASSERT here stops the test before any child runs against a home folder that could not be
    // made.
    void SetUp() override { ASSERT_TRUE (home.createDirectory()); }

    /** Runs the program to its end with the shared home folder; its output is kept apart. */
    ChildProgram::Ending run (const std::vector<std::string>& arguments, juce::String& output)
    {
        // A fresh file name for each run keeps one child's output from mixing with an earlier
        // child's.
        const auto outputFile = scratch.folder.getNonexistentChildFile ("child", ".out");
        ChildProgram child (arguments, home, outputFile);
        // gtest's ASSERT macros only work in functions returning void, so a failed start is
        // recorded with EXPECT and the program name.
        EXPECT_TRUE (child.started()) << arguments.front();
        const auto ending = child.wait();
        // The output is read only after wait returns, once the child has finished writing it.
        output = outputFile.loadFileAsString();
        return ending;
    }

    // Tests compare whole snapshots of this text, so any byte a tool appends to the log makes them
    // differ.
    std::string log() const
    {
        juce::MemoryBlock bytes;
        diagnosticsLogIn (home).loadFileAsData (bytes);
        return bytes.toString().toStdString();
    }

    ScratchFolder scratch;
    // Members initialise in declaration order, so scratch must stay declared above home.
    juce::File home = scratch.file ("home");
};
} // namespace

TEST_F (ToolSessions, AHostCrashIsStillReportedAfterARenderAndAPresetListing)
{
    juce::String output;
    const auto crash = run ({ VEXORAN_SESSION_CHILD, "prepare-then-die" }, output);
    ASSERT_FALSE (crash.exited) << output;
    // When exited is false, status holds the signal that ended the child.
    ASSERT_EQ (crash.status, SIGKILL);
    const auto afterCrash = log();
    ASSERT_NE (afterCrash.find ("prepareToPlay"), std::string::npos) << afterCrash;

    const auto render = run ({ VEXORAN_RENDER_TOOL, "--quiet", "--demo", scratch.file ("demo.wav").getFullPathName().toStdString() }, output);
    ASSERT_TRUE (render.exited && render.status == 0) << output;
    const auto list = run ({ VEXORAN_PRESETS_TOOL, "list" }, output);
    ASSERT_TRUE (list.exited && list.status == 0) << output;
    EXPECT_EQ (log(), afterCrash) << "the tools write nothing into the plug-in's log";

    const auto next = run ({ VEXORAN_SESSION_CHILD, "open-close" }, output);
    ASSERT_TRUE (next.exited && next.status == 0) << output;
    // unclean=1 shows the crash is still flagged, even though two tool runs came between it and
    // this session.
    EXPECT_EQ (output, "unclean=1 idle=0\n");
    // Only the bytes appended since the crash snapshot are searched, so lines written by the
    // crashed session cannot satisfy the check.
    const auto written = log().substr (afterCrash.size());
    EXPECT_NE (written.find (uncleanLine), std::string::npos) << written;
}

TEST_F (ToolSessions, AnInterruptedRenderLeavesNoUncleanSessionBehind)
{
    juce::String output;
    const auto clean = run ({ VEXORAN_SESSION_CHILD, "open-close" }, output);
    ASSERT_TRUE (clean.exited && clean.status == 0) << output;
    const auto afterCleanSession = log();

    const auto input = scratch.file ("noise.wav");
    ASSERT_TRUE (writeNoiseWav (input, 600));
    const auto outputFile = scratch.file ("render.out");
    ChildProgram render ({ VEXORAN_RENDER_TOOL, "--quiet", "--preset", "Boom-Bap Bus", input.getFullPathName().toStdString(),
                           scratch.file ("rendered.wav").getFullPathName().toStdString() },
                         home, outputFile);
    ASSERT_TRUE (render.started());
    // Waiting for the temporary output file makes the interrupt land during the render, not before
    // it starts.
    ASSERT_TRUE (waitUntil ([&] { return scratch.folder.getNumberOfChildFiles (juce::File::findFiles, "rendered_temp*.wav") > 0; }));
    render.sendSignal (SIGINT);
    const auto ending = render.wait();
    // 130 is 128 plus SIGINT's number 2, the usual exit status of a program ended by an interrupt.
    ASSERT_TRUE (ending.exited && ending.status == 130) << outputFile.loadFileAsString();
    EXPECT_EQ (log(), afterCleanSession) << "the render writes nothing into the plug-in's log";

    const auto next = run ({ VEXORAN_SESSION_CHILD, "open-close" }, output);
    ASSERT_TRUE (next.exited && next.status == 0) << output;
    // unclean=0: neither the clean session nor the interrupted render left an unclean session for
    // this one to report.
    EXPECT_EQ (output, "unclean=0 idle=0\n");
    EXPECT_EQ (log().find ("!!"), std::string::npos) << log();
}
