#pragma once

// The e-mail a user writes to support, pre-filled with the facts support asks for first.

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vexoran
{
/** A mailto link to `email` with the subject and a body that leaves room for the problem and
    lists the version, the plug-in format, the host and the system. */
juce::String buildSupportMailLink (const juce::String& email, const juce::String& version, const juce::String& formatName,
                                   const juce::String& host, const juce::String& system);

/** The name of a plug-in format as support reads it ("VST3", "AU", "Standalone"...); empty for
    a value this build does not know. */
juce::String pluginFormatName (juce::AudioProcessor::WrapperType wrapperType);
} // namespace Vexoran
