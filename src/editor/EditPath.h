#pragma once

#include "editor/EditHistory.h"
#include "editor/SwitchOnRule.h"
#include "presets/AbCompare.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <set>
#include <vector>

namespace Vexoran::Editor
{
/** The one way the window writes: every edit of the window's own (a drag, a press, a click's
    write, a preset load, an A/B switch or copy, a typed value, the switch-on rule's wake-ups)
    opens a transaction here and closes it, and the closed transaction is one undo step.
    Host automation and host state loads never pass through, so they are never recorded and
    never clear the history. Message thread only. */
class EditPath
{
public:
    EditPath (juce::AudioProcessorValueTreeState& parameters, PresetManager& presets, AbCompare& abCompare, SwitchOnRule& switchOn);

    /** A gesture on one parameter by a control of the window (mouse-down to mouse-up, a wheel
        step): the switch-on rule counts its changes as the window's own. Nested calls join
        the open transaction. */
    void beginEdit (const juce::String& parameterID);
    void endEdit (const juce::String& parameterID);

    /** A click's write of a plain value, as one host gesture. */
    void writeFromClick (const juce::String& parameterID, float plainValue);
    /** A typed value: one host gesture and one undo step. */
    void writeTyped (const juce::String& parameterID, float plainValue);
    /** What an edit brings with it (a woken module, the end of bypass): one host gesture,
        recorded with the edit's step, which may have closed already. */
    void writeConsequence (const juce::String& parameterID, float normalisedValue);

    /** Loads a preset as one step (`load` does the loading). */
    void loadPreset (const std::function<void()>& load);

    /** A/B: applies the other setting, each changed parameter as a host gesture; copies the
        live setting over the other. Both are undo steps. */
    void switchAb();
    void copyAb();
    int activeAb() const { return abCompare.activeLetter(); }

    bool canUndo() const noexcept { return history.canUndo(); }
    bool canRedo() const noexcept { return history.canRedo(); }
    void undo();
    void redo();
    const EditHistory& getHistory() const noexcept { return history; }

    /** Called after anything that may change what undo, redo or the A/B letters show. */
    std::function<void()> onChanged;

private:
    struct Transaction
    {
        int depth = 0;
        bool whole = false; // every parameter, the preset mark and the A/B pair
        std::set<int> scope;
        std::vector<float> before; // normalised, every parameter
        PresetMark presetBefore;
        AbMark abBefore;
    };

    void open (bool whole);
    void close();
    void addToScope (const juce::String& parameterID);
    EditStep closedStep() const;
    void writeGesture (int index, float normalisedValue);
    void apply (const EditStep& step, bool forward);
    PresetMark presetMark() const { return { presets.getStateName(), presets.isDirty() }; }
    std::vector<float> normalisedValues() const;
    void changed();

    juce::AudioProcessorValueTreeState& parameters;
    PresetManager& presets;
    AbCompare& abCompare;
    SwitchOnRule& switchOn;
    std::vector<juce::RangedAudioParameter*> byIndex; // parameterSpecs() order
    EditHistory history;
    Transaction transaction;
};
} // namespace Vexoran::Editor
