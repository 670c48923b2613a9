#pragma once

#include "LV2X11.h"
#include "LV2Ports.h"
#include "engine/VexoranAudioProcessor.h"

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

namespace Vexoran::Lv2
{
/** One LV2 instance: the processor, its 41 parameters as control input ports, and the
    bookkeeping that lets the window and the host write the same parameters without either
    undoing the other.

    The host's port values are what the engine plays, but a port is applied only when its
    value changed since the last block: a window edit is never undone by a port that still
    holds the value from before it. While the window owns a parameter (a gesture, or a value
    written to the host that has not come back on the port yet) the port is ignored, for at
    most `windowHoldSeconds` after the window's last action, so automation is never locked out.
*/
class PluginInstance
{
public:
    PluginInstance (double sampleRate, int maximumBlockLength, const LV2_URID_Map& map);
    ~PluginInstance();

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    VexoranAudioProcessor& getProcessor() noexcept { return *processor; }
    juce::RangedAudioParameter& parameter (int index) const noexcept { return *parameters[static_cast<size_t> (index)]; }

    // The window's side, message thread.
    /** The window wrote `value` (in the parameter's units) to the host's port. */
    void windowWrote (int index, float value) noexcept;
    void windowGesture (int index, bool active) noexcept;
    /** The port's value as the engine last read it. */
    float portValueSeen (int index) const noexcept { return links[static_cast<size_t> (index)].seenPort.load(); }
    /** The value the window last wrote, and whether it still waits for the host. */
    float windowValue (int index) const noexcept { return links[static_cast<size_t> (index)].windowValue.load(); }
    /** True on the thread that is applying the host's port values: the processor's listeners
        hear those changes there, and they are no window edits to write back. */
    static bool isApplyingPortsOnThisThread() noexcept { return applyingPorts; }

    /** The parameter the host's bypass switch ("enabled", inverted) stands for. */
    int bypassParameterIndex() const noexcept { return bypassIndex; }

    static constexpr double windowHoldSeconds = 1.0;

private:
    struct ParameterLink
    {
        float lastPort = 0.0f; // audio thread
        std::atomic<float> seenPort { 0.0f };
        std::atomic<float> windowValue { 0.0f };
        std::atomic<uint32_t> windowActions { 0 };
        uint32_t windowActionsSeen = 0; // audio thread
        std::atomic<bool> gesture { false };
        int64_t holdLeft = 0; // audio thread, samples
        bool awaitingPort = false; // restored before the port was connected
    };

    void followPorts (uint32_t numSamples) noexcept;
    void followEnabledPort (uint32_t numSamples) noexcept;
    void followPort (int index, float value, uint32_t numSamples) noexcept;
    void applyPort (int index, float value) noexcept;
    void takePortsAsTheyAre() noexcept;
    void processChunk (uint32_t offset, uint32_t length) noexcept;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<MessageLoopHold> messageLoop;
    std::unique_ptr<VexoranAudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    std::array<ParameterLink, numParameters> links;
    std::array<void*, numPorts> ports {};
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    int maximumBlock = 0;
    int bypassIndex = -1;
    float lastEnabled = 1.0f; // audio thread: the host's bypass switch as last followed
    static thread_local bool applyingPorts;

    LV2_URID stateKeyUrid, programKeyUrid, stringUrid, intUrid;
};
} // namespace Vexoran::Lv2
