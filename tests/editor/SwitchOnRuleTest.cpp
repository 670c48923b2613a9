/*
 * Tests two editor helpers. SwitchOnRule gathers what parameter changes owe the editor. Each
 * change tested sets anyChange. Only a change that arrives between beginOwnEdit and endOwnEdit for
 * the same ID also sets its module's bit and ends bypass. take() hands over what has built up and
 * clears it. The rule's list slots are checked against the module table, and each module's enable
 * ID against the typed parameter specs. EditorSwitches::parse reads its switches through a lookup
 * callback, and WaitBudget shares one teardown allowance across successive waits using a clock it
 * is given.
 */
#include "editor/EditorSwitches.h"
#include "editor/ModuleTable.h"
#include "editor/SwitchOnRule.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Vexoran::Editor;

namespace
{
// Masks expected in modulesToWake; they must match the bits SwitchOnRule assigns, so the
// compressor is bit 4 (value 16), not bit 2.
constexpr uint32_t driveBit = 1u << 0, tapeBit = 1u << 1, compressorBit = 1u << 4;

// One complete edit by the window: the change counts as the editor's own only because it lands
// inside the begin/end bracket; the same call outside it is treated as the host's.
void ownEdit (SwitchOnRule& rule, const char* parameterID)
{
    rule.beginOwnEdit (parameterID);
    rule.parameterChanged (parameterID);
    rule.endOwnEdit (parameterID);
}
} // namespace

//==============================================================================
TEST (SwitchOnRuleTest, OwnEditOfAModuleControlWakesItsModuleAndEndsBypass)
{
    SwitchOnRule rule;
    ownEdit (rule, "distDrive");

    // take() returns everything since the last take and resets it, as the second call shows.
    const auto pending = rule.take();
    EXPECT_TRUE (pending.anyChange);
    EXPECT_EQ (pending.modulesToWake, driveBit);
    EXPECT_TRUE (pending.endBypass);

    const auto again = rule.take();
    EXPECT_FALSE (again.anyChange) << "take() clears";
    EXPECT_EQ (again.modulesToWake, 0u);
    EXPECT_FALSE (again.endBypass);
}

TEST (SwitchOnRuleTest, HostAutomationOnlyAsksForARepaint)
{
    SwitchOnRule rule;
    // Module controls, a master control, a module switch and the power switch alike: with no own
    // edit open, none wakes a module or ends bypass.
    for (const auto* id : { "distDrive", "tapeSat", "compAmount", "inputGain", "distEnabled", "bypass" })
    {
        rule.parameterChanged (id);
        const auto pending = rule.take();
        EXPECT_TRUE (pending.anyChange) << id;
        EXPECT_EQ (pending.modulesToWake, 0u) << id;
        EXPECT_FALSE (pending.endBypass) << id;
    }

    // A change arriving after the edit ended is the host's again.
    rule.beginOwnEdit ("distDrive");
    rule.endOwnEdit ("distDrive");
    // The order matters: the change comes after endOwnEdit, so distDrive is no longer marked as
    // being edited.
    rule.parameterChanged ("distDrive");
    EXPECT_EQ (rule.take().modulesToWake, 0u);
}

TEST (SwitchOnRuleTest, WhatEachOwnEditOwes)
{
    struct Case
    {
        const char* parameterID;
        uint32_t modules;
        bool endBypass;
    };
    const Case cases[] = {
        { "distDrive", driveBit, true },
        { "distMode", driveBit, true }, // listed twice (module control and other parameter): still the module's
        { "tapeFlux", tapeBit, true },
        { "compRelease", compressorBit, true },
        { "inputGain", 0u, true },   // a master control ends bypass but wakes nothing
        { "magnitude", 0u, true },
        { "distEnabled", 0u, true }, // a module switch ends bypass and is itself the module's state
        { "bypass", 0u, false },     // the power switch never ends its own bypass
    };
    for (const auto& c : cases)
    {
        // A fresh rule per case, since results accumulate until taken and would leak between
        // cases.
        SwitchOnRule rule;
        ownEdit (rule, c.parameterID);
        const auto pending = rule.take();
        EXPECT_TRUE (pending.anyChange) << c.parameterID;
        EXPECT_EQ (pending.modulesToWake, c.modules) << c.parameterID;
        EXPECT_EQ (pending.endBypass, c.endBypass) << c.parameterID;
    }
}

TEST (SwitchOnRuleTest, OwnEditsOfSeveralParametersAccumulateUntilTaken)
{
    SwitchOnRule rule;
    rule.beginOwnEdit ("distDrive");
    rule.beginOwnEdit ("compAmount");
    rule.parameterChanged ("distDrive");
    // tapeSat changes while only distDrive and compAmount are being edited, so the tape bit must
    // stay out of the result.
    rule.parameterChanged ("tapeSat"); // not being edited by the window
    rule.parameterChanged ("compAmount");
    // Only distDrive's edit ends; compAmount's stays open, which the second half relies on.
    rule.endOwnEdit ("distDrive");

    auto pending = rule.take();
    // 1 | 16 = 17: drive and compressor, no tape.
    EXPECT_EQ (pending.modulesToWake, driveBit | compressorBit);
    EXPECT_TRUE (pending.endBypass);

    // The compressor edit is still under way.
    rule.parameterChanged ("compAmount");
    pending = rule.take();
    EXPECT_EQ (pending.modulesToWake, compressorBit);
}

