#pragma once

#include "presets/AbCompare.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace Vexoran::Editor
{
/** The preset the name display shows, with its changed mark. */
struct PresetMark
{
    juce::String name;
    bool dirty = false;

    bool operator== (const PresetMark& other) const { return name == other.name && dirty == other.dirty; }
    bool operator!= (const PresetMark& other) const { return ! operator== (other); }
};

/** One undoable edit of the window: every parameter it changed, and what else it moved. */
struct EditStep
{
    struct Change
    {
        int parameter = 0; // index in parameterSpecs()
        float before = 0.0f, after = 0.0f; // normalised
    };

    std::vector<Change> changes;
    std::optional<PresetMark> presetBefore, presetAfter;
    std::optional<Vexoran::AbMark> abBefore, abAfter;

    bool isEmpty() const noexcept { return changes.empty() && ! presetBefore && ! abBefore; }
};

/** The window's undo and redo: a bounded list of steps and a cursor. A new step drops what
    could have been redone; beyond the capacity the oldest step goes, so memory stays bounded
    (a step holds at most one change per parameter and two A/B marks). */
class EditHistory
{
public:
    static constexpr size_t defaultCapacity = 200;

    explicit EditHistory (size_t capacity = defaultCapacity) : maxSteps (juce::jmax<size_t> (1, capacity)) {}

    void push (EditStep step);
    /** Folds a step into the last one (an edit's consequences, like a module woken by it). */
    void amendLast (const EditStep& step);

    bool canUndo() const noexcept { return cursor > 0; }
    bool canRedo() const noexcept { return cursor < steps.size(); }

    /** The step to revert, moving the cursor back; null when there is none. */
    const EditStep* takeUndo();
    /** The step to apply again, moving the cursor on; null when there is none. */
    const EditStep* takeRedo();

    size_t size() const noexcept { return steps.size(); }
    size_t getCapacity() const noexcept { return maxSteps; }

private:
    std::deque<EditStep> steps;
    size_t cursor = 0; // steps before it are done, steps from it on are undone
    size_t maxSteps;
};
} // namespace Vexoran::Editor
