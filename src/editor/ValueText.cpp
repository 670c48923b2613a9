#include "editor/ValueText.h"

#include "editor/LayoutRegistry.h"
#include "engine/ParameterIDs.h"

namespace Vexoran::Editor
{
namespace
{
juce::String frequency (float v)
{
    if (v < 1000.0f)
        return juce::String (roundEven (v)) + " Hz";
    return juce::String (v / 1000.0f, 1) + " kHz";
}

juce::String sign (float v) { return v >= 0.0f ? "+" : ""; }

juce::String decibels (float v) { return sign (v) + juce::String (v, 1) + " dB"; }
juce::String milliseconds (float v) { return juce::String (v, 1) + " ms"; }
juce::String bits (float v) { return juce::String (roundEven (v)) + "-bit"; }
juce::String signedPercent (float v) { return sign (v) + juce::String (roundEven (v)) + "%"; }
juce::String percent (float v) { return juce::String (roundEven (v)) + "%"; }
} // namespace

FormatterMap buildFormatterMap()
{
    namespace P = Vexoran::ParamID;
    FormatterMap map;
    for (auto id : { P::eqHpfFreq, P::eqLpfFreq, P::compBoomFreq, P::distDamp, P::resSampleRate })
        map[id] = frequency;
    for (auto id : { P::inputGain, P::outputGain })
        map[id] = decibels;
    for (auto id : { P::compAttack, P::compRelease })
        map[id] = milliseconds;
    map[P::resBitDepth] = bits;
    map[P::compTransients] = signedPercent;
    for (auto id : { P::magnitude, P::masterDryWet, P::compAmount, P::compBoomAmount, P::compBoomDecay, P::distDrive,
                     P::distCrunch, P::tapeSat, P::tapeWow, P::tapeFlutter, P::tapeWear, P::tapeFlux, P::resMix })
        map[id] = percent;
    return map;
}

juce::String valueText (const FormatterMap& formatters, juce::AudioProcessorValueTreeState& parameters,
                        const juce::String& parameterID, float value)
{
    if (auto found = formatters.find (parameterID); found != formatters.end())
        return found->second (value);

    if (auto* parameter = parameters.getParameter (parameterID))
        return parameter->getText (parameter->convertTo0to1 (value), 64);

    return juce::String (value, 2);
}
} // namespace Vexoran::Editor