TEST (SwitchOnRuleTest, EveryListedParameterHasItsOwnSlot)
{
    std::set<int> slots;
    int listed = 0;
    const auto check = [&] (const char* id)
    {
        // Each module control and enable parameter needs a distinct index in [0, 64); an unknown
        // ID gives -1.
        const auto slot = SwitchOnRule::listIndexOf (id);
        EXPECT_GE (slot, 0) << id;
        EXPECT_LT (slot, 64) << id;
        slots.insert (slot);
        ++listed;
    };
    for (const auto& module : modules)
    {
        // Empty entries in a module's controls are skipped.
        for (const auto* control : module.controls)
            if (control != nullptr)
                check (control);
        check (module.enableParameter);
    }
    // Two IDs on one slot would leave the set one smaller than the count, e.g. 20 checks but 19
    // slots.
    EXPECT_EQ ((int) slots.size(), listed) << "module parameters share no slot";
    EXPECT_EQ (SwitchOnRule::listIndexOf ("noSuchParameter"), -1);
}

TEST (SwitchOnRuleTest, EachModuleReadsTheEnableParameterItWrites)
{
    // The window writes a module's switch by its ID and reads it back by its typed id.
    const auto& specs = Vexoran::parameterSpecs();
    for (const auto& module : modules)
        EXPECT_STREQ (specs[static_cast<size_t> (module.enable)].id, module.enableParameter) << module.titleLayout;
}

//==============================================================================
TEST (EditorSwitchesTest, ParsesEachValue)
{
    struct Case
    {
        const char* value;
        bool flag;     // the on/off switches: set by a non-zero number
        int settings;  // VEXORAN_FORCE_SETTINGS: its integer
    };
    // Each value is given to all five variables at once: a flag is on for any non-zero number,
    // text that is not a number reads as 0, and surrounding spaces are ignored (" 3 " gives 3).
    const Case cases[] = {
        { "", false, 0 }, { "0", false, 0 }, { "1", true, 1 }, { "2", true, 2 }, { "abc", false, 0 }, { " 3 ", true, 3 },
    };
    const char* flags[] = { "VEXORAN_HEADLESS_RENDER", "VEXORAN_FORCE_HOVER", "VEXORAN_FORCE_PRESETS", "VEXORAN_TEARDOWN_FORCE_TIMEOUT" };

    for (const auto& c : cases)
    {
        std::map<std::string, juce::String> variables;
        for (const auto* name : flags)
            variables[name] = c.value;
        variables["VEXORAN_FORCE_SETTINGS"] = c.value;

        // parse sees variables only through this callback, so the test feeds them from the map; a
        // name not in it yields nullopt.
        const auto s = EditorSwitches::parse ([&] (const char* name) -> std::optional<juce::String>
                                              {
                                                  if (auto found = variables.find (name); found != variables.end())
                                                      return found->second;
                                                  return std::nullopt;
                                              });
        SCOPED_TRACE (std::string ("value \"") + c.value + "\"");
        EXPECT_EQ (s.headlessRender, c.flag);
        EXPECT_EQ (s.forceHover, c.flag);
        EXPECT_EQ (s.forcePresets, c.flag);
        EXPECT_EQ (s.teardownForceTimeout, c.flag);
        EXPECT_EQ (s.forceSettings, c.settings);
    }

    // With no variable set, every switch stays off.
    const auto none = EditorSwitches::parse ([] (const char*) -> std::optional<juce::String> { return std::nullopt; });
    EXPECT_FALSE (none.headlessRender);
    EXPECT_FALSE (none.forceHover);
    EXPECT_FALSE (none.forcePresets);
    EXPECT_FALSE (none.teardownForceTimeout);
    EXPECT_EQ (none.forceSettings, 0);

    const auto negative = EditorSwitches::parse ([] (const char*) -> std::optional<juce::String> { return juce::String ("-3"); });
    // A negative forced-settings number reads as 0.
    EXPECT_EQ (negative.forceSettings, 0);
}

TEST (EditorSwitchesTest, WaitsAtTeardownShareOneBudget)
{
    double now = 5000.0;
    // remainingMs is the allowance minus the time elapsed since construction, never below 0: at
    // 5100 it is 150 - 100 = 50.
    const WaitBudget budget (150.0, [&now] { return now; });
    EXPECT_EQ (budget.remainingMs(), 150);

    now += 100.0; // the first worker took 100 ms
    EXPECT_EQ (budget.remainingMs(), 50) << "the second wait gets what is left";
    now += 100.0;
    EXPECT_EQ (budget.remainingMs(), 0) << "never negative";
    now += 1.0e6;
    EXPECT_EQ (budget.remainingMs(), 0);

    // A zero allowance leaves nothing from the start.
    const WaitBudget none (0.0, [&now] { return now; });
    EXPECT_EQ (none.remainingMs(), 0);
}
