/*
 * Gives each listened parameter a fixed bit, its position in the walk over the module table, and
 * keeps lock-free masks of what changed. beginOwnEdit and endOwnEdit set and clear that bit in
 * ownEdits. parameterChanged may run on any thread: it records the change and, only while that bit
 * is set, the module to switch on and whether bypass should end. take swaps every mask back to
 * zero for the caller.
 */
#include "editor/SwitchOnRule.h"

#include "editor/ModuleTable.h"

#include <cstring>

namespace Vexoran::Editor
{
namespace
{
constexpr const char* bypassID = "bypass";

// The walk order fixes the bit numbers: each module's non-null controls, then its enable
// parameter, then the other listened parameters.
template <typename Function>
void forEachListened (Function&& function)
{
    for (const auto& module : modules)
    {
        for (auto* control : module.controls)
            if (control != nullptr)
                function (control);
        function (module.enableParameter);
    }
    for (auto* id : otherListenedParameters)
        function (id);
}
} // namespace

int moduleOfControl (const char* parameterID) noexcept
{
    // Searches controls only, so a module's enable parameter gives -1.
    for (int i = 0; i < (int) std::size (modules); ++i)
        for (auto* control : modules[i].controls)
            if (control != nullptr && std::strcmp (control, parameterID) == 0)
                return i;
    return -1;
}

int SwitchOnRule::listIndexOf (const juce::String& parameterID) noexcept
{
    int index = 0, found = -1;
    forEachListened ([&] (const char* id)
                     {
                         if (found < 0 && parameterID == id)
                             found = index;
                         ++index;
                     });
    // Positions from 64 on give -1 so every index fits the 64-bit masks; an unknown ID also stays
    // -1.
    return found < 64 ? found : -1;
}

void SwitchOnRule::beginOwnEdit (const juce::String& parameterID) noexcept
{
    if (const auto i = listIndexOf (parameterID); i >= 0)
        ownEdits.fetch_or (uint64_t { 1 } << i);
}

void SwitchOnRule::endOwnEdit (const juce::String& parameterID) noexcept
{
    if (const auto i = listIndexOf (parameterID); i >= 0)
        ownEdits.fetch_and (~(uint64_t { 1 } << i));
}

void SwitchOnRule::parameterChanged (const juce::String& parameterID) noexcept
{
    const auto i = listIndexOf (parameterID);
    if (i >= 0)
        changedMask.fetch_or (uint64_t { 1 } << i);
    if (i >= 0 && ((ownEdits.load() >> i) & 1u) != 0)
    {
        const auto module = moduleOfControl (parameterID.toRawUTF8());
        // Modules from 32 on are never woken, since their bit would not fit the 32-bit mask.
        if (module >= 0 && module < 32)
            dirtyMask.fetch_or (uint32_t { 1 } << module);
        if (parameterID != bypassID)
            nonBypassChange.store (true);
    }
    changed.store (true);
}

SwitchOnRule::Pending SwitchOnRule::take() noexcept
{
    Pending pending;
    // changed is cleared before the masks, so a change landing in between sets it again and the
    // next call reports it, possibly with empty masks.
    if (! changed.exchange (false))
        return pending;
    pending.anyChange = true;
    pending.modulesToWake = dirtyMask.exchange (0);
    pending.endBypass = nonBypassChange.exchange (false);
    pending.changedParameters = changedMask.exchange (0);
    return pending;
}
} // namespace Vexoran::Editor
