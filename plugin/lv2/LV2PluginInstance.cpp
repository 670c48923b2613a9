#include "LV2PluginInstance.h"

#include "LV2X11.h"
#include "engine/ParameterIDs.h"

#include <lv2/atom/atom.h>

#include <cmath>

namespace Vexoran::Lv2
{
namespace
{
constexpr int fallbackBlockLength = 4096; // when the host names no maximum, blocks are cut to this

std::unique_ptr<VexoranAudioProcessor> makeProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    std::unique_ptr<VexoranAudioProcessor> made (static_cast<VexoranAudioProcessor*> (createPluginFilter()));
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    made->enableAllBuses();
    return made;
}

LV2_URID mapUri (const LV2_URID_Map& map, const char* uri) { return map.map (map.handle, uri); }
} // namespace

PluginInstance::PluginInstance (double sampleRate, int maximumBlockLength, const LV2_URID_Map& map)
    : messageLoop (keepMessageThread()),
      processor (makeProcessor()),
      stateKeyUrid (mapUri (map, stateKey)),
      programKeyUrid (mapUri (map, programKey)),
      stringUrid (mapUri (map, LV2_ATOM__String)),
      intUrid (mapUri (map, LV2_ATOM__Int))
{
    const auto& specs = parameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        parameters[i] = processor->getParameters().getParameter (specs[i].id);
        jassert (parameters[i] != nullptr);
        links[i].lastPort = defaultPortValue (specs[i]);
        links[i].seenPort = links[i].lastPort;
        links[i].windowValue = links[i].lastPort;
        if (juce::String (specs[i].id) == ParamID::bypass)
            bypassIndex = static_cast<int> (i);
    }
    jassert (bypassIndex >= 0);

    maximumBlock = maximumBlockLength > 0 ? maximumBlockLength : fallbackBlockLength;
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlock);
    processor->prepareToPlay (sampleRate, maximumBlock);
    audio.setSize (2, maximumBlock);
}

thread_local bool PluginInstance::applyingPorts = false;

PluginInstance::~PluginInstance()
{
    processor->releaseResources();
    processor.reset();
}

void PluginInstance::connect (uint32_t port, void* data) noexcept
{
    if (port < numPorts)
        ports[port] = data;
}

void PluginInstance::activate() { processor->reset(); }

void PluginInstance::run (uint32_t numSamples) noexcept
{
    {
        const juce::ScopedValueSetter<bool> applying (applyingPorts, true);
        followPorts (numSamples);
    }

    if (const auto* wheeling = static_cast<const float*> (ports[freeWheeling]))
        processor->setNonRealtime (*wheeling > 0.5f);

    for (uint32_t offset = 0; offset < numSamples; offset += static_cast<uint32_t> (maximumBlock))
        processChunk (offset, std::min (numSamples - offset, static_cast<uint32_t> (maximumBlock)));

    if (auto* latencyOut = static_cast<float*> (ports[latency]))
        *latencyOut = static_cast<float> (processor->getLatencyToReport());
}

void PluginInstance::processChunk (uint32_t offset, uint32_t length) noexcept
{
    const auto samples = static_cast<int> (length);
    audio.setSize (2, samples, false, false, true);
    for (int channel = 0; channel < 2; ++channel)
    {
        if (const auto* in = static_cast<const float*> (ports[audioIn1 + static_cast<uint32_t> (channel)]))
            audio.copyFrom (channel, 0, in + offset, samples);
        else
            audio.clear (channel, 0, samples);
    }

    processor->processBlock (audio, midi);

    for (int channel = 0; channel < 2; ++channel)
        if (auto* out = static_cast<float*> (ports[audioOut1 + static_cast<uint32_t> (channel)]))
            std::copy (audio.getReadPointer (channel), audio.getReadPointer (channel) + samples, out + offset);
}

void PluginInstance::followPorts (uint32_t numSamples) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (const auto* port = static_cast<const float*> (ports[portOfParameter (i)]))
            followPort (i, *port, numSamples);
    followEnabledPort (numSamples);
}

