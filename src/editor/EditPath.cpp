/*
 * Records the window's own parameter writes as undo steps by bracketing them in a transaction that
 * can nest. The outermost open snapshots every parameter's normalised value, the preset mark and
 * the A/B mark. The outermost close diffs them against the present values in closedStep, pushes
 * the result to EditHistory and calls onChanged. Each write goes through writeGesture as a
 * begin/set/end host gesture. Undo and redo replay inside PresetManager::ScopedApplying. Undo,
 * redo, switchAb and copyAb do nothing while a transaction is open.
 */
#include "editor/EditPath.h"

#include "engine/ParameterLayout.h"

namespace Vexoran::Editor
{
namespace
{
// Linear search in parameterSpecs() order; returns -1 for an unknown ID.
int indexOf (const juce::String& parameterID)
{
    const auto& specs = parameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
        if (parameterID == specs[i].id)
            return (int) i;
    return -1;
}
} // namespace

EditPath::EditPath (juce::AudioProcessorValueTreeState& p, PresetManager& pm, AbCompare& ab, SwitchOnRule& rule)
    : parameters (p), presets (pm), abCompare (ab), switchOn (rule)
{
    // An ID the value tree lacks leaves a null entry, which normalisedValues and writeGesture
    // skip.
    for (const auto& spec : parameterSpecs())
        byIndex.push_back (parameters.getParameter (spec.id));
}

std::vector<float> EditPath::normalisedValues() const
{
    std::vector<float> values;
    values.reserve (byIndex.size());
    for (auto* parameter : byIndex)
        values.push_back (parameter != nullptr ? parameter->getValue() : 0.0f);
    return values;
}

void EditPath::open (bool whole)
{
    // Only the outermost call takes the snapshot. A nested call can widen the transaction to whole
    // but never narrow it.
    if (transaction.depth++ == 0)
    {
        transaction.whole = whole;
        transaction.scope.clear();
        transaction.before = normalisedValues();
        transaction.presetBefore = presetMark();
        transaction.abBefore = abCompare.get();
    }
    else if (whole)
    {
        transaction.whole = true;
    }
}

void EditPath::close()
{
    if (transaction.depth <= 0)
        return;
    if (--transaction.depth > 0)
        return;
    // An empty step is dropped by push, yet onChanged still fires.
    history.push (closedStep());
    changed();
}

EditStep EditPath::closedStep() const
{
    EditStep step;
    const auto now = normalisedValues();
    for (size_t i = 0; i < now.size(); ++i)
        if ((transaction.whole || transaction.scope.count ((int) i) > 0) && now[i] != transaction.before[i])
            step.changes.push_back ({ (int) i, transaction.before[i], now[i] });

    // An edit changes the preset mark too (the name gains its changed mark): undo takes it back.
    const auto presetAfter = presetMark();
    if (transaction.whole || presetAfter != transaction.presetBefore)
    {
        step.presetBefore = transaction.presetBefore;
        step.presetAfter = presetAfter;
    }
    if (transaction.whole)
    {
        step.abBefore = transaction.abBefore;
        step.abAfter = abCompare.get();
    }
    // A whole transaction that changed nothing (same values, the same preset mark, and the same
    // A/B active, otherValues and otherPreset) yields an empty step. abAfter is set whenever
    // abBefore is.
    if (step.changes.empty() && step.presetBefore == step.presetAfter
        && (! step.abBefore || (step.abBefore->active == step.abAfter->active && step.abBefore->otherValues == step.abAfter->otherValues
                                && step.abBefore->otherPreset == step.abAfter->otherPreset)))
        return {};
    return step;
}

void EditPath::addToScope (const juce::String& parameterID)
{
    if (const auto index = indexOf (parameterID); index >= 0)
        transaction.scope.insert (index);
}

void EditPath::beginEdit (const juce::String& parameterID)
{
    // The switch-on rule is told before the transaction opens.
    switchOn.beginOwnEdit (parameterID);
    open (false);
    addToScope (parameterID);
}

void EditPath::endEdit (const juce::String& parameterID)
{
    switchOn.endOwnEdit (parameterID);
    close();
}

void EditPath::writeGesture (int index, float normalisedValue)
{
    // An out-of-range index or a missing parameter is ignored. The value is clamped to 0..1.
    auto* parameter = index >= 0 && index < (int) byIndex.size() ? byIndex[(size_t) index] : nullptr;
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
    parameter->endChangeGesture();
}

void EditPath::writeFromClick (const juce::String& parameterID, float plainValue)
{
    const auto index = indexOf (parameterID);
    // An unknown ID opens no transaction at all.
    if (index < 0 || byIndex[(size_t) index] == nullptr)
        return;
    beginEdit (parameterID);
    writeGesture (index, byIndex[(size_t) index]->convertTo0to1 (plainValue));
    endEdit (parameterID);
}

void EditPath::writeTyped (const juce::String& parameterID, float plainValue)
{
    // Shares the click path, so it is one gesture and one step.
    writeFromClick (parameterID, plainValue);
}

void EditPath::writeConsequence (const juce::String& parameterID, float normalisedValue)
{
    const auto index = indexOf (parameterID);
    if (index < 0)
        return;
    // Inside an open transaction the parameter only joins the scope, and closedStep records it
    // with the rest.
    if (transaction.depth > 0)
    {
        transaction.scope.insert (index);
        writeGesture (index, normalisedValue);
        return;
    }

    // The edit that caused it has closed its step already (a click): fold this write into it.
    EditStep step;
    // Otherwise the before and after values are read around the write and folded into the newest
    // step. If that step is not the newest done one, amendLast pushes a new step instead.
    const auto before = byIndex[(size_t) index] != nullptr ? byIndex[(size_t) index]->getValue() : 0.0f;
    writeGesture (index, normalisedValue);
    step.changes.push_back ({ index, before, byIndex[(size_t) index] != nullptr ? byIndex[(size_t) index]->getValue() : 0.0f });
    history.amendLast (step);
    changed();
}

void EditPath::loadPreset (const std::function<void()>& load)
{
    open (true);
    load();
    close();
}

void EditPath::switchAb()
{
    // Does nothing during a gesture, so it cannot interleave with an open step.
    if (transaction.depth > 0)
        return;
    open (true);
    const auto mark = abCompare.get();
    const auto current = AbCompare::plainValuesOf (parameters);
    const auto currentPreset = presetMark();
    // 1 - active turns 0 into 1 and 1 into 0. The live values and preset become the other slot.
    abCompare.set ({ 1 - mark.active, current, currentPreset.name, currentPreset.dirty });

    // Values are applied only when the stored slot has one value per parameter. Otherwise only the
    // preset mark is restored.
    if (mark.otherValues.size() == byIndex.size())
    {
        // The other setting is applied whole, so it is neither an edit of the preset nor a
        // reason to wake a module.
        const PresetManager::ScopedApplying quiet (presets);
        for (size_t i = 0; i < byIndex.size(); ++i)
            if (auto* parameter = byIndex[i]; parameter != nullptr)
            {
                const auto target = parameter->convertTo0to1 (mark.otherValues[i]);
                // Unchanged parameters get no host gesture.
                if (target != parameter->getValue())
                    writeGesture ((int) i, target);
            }
    }
    presets.restoreCurrent (mark.otherPreset, mark.otherPresetDirty);
    close();
}

void EditPath::copyAb()
{
    if (transaction.depth > 0)
        return;
    open (true);
    const auto mark = abCompare.get();
    const auto currentPreset = presetMark();
    // The active letter is kept; the other slot takes the live values and preset.
    abCompare.set ({ mark.active, AbCompare::plainValuesOf (parameters), currentPreset.name, currentPreset.dirty });
    close();
}

void EditPath::apply (const EditStep& step, bool forward)
{
    {
        // The step puts back what the window once wrote: neither a new edit of the preset nor
        // a reason for the switch-on rule to act.
        const PresetManager::ScopedApplying quiet (presets);
        // Going backwards writes each change's `before`, going forwards its `after`.
        for (const auto& change : step.changes)
            writeGesture (change.parameter, forward ? change.after : change.before);
    }
    // The marks are restored after the values are written and after the quiet scope has ended.
    if (const auto& mark = forward ? step.presetAfter : step.presetBefore)
        presets.restoreCurrent (mark->name, mark->dirty);
    if (const auto& ab = forward ? step.abAfter : step.abBefore)
        abCompare.set (*ab);
}

void EditPath::undo()
{
    if (transaction.depth > 0)
        return;
    // With nothing to take, nothing is applied, but onChanged still fires.
    if (const auto* step = history.takeUndo())
        apply (*step, false);
    changed();
}

void EditPath::redo()
{
    if (transaction.depth > 0)
        return;
    if (const auto* step = history.takeRedo())
        apply (*step, true);
    changed();
}

void EditPath::changed()
{
    if (onChanged)
        onChanged();
}
} // namespace Vexoran::Editor
