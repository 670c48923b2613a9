/*
 * Keeps undo steps in a bounded deque with a cursor. push drops the redo tail and trims the oldest
 * steps. amendLast merges into the newest step. takeUndo and takeRedo move the cursor and return
 * the step they crossed.
 */
#include "editor/EditHistory.h"

namespace Vexoran::Editor
{
void EditHistory::push (EditStep step)
{
    if (step.isEmpty())
        return;
    // Drops the redoable steps. For example, with 5 steps and the cursor at 3, steps 3 and 4 are
    // erased.
    steps.erase (steps.begin() + (std::ptrdiff_t) cursor, steps.end());
    steps.push_back (std::move (step));
    while (steps.size() > maxSteps)
        steps.pop_front();
    cursor = steps.size();
}

void EditHistory::amendLast (const EditStep& step)
{
    if (step.isEmpty())
        return;
    // Merges only into a step that is both the newest and still done. With an empty history, or
    // after an undo, the amendment becomes a step of its own.
    if (cursor == 0 || cursor != steps.size())
    {
        push (step);
        return;
    }

    auto& last = steps.back();
    for (const auto& change : step.changes)
    {
        auto merged = false;
        // For a parameter already in the step, the first `before` is kept and only `after` moves
        // on.
        for (auto& existing : last.changes)
            if (existing.parameter == change.parameter)
            {
                existing.after = change.after;
                merged = true;
            }
        if (! merged)
            last.changes.push_back (change);
    }
    if (step.presetAfter)
    {
        // Keeps the earliest preset mark, so undoing the merged step goes back past both parts.
        if (! last.presetBefore)
            last.presetBefore = step.presetBefore;
        last.presetAfter = step.presetAfter;
    }
}

const EditStep* EditHistory::takeUndo()
{
    if (! canUndo())
        return nullptr;
    // Pre-decrement: undo returns the step just below the cursor. Redo post-increments and returns
    // the step at the cursor.
    return &steps[--cursor];
}

const EditStep* EditHistory::takeRedo()
{
    if (! canRedo())
        return nullptr;
    return &steps[cursor++];
}
} // namespace Vexoran::Editor
