/*
 * Turns command-line parameter text into engine parameter values, and lists the parameters, all
 * from the table that parameterSpecs() returns. applySetting finds the spec by its ID in any
 * letter case and parses the text by the spec's kind. It then checks the value against the spec's
 * start and end in its own units, and only after that converts it to the 0..1 form the parameter
 * takes. Refusals reuse rangeText, so an error shows the same range that describeParameters lists,
 * and an unknown ID is answered with suggestions from suggestIds.
 */
#include "ParameterSettings.h"

#include "NameMatching.h"

#include "engine/ParameterLayout.h"

#include <algorithm>
#include <vector>

namespace Vexoran::Render
{
namespace
{
// Cap on how many IDs one error message suggests.
constexpr int maximumSuggestions = 3;

/** The parameter with the ID, in any letter case. */
const ParameterSpec* findSpec (const juce::String& id)
{
    for (const auto& spec : parameterSpecs())
        if (id.equalsIgnoreCase (spec.id))
            return &spec;
    return nullptr;
}

/** The IDs closest to an unknown one; a parameter's name typed as one word ("drivemode" for
    "Drive Mode") counts as closest of all, as people type what the window shows. */
juce::String suggestIds (const juce::String& typed)
{
    // Whole-name matches come first: looseForm is applied to both sides and spaces are dropped
    // before comparing. Each match is shown as "id (name)".
    juce::StringArray ids;
    for (const auto& spec : parameterSpecs())
        if (looseForm (spec.name).removeCharacters (" ") == looseForm (typed).removeCharacters (" "))
            ids.add (juce::String (spec.id) + " (" + spec.name + ")");

    juce::StringArray allIds;
    for (const auto& spec : parameterSpecs())
        allIds.add (spec.id);
    // The rest is filled from the nearest IDs by closestNames. The startsWith test skips an ID
    // that is already the first entry in its "id (name)" form. While ids is empty, ids[0] is an
    // empty JUCE String, so nothing is skipped.
    for (const auto& id : closestNames (allIds, typed, maximumSuggestions))
        if (ids.size() < maximumSuggestions && ! ids.contains (id) && ! ids[0].startsWith (id + " "))
            ids.add (id);

    return ids.isEmpty() ? juce::String (" (--list-params lists them)") : "; did you mean " + ids.joinIntoString (", ") + "?";
}

juce::String formatNumber (float v)
{
    // Two decimals, then trailing zeros and a bare point are dropped: 2.50 gives "2.5" and 100.00
    // gives "100".
    return juce::String (v, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String rangeText (const ParameterSpec& spec)
{
    switch (spec.kind)
    {
        case ParameterSpec::Kind::boolean:
            return "off/on";
        case ParameterSpec::Kind::choice:
            // Example: choices A, B, C give "A, B, C (or 0 .. 2)".
            return spec.choices->joinIntoString (", ") + " (or 0 .. " + juce::String (spec.choices->size() - 1) + ")";
        case ParameterSpec::Kind::floating:
            break;
    }
    return formatNumber (spec.start) + " .. " + formatNumber (spec.end);
}

bool parseNumber (const juce::String& text, float& result)
{
    const auto t = text.trim();
    // The character filter turns away words such as "inf" or "nan". An overflowing "1e999" passes
    // it but reads as infinity, and the isfinite test refuses it.
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    const auto v = t.getDoubleValue();
    if (! std::isfinite (v))
        return false;
    result = static_cast<float> (v);
    return true;
}

bool parseSwitch (const juce::String& text, float& result)
{
    const auto t = text.trim().toLowerCase();
    // yes and no are accepted as well, in any letter case, since the text is lower-cased first.
    if (t == "on" || t == "true" || t == "1" || t == "yes")
        result = 1.0f;
    else if (t == "off" || t == "false" || t == "0" || t == "no")
        result = 0.0f;
    else
        return false;
    return true;
}

bool parseChoice (const ParameterSpec& spec, const juce::String& text, float& result)
{
    // Names match ignoring case. Failing that, only a whole number is taken here, so "1.5" fails,
    // while "7" goes on to applySetting's check against start and end.
    const auto index = spec.choices->indexOf (text.trim(), true);
    if (index >= 0)
    {
        result = static_cast<float> (index);
        return true;
    }
    return parseNumber (text, result) && result == std::floor (result);
}
} // namespace

juce::String applySetting (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, const juce::String& valueText)
{
    const auto* spec = findSpec (id);
    // The parameter is fetched by the spec's own ID, not the typed one, so any letter case of an
    // ID reaches the same parameter.
    auto* parameter = spec != nullptr ? parameters.getParameter (spec->id) : nullptr;
    if (parameter == nullptr)
        return "unknown parameter '" + id + "'" + suggestIds (id);

    const auto prefix = "value '" + valueText + "' for " + spec->id;
    float value = 0.0f;
    switch (spec->kind)
    {
        case ParameterSpec::Kind::boolean:
            if (! parseSwitch (valueText, value))
                return prefix + " is not on or off";
            break;
        case ParameterSpec::Kind::choice:
            if (! parseChoice (*spec, valueText, value))
                return prefix + " is not one of " + rangeText (*spec);
            break;
        case ParameterSpec::Kind::floating:
            if (! parseNumber (valueText, value))
                return prefix + " is not a number (its range is " + rangeText (*spec) + ")";
            break;
    }

    // The range check is done in the parameter's own units, before conversion. Every refusal
    // returns before setValueNotifyingHost, so a refused value leaves the parameter unchanged.
    if (value < spec->start || value > spec->end)
        return prefix + " is outside its range " + rangeText (*spec);

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return {};
}

juce::String describeParameters()
{
    struct Row
    {
        juce::String id, name, range, defaultText;
    };

    std::vector<Row> rows;
    for (const auto& spec : parameterSpecs())
    {
        // A choice's default is stored as an index and shown by its name; a switch's default reads
        // "on" from 0.5 up.
        const auto defaultText = spec.kind == ParameterSpec::Kind::choice ? (*spec.choices)[static_cast<int> (spec.defaultValue)]
                                 : spec.kind == ParameterSpec::Kind::boolean ? juce::String (spec.defaultValue >= 0.5f ? "on" : "off")
                                                                             : formatNumber (spec.defaultValue);
        rows.push_back ({ spec.id, spec.name, rangeText (spec), defaultText });
    }

    // Each column as wide as its longest entry, then a gap, so no entry runs into the next.
    constexpr int gap = 2;
    // Example: IDs of 9 and 12 characters give idWidth 12, so in every row the name column starts
    // 14 characters in.
    int idWidth = 0, nameWidth = 0, rangeWidth = 0;
    for (const auto& row : rows)
    {
        idWidth = std::max (idWidth, row.id.length());
        nameWidth = std::max (nameWidth, row.name.length());
        rangeWidth = std::max (rangeWidth, row.range.length());
    }

    juce::String text;
    for (const auto& row : rows)
        text << row.id.paddedRight (' ', idWidth + gap) << row.name.paddedRight (' ', nameWidth + gap)
             << row.range.paddedRight (' ', rangeWidth + gap) << "default " << row.defaultText << "\n";
    return text;
}
} // namespace Vexoran::Render
