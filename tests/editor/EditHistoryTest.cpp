/*
 * Drives the edit history as a plain object. A local helper builds steps that each hold one
 * parameter change, and these are pushed, undone, redone and amended. Each test then reads back
 * which parameter a taken step carries to check order, capacity and folding.
 */
#include "editor/EditHistory.h"

#include <gtest/gtest.h>

using namespace Vexoran::Editor;

namespace
{
// Gives each step exactly one change, so changes[0].parameter identifies the step that takeUndo or
// takeRedo returns.
EditStep stepOf (int parameter, float before, float after)
{
    EditStep step;
    step.changes.push_back ({ parameter, before, after });
    return step;
}
} // namespace

TEST (EditHistory, UndoRedoWalkTheStepsAndANewStepDropsWhatCouldBeRedone)
{
    EditHistory history;
    EXPECT_EQ (history.takeUndo(), nullptr);
    history.push (stepOf (1, 0.0f, 0.5f));
    history.push (stepOf (2, 0.0f, 0.25f));
    history.push (EditStep {}); // an edit that changed nothing is no step

    ASSERT_EQ (history.size(), 2u);
    EXPECT_EQ (history.takeUndo()->changes[0].parameter, 2);
    EXPECT_TRUE (history.canRedo());
    EXPECT_EQ (history.takeRedo()->changes[0].parameter, 2);
    EXPECT_FALSE (history.canRedo());

    history.takeUndo();
    // Pushing after an undo discards the undone step 2, so redo is gone and the size stays at 2.
    history.push (stepOf (3, 0.0f, 1.0f));
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.size(), 2u);
    EXPECT_EQ (history.takeUndo()->changes[0].parameter, 3);
    EXPECT_EQ (history.takeUndo()->changes[0].parameter, 1);
    EXPECT_FALSE (history.canUndo());
}

TEST (EditHistory, KeepsAtLeastAHundredStepsAndDropsTheOldestBeyondItsCapacity)
{
    EditHistory history;
    EXPECT_GE (history.getCapacity(), 100u);
    // Overfilling by 50 pushes parameters 0 to capacity + 49, and the 50 oldest must be dropped.
    // The last step undone therefore carries parameter 50.
    const auto pushes = (int) history.getCapacity() + 50;
    for (int i = 0; i < pushes; ++i)
        history.push (stepOf (i, 0.0f, 1.0f));

    EXPECT_EQ (history.size(), history.getCapacity());
    int undone = 0, oldest = -1;
    while (const auto* step = history.takeUndo())
    {
        oldest = step->changes[0].parameter;
        ++undone;
    }
    EXPECT_EQ (undone, (int) history.getCapacity());
    EXPECT_EQ (oldest, pushes - (int) history.getCapacity());
}

TEST (EditHistory, AConsequenceFoldsIntoTheLastStepKeepingTheFirstBefore)
{
    EditHistory history;
    history.push (stepOf (1, 0.0f, 0.5f));
    history.amendLast (stepOf (7, 0.0f, 1.0f)); // the module the edit woke
    // A later change to parameter 1 merges with the first one: before keeps 0.0 from the push,
    // after becomes 0.75, and the parameter 7 change stays second.
    history.amendLast (stepOf (1, 0.5f, 0.75f));

    ASSERT_EQ (history.size(), 1u);
    const auto* step = history.takeUndo();
    ASSERT_EQ (step->changes.size(), 2u);
    EXPECT_EQ (step->changes[0].before, 0.0f);
    EXPECT_EQ (step->changes[0].after, 0.75f);
    EXPECT_EQ (step->changes[1].parameter, 7);

    // With the last step undone there is nothing to fold into: it becomes a step of its own.
    history.amendLast (stepOf (9, 0.0f, 1.0f));
    EXPECT_EQ (history.size(), 1u);
    EXPECT_EQ (history.takeUndo()->changes[0].parameter, 9);
}
