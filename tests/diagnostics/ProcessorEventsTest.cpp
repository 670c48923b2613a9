/*
 * Drives one real audio processor through five steps and then reads back the ten lines of the
 * session it opened and closed in the shared log. The steps are an unprepared render, a prepare,
 * an oversized block, a block holding a NaN, and a release. The helper finds the log's last OPEN
 * line and keeps everything from that line on. It strips each line's time stamp at the first
 * double space. The test needs no other processor to be alive, so that this processor's creation
 * opens a new session and its destruction closes it.
 */
#include "diagnostics/DiagnosticsTestSupport.h"
#include "diagnostics/InstanceLifecycle.h"
#include "engine/VexoranAudioProcessor.h"
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Vexoran::Diagnostics;

namespace
{
// The lines of the log's last session, each without its time stamp. Found by its opening
// line rather than by an offset: the shared log may have been trimmed in the meantime.
std::vector<std::string> eventsOfLastSession (const juce::File& file)
{
    const auto all = Vexoran::Testing::readBytes (file);
    const auto open = all.rfind ("SESSION OPEN");
    if (open == std::string::npos)
        return {};

    // With no newline before OPEN, the session starts at the very beginning of the file.
    const auto lineStart = all.rfind ('\n', open);
    const auto text = all.substr (lineStart == std::string::npos ? 0 : lineStart + 1);
    std::vector<std::string> events;
    size_t start = 0;
    // Only lines ended by a newline are collected; an unfinished last line is dropped.
    for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
    {
        const auto line = text.substr (start, end - start);
        // The stamp is followed by the first double space, so later double spaces inside the text
        // survive.
        const auto gap = line.find ("  ");
        events.push_back (gap == std::string::npos ? line : line.substr (gap + 2));
        start = end + 1;
    }
    return events;
}
} // namespace

TEST (DiagnosticsProcessorEvents, TheAudioPathAndLifecycleReachTheLog)
{
    ASSERT_EQ (liveInstances().load(), 0) << "an earlier test left a processor alive";

    // Empties whatever earlier code queued, so none of it lands inside this processor's session.
    drainBreadcrumbs();

    {
        VexoranAudioProcessor processor;
        juce::MidiBuffer midi;

        juce::AudioBuffer<float> block (2, 32);
        block.clear();
        // A 32-sample render before prepareToPlay is logged as "render while unprepared a=32.000".
        processor.processBlock (block, midi);

        processor.prepareToPlay (48000.0, 64);

        juce::AudioBuffer<float> oversized (2, 200);
        oversized.clear();
        // 200 samples against a prepared block of 64 gives the chunking line with a=200 and b=64.
        processor.processBlock (oversized, midi);

        block.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
        processor.processBlock (block, midi);

        processor.releaseResources();
    }

    const auto tag = "[pid " + std::to_string (Vexoran::Platform::currentProcessId()) + "]";
    const auto events = eventsOfLastSession (SessionLog::getInstance().getFile());
    ASSERT_EQ (events.size(), 10u);
    EXPECT_EQ (events[0].rfind ("SESSION OPEN  " + tag + "  Vexoran 1.1.4 | host: Unknown | Linux ", 0), 0u) << events[0];
    EXPECT_EQ (events[1], "instance created (1 live)");
    EXPECT_EQ (events[2], "render while unprepared a=32.000");
    EXPECT_EQ (events[3], "prepareToPlay sr/block/ch/latency a=48000.000 b=64.000 c=2.000");
    EXPECT_EQ (events[4], "oversized block \xe2\x80\x94 chunking a=200.000 b=64.000");
    EXPECT_EQ (events[5], "!! non-finite audio \xe2\x80\x94 DSP reset");
    EXPECT_EQ (events[6], "releaseResources");
    EXPECT_EQ (events[7], "instance destroyed");
    EXPECT_EQ (events[8], "SESSION TEARDOWN  " + tag);
    EXPECT_EQ (events[9], "SESSION CLOSE  " + tag);
}
