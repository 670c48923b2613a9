// An open editor adds nothing to the audio thread: no allocation, no lock.

#include "editor/EditorTestSupport.h"
#include "support/RealtimeGuard.h"

using namespace Vexoran::Testing;

TEST (EditorRealtime, AnOpenEditorAddsNoAllocationOrLockToTheAudioThread)
{
    if (! RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under a sanitizer";

    EditorRig rig;
    rig.setPlain ("compEnabled", 1.0f);
    rig.setPlain ("compAmount", 60.0f);
    rig.processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, random.nextFloat() * 0.8f - 0.4f);
    juce::MidiBuffer midi;
    rig.processor->processBlock (block, midi);
    rig.editor->timerCallback();

    {
        RealtimeGuard guard;
        rig.processor->processBlock (block, midi);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.locks(), 0);
    }

    // What a host's automation on the audio thread reaches in the editor.
    const juce::String ids[] = { "distDrive", "bypass", "eqHpfFreq" };
    RealtimeGuard guard;
    for (const auto& id : ids)
        rig.editor->parameterChanged (id, 0.3f);
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}
