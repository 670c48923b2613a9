#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace Vexoran::Editor
{
/** Touching a control wakes what it belongs to: a control of a module that is off switches
    the module on, and any control but the power switch ends a global bypass. Only the
    editor's own edits count (a drag, click or wheel on a control of the window), so host
    automation and state loads never change what plays. Edits are reported from any thread
    without locks; the editor's timer takes what is owed. */
class SwitchOnRule
{
public:
    /** The editor's own edit of a parameter begins or ends (message thread). */
    void beginOwnEdit (const juce::String& parameterID) noexcept;
    void endOwnEdit (const juce::String& parameterID) noexcept;

    /** A listened parameter changed (any thread). */
    void parameterChanged (const juce::String& parameterID) noexcept;

    struct Pending
    {
        uint32_t modulesToWake = 0; // bit i: module i
        bool endBypass = false;
        bool anyChange = false;        // some listened parameter changed
        uint64_t changedParameters = 0; // bit i: listened parameter i (listIndexOf) changed
    };

    /** Takes and clears what changed since the last call (message thread). */
    Pending take() noexcept;

    /** Position of a parameter in the listened list, or -1. */
    static int listIndexOf (const juce::String& parameterID) noexcept;

private:
    std::atomic<uint64_t> ownEdits { 0 };
    std::atomic<uint32_t> dirtyMask { 0 };
    std::atomic<bool> nonBypassChange { false };
    std::atomic<bool> changed { false };
    std::atomic<uint64_t> changedMask { 0 };
};
} // namespace Vexoran::Editor
