#pragma once

// The controls along the preset bar, one row each: the editor creates, places, paints and
// dispatches them from this table, the hover help and the snapshot loop over it, and the art
// generator draws the faces it names at the row's rectangle. Plain constant data with no
// JUCE dependency, so the generator reads the very same rows. A new control here is a row,
// its help text (HoverTexts.h), its image file (art/ArtTable.h) and its drawing (tools/artgen);
// a new kind of action is also a case in the editor's dispatch.

#include "editor/art/ArtLayout.h"

namespace Vexoran::Editor
{
enum class ControlKind
{
    action,         // a click runs the row's action
    parameterToggle // a click flips the row's parameter, through its attachment
};

enum class ControlAction
{
    openSettings,
    previousPreset,
    browsePresets,
    nextPreset,
    savePreset,
    power,
    undo,
    redo,
    abToggle,
    abCopy
};

struct BarControl
{
    const char* name; // the layout name, the component's name and the hover-help key
    Art::DesignRect rect;
    ControlKind kind;
    ControlAction action;
    const char* parameter; // parameterToggle only
    const char* hoverArt;  // a dynamic hover image; null: the shared "bar-hover.png" over the control
    Art::DesignRect hoverReference; // the hover image follows the control from here; empty: fixed at its own place
    const char* face;      // drawn over the control; null: part of the top bar's art
    const char* faceAlternate; // drawn instead while the control's alternate state holds (B live)
};

inline constexpr Art::DesignRect unmapped {};

inline constexpr BarControl barControls[] = {
    { "settingsButton", Art::Layout::settingsButton, ControlKind::action, ControlAction::openSettings, nullptr, "settings-hover.png", unmapped, nullptr, nullptr },
    { "prevPresetButton", Art::Layout::prevPresetButton, ControlKind::action, ControlAction::previousPreset, nullptr, "arrowleft-hover.png", unmapped, nullptr, nullptr },
    { "presetNameButton", Art::Layout::presetNameButton, ControlKind::action, ControlAction::browsePresets, nullptr, "presetbar-hover.png", Art::Layout::presetBarHoverReference, nullptr, nullptr },
    { "nextPresetButton", Art::Layout::nextPresetButton, ControlKind::action, ControlAction::nextPreset, nullptr, "arrowright-hover.png", Art::Layout::arrowRightHoverReference, nullptr, nullptr },
    { "savePresetButton", Art::Layout::savePresetButton, ControlKind::action, ControlAction::savePreset, nullptr, "savebutton-hover.png", Art::Layout::saveButtonHoverReference, nullptr, nullptr },
    { "globalPowerButton", Art::Layout::globalPowerButton, ControlKind::parameterToggle, ControlAction::power, "bypass", "global-off.png", Art::Layout::globalOffHoverReference, nullptr, nullptr },
    { "undoButton", { 52, 338, 92, 78 }, ControlKind::action, ControlAction::undo, nullptr, nullptr, unmapped, "undo.png", nullptr },
    { "redoButton", { 152, 338, 92, 78 }, ControlKind::action, ControlAction::redo, nullptr, nullptr, unmapped, "redo.png", nullptr },
    { "abToggle", { 282, 338, 150, 78 }, ControlKind::action, ControlAction::abToggle, nullptr, nullptr, unmapped, "ab-a.png", "ab-b.png" },
    { "abCopy", { 440, 338, 124, 78 }, ControlKind::action, ControlAction::abCopy, nullptr, nullptr, unmapped, "ab-copy.png", nullptr },
};

inline constexpr const char* barHoverArt = "bar-hover.png";
} // namespace Vexoran::Editor
