/*
 * Reads the editor's switches through a reader function, so tests can supply values without the
 * environment. Time budgets for waits at teardown are computed against an injected clock.
 */
#include "editor/EditorSwitches.h"

#include <cstdlib>

namespace Vexoran::Editor
{
namespace
{
int numeric (const std::optional<juce::String>& value)
{
    // A missing value reads as 0, as does any text that `getIntValue` cannot parse. For example, "
    // 2 " gives 2.
    return value.has_value() ? value->trim().getIntValue() : 0;
}
} // namespace

EditorSwitches EditorSwitches::parse (const Reader& read)
{
    EditorSwitches s;
    s.headlessRender = numeric (read ("VEXORAN_HEADLESS_RENDER")) != 0;
    s.forceHover = numeric (read ("VEXORAN_FORCE_HOVER")) != 0;
    // A negative count is clamped to 0.
    s.forceSettings = juce::jmax (0, numeric (read ("VEXORAN_FORCE_SETTINGS")));
    s.forcePresets = numeric (read ("VEXORAN_FORCE_PRESETS")) != 0;
    s.teardownForceTimeout = numeric (read ("VEXORAN_TEARDOWN_FORCE_TIMEOUT")) != 0;
    return s;
}

EditorSwitches EditorSwitches::fromEnvironment()
{
    return parse ([] (const char* name) -> std::optional<juce::String>
                  {
                      if (const auto* value = std::getenv (name))
                          return juce::String::fromUTF8 (value);
                      return std::nullopt;
                  });
}

// The deadline is fixed once, from the clock at construction. `clock` is declared before
// `deadline`, so it is set in time for this call.
WaitBudget::WaitBudget (double totalMs, std::function<double()> clockMs)
    : clock (std::move (clockMs)), deadline (clock() + totalMs)
{
}

int WaitBudget::remainingMs() const
{
    // Once the deadline has passed this returns 0; for example, a 500 ms budget checked 620 ms
    // later gives 0, not -120.
    return (int) juce::jmax (0.0, deadline - clock());
}
} // namespace Vexoran::Editor
