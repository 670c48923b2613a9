#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace Vexoran::Editor
{
/** The editor's test and tuning switches from the environment. Each is a number: set when
    its value parses to a non-zero integer ("1"), unset when empty, "0" or not a number. */
struct EditorSwitches
{
    bool headlessRender = false;   // VEXORAN_HEADLESS_RENDER: the timer treats the editor as showing
    bool forceHover = false;       // VEXORAN_FORCE_HOVER: every preset-bar highlight drawn
    int forceSettings = 0;         // VEXORAN_FORCE_SETTINGS: open the settings window once (2+: twice)
    bool forcePresets = false;     // VEXORAN_FORCE_PRESETS: open the preset browser once
    bool teardownForceTimeout = false; // VEXORAN_TEARDOWN_FORCE_TIMEOUT: no waiting for workers at close

    using Reader = std::function<std::optional<juce::String> (const char* name)>;
    static EditorSwitches parse (const Reader& read);
    static EditorSwitches fromEnvironment();
};

/** Waits at teardown share one bound: each worker gets what is left of it, not a bound of its own. */
class WaitBudget
{
public:
    WaitBudget (double totalMs, std::function<double()> clockMs);
    /** Milliseconds left, never negative. */
    int remainingMs() const;

private:
    std::function<double()> clock;
    double deadline;
};
} // namespace Vexoran::Editor
