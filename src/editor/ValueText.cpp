/*
 * Formats parameter values for read-outs and parses typed values back. The units table ties each
 * formatter to the parameter IDs that use it and to the lower-case suffixes a typed value may
 * carry. buildFormatterMap turns the table into the map valueText uses. parseValueText splits the
 * typed text with splitNumber, scales it by the matched suffix and checks the parameter's range.
 */
#include "editor/ValueText.h"

#include "editor/LayoutRegistry.h"
#include "engine/ParameterIDs.h"

#include <cmath>
#include <vector>

namespace Vexoran::Editor
{
namespace
{
namespace P = Vexoran::ParamID;

juce::String frequency (float v)
{
    // Below 1000 it shows whole hertz, otherwise one decimal of kilohertz, so 2500 gives "2.5
    // kHz".
    if (v < 1000.0f)
        return juce::String (roundEven (v)) + " Hz";
    return juce::String (v / 1000.0f, 1) + " kHz";
}

// Zero and positive values get "+", and negatives carry their own minus, so 3 in decibels reads
// "+3.0 dB".
juce::String sign (float v) { return v >= 0.0f ? "+" : ""; }

juce::String decibels (float v) { return sign (v) + juce::String (v, 1) + " dB"; }
juce::String milliseconds (float v) { return juce::String (v, 1) + " ms"; }
juce::String bits (float v) { return juce::String (roundEven (v)) + "-bit"; }
juce::String signedPercent (float v) { return sign (v) + juce::String (roundEven (v)) + "%"; }
juce::String percent (float v) { return juce::String (roundEven (v)) + "%"; }

/** A unit a read-out shows, and the suffixes a typed value may carry for it with the factor
    each stands for. The empty suffix (the number alone) is always taken as the unit itself. */
struct Suffix
{
    const char* text;
    float factor;
};

struct Unit
{
    Formatter format;
    std::vector<Suffix> suffixes;
    std::vector<const char*> parameters;
};

const std::vector<Unit>& units()
{
    // Suffixes are matched against lower-cased text, so they are written here in lower case.
    static const std::vector<Unit> table = {
        { frequency, { { "hz", 1.0f }, { "k", 1000.0f }, { "khz", 1000.0f } },
          { P::eqHpfFreq, P::eqLpfFreq, P::compBoomFreq, P::distDamp, P::resSampleRate } },
        { decibels, { { "db", 1.0f } }, { P::inputGain, P::outputGain } },
        { milliseconds, { { "ms", 1.0f } }, { P::compAttack, P::compRelease } },
        { bits, { { "bit", 1.0f }, { "-bit", 1.0f }, { "bits", 1.0f }, { "-bits", 1.0f } }, { P::resBitDepth } },
        { signedPercent, { { "%", 1.0f } }, { P::compTransients } },
        { percent, { { "%", 1.0f } },
          { P::magnitude, P::masterDryWet, P::compAmount, P::compBoomAmount, P::compBoomDecay, P::distDrive, P::distCrunch,
            P::tapeSat, P::tapeWow, P::tapeFlutter, P::tapeWear, P::tapeFlux, P::resMix } },
    };
    return table;
}

// A parameter in no row gives nullptr and then accepts only a bare number.
const Unit* unitOf (const juce::String& parameterID)
{
    for (const auto& unit : units())
        for (const auto* id : unit.parameters)
            if (parameterID == id)
                return &unit;
    return nullptr;
}

/** A leading decimal number (sign, digits, one point) and what follows it, or nothing. */
struct NumberAndRest
{
    double number = 0.0;
    juce::String rest;
};

// Example: "-12.5 db" gives -12.5 and "db"; "1.2.3" stops at the second point and leaves ".3"; a
// sign or point with no digit gives nothing.
std::optional<NumberAndRest> splitNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    juce::String digits;
    if (*p == '+' || *p == '-')
        digits << (juce::juce_wchar) p.getAndAdvance();

    auto seenDigit = false, seenPoint = false;
    for (;; ++p)
    {
        const auto c = *p;
        if (c >= '0' && c <= '9')
            seenDigit = true;
        else if (c == '.' && ! seenPoint)
            seenPoint = true;
        else
            break;
        digits << (juce::juce_wchar) c;
    }
    if (! seenDigit)
        return std::nullopt;
    // The rest is trimmed, so "3 khz" and "3khz" both leave "khz".
    return NumberAndRest { digits.getDoubleValue(), juce::String (p).trim() };
}
} // namespace

FormatterMap buildFormatterMap()
{
    FormatterMap map;
    for (const auto& unit : units())
        for (const auto* id : unit.parameters)
            map[id] = unit.format;
    return map;
}

juce::String valueText (const FormatterMap& formatters, juce::AudioProcessorValueTreeState& parameters,
                        const juce::String& parameterID, float value)
{
    // A formatter wins. Otherwise the parameter's own text for its normalised value is used, at
    // most 64 characters, and failing that two decimals.
    if (auto found = formatters.find (parameterID); found != formatters.end())
        return found->second (value);

    if (auto* parameter = parameters.getParameter (parameterID))
        return parameter->getText (parameter->convertTo0to1 (value), 64);

    return juce::String (value, 2);
}

std::optional<float> parseValueText (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID,
                                     const juce::String& text)
{
    auto* parameter = parameters.getParameter (parameterID);
    // The text is trimmed and lower-cased first, so "2.5 KHz" matches the "khz" suffix.
    const auto split = splitNumber (text.trim().toLowerCase());
    if (parameter == nullptr || ! split.has_value())
        return std::nullopt;

    // Factor 0 means no suffix matched yet: "2.5k" on a frequency parameter gives 2500, while
    // "2.5x" is refused.
    auto factor = split->rest.isEmpty() ? 1.0 : 0.0;
    if (const auto* unit = unitOf (parameterID); unit != nullptr && factor == 0.0)
        for (const auto& suffix : unit->suffixes)
            if (split->rest == suffix.text)
                factor = suffix.factor;
    if (factor == 0.0)
        return std::nullopt;

    const auto value = split->number * factor;
    const auto& range = parameter->getNormalisableRange();
    // The read-out rounds, so a value typed as read at either end is taken as that end.
    const auto slack = 1.0e-4 * (double) (range.end - range.start);
    // Example for a 20–20000 range: slack is about 2, so 20001 is taken and clamped to 20000 while
    // 20003 is refused; infinite or NaN values are refused too.
    if (! std::isfinite (value) || value < (double) range.start - slack || value > (double) range.end + slack)
        return std::nullopt;
    return juce::jlimit (range.start, range.end, (float) value);
}
} // namespace Vexoran::Editor