void PluginInstance::followEnabledPort (uint32_t) noexcept
{
    // The host's bypass switch is the plug-in's own "Bypass" seen the other way round: a change
    // of it sets the parameter, so the power button lights and the bypass crossfades as from
    // any other switch. The window writes both ports, so the two never disagree for long.
    const auto* port = static_cast<const float*> (ports[enabled]);
    if (port == nullptr || *port == lastEnabled)
        return;
    lastEnabled = *port;
    if (links[static_cast<size_t> (bypassIndex)].holdLeft > 0)
        return; // the window's own edit is on its way to the host
    applyPort (bypassIndex, *port > 0.5f ? 0.0f : 1.0f);
}

void PluginInstance::followPort (int index, float value, uint32_t numSamples) noexcept
{
    auto& link = links[static_cast<size_t> (index)];
    const auto& spec = parameterSpecs()[static_cast<size_t> (index)];

    if (link.awaitingPort)
    {
        // Restored before the host connected this port: its first value is the baseline.
        link.awaitingPort = false;
        link.lastPort = value;
        link.seenPort = value;
        return;
    }

    if (const auto actions = link.windowActions.load(); actions != link.windowActionsSeen)
    {
        link.windowActionsSeen = actions;
        link.holdLeft = static_cast<int64_t> (windowHoldSeconds * processor->getSampleRate());
    }

    if (link.holdLeft > 0)
    {
        // The window owns the parameter: the port may still hold the value from before its
        // edit, or an echo of an earlier step of a drag. Only the echo of the window's last
        // value after the gesture ends hands the parameter back early.
        const auto echoed = ! link.gesture.load() && isSameSetting (spec, value, link.windowValue.load());
        link.lastPort = value;
        link.seenPort = value;
        link.holdLeft = echoed ? 0 : link.holdLeft - static_cast<int64_t> (numSamples);
        return;
    }

    if (value == link.lastPort)
        return;

    link.lastPort = value;
    applyPort (index, value);
    link.seenPort = value;
}

void PluginInstance::applyPort (int index, float value) noexcept
{
    auto& param = parameter (index);
    const auto& range = param.getNormalisableRange();
    const auto normalised = param.convertTo0to1 (juce::jlimit (range.start, range.end, value));
    if (normalised == param.getValue())
        return;

    // As the framework's own wrappers apply host automation: the parameter tree's raw values,
    // which the engine reads, follow the listeners; the processor's listeners are atomics only.
    param.setValue (normalised);
    param.sendValueChangedMessageToListeners (normalised);
}

void PluginInstance::takePortsAsTheyAre() noexcept
{
    if (const auto* port = static_cast<const float*> (ports[enabled]))
        lastEnabled = *port;

    // A restored state is what plays. The ports still hold whatever the host had before, and
    // only a change of theirs after this is a setting (a session from before the ports
    // existed sets none; a newer one sets the values its state holds).
    for (int i = 0; i < numParameters; ++i)
    {
        auto& link = links[static_cast<size_t> (i)];
        if (const auto* port = static_cast<const float*> (ports[portOfParameter (i)]))
        {
            link.lastPort = *port;
            link.seenPort = *port;
        }
        else
        {
            link.awaitingPort = true;
        }
    }
}

void PluginInstance::windowWrote (int index, float value) noexcept
{
    auto& link = links[static_cast<size_t> (index)];
    link.windowValue = value;
    link.windowActions.fetch_add (1);
}

void PluginInstance::windowGesture (int index, bool active) noexcept
{
    auto& link = links[static_cast<size_t> (index)];
    link.gesture = active;
    link.windowActions.fetch_add (1);
}

LV2_State_Status PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();
    return store (handle, stateKeyUrid, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, stringUrid, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;

    // The first release's one preset named a program and changed nothing.
    if (retrieve (handle, programKeyUrid, &size, &type, &flags) != nullptr && type == intUrid)
        return LV2_STATE_SUCCESS;

    const auto* data = retrieve (handle, stateKeyUrid, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != stringUrid)
        return LV2_STATE_ERR_BAD_TYPE;

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String (static_cast<const char*> (data), size)))
        return LV2_STATE_ERR_UNKNOWN;

    // The host calls this outside the audio thread's functions, never during a block.
    processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    takePortsAsTheyAre();
    return LV2_STATE_SUCCESS;
}
} // namespace Vexoran::Lv2
