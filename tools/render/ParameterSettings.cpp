#include "ParameterSettings.h"

#include "engine/ParameterLayout.h"

#include <algorithm>
#include <vector>

namespace Vexoran::Render
{
namespace
{
const ParameterSpec* findSpec (const juce::String& id)
{
    for (const auto& spec : parameterSpecs())
        if (id == spec.id)
            return &spec;
    return nullptr;
}

juce::String formatNumber (float v)
{
    return juce::String (v, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String rangeText (const ParameterSpec& spec)
{
    switch (spec.kind)
    {
        case ParameterSpec::Kind::boolean:
            return "off/on";
        case ParameterSpec::Kind::choice:
            return spec.choices->joinIntoString (", ") + " (or 0 .. " + juce::String (spec.choices->size() - 1) + ")";
        case ParameterSpec::Kind::floating:
            break;
    }
    return formatNumber (spec.start) + " .. " + formatNumber (spec.end);
}

bool parseNumber (const juce::String& text, float& result)
{
    const auto t = text.trim();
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
    auto* parameter = parameters.getParameter (id);
    if (spec == nullptr || parameter == nullptr)
        return "unknown parameter '" + id + "' (--list-params lists them)";

    float value = 0.0f;
    bool understood = false;
    switch (spec->kind)
    {
        case ParameterSpec::Kind::boolean: understood = parseSwitch (valueText, value); break;
        case ParameterSpec::Kind::choice: understood = parseChoice (*spec, valueText, value); break;
        case ParameterSpec::Kind::floating: understood = parseNumber (valueText, value); break;
    }

    if (! understood || value < spec->start || value > spec->end)
        return "value '" + valueText + "' for " + id + " is outside its range " + rangeText (*spec);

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
        const auto defaultText = spec.kind == ParameterSpec::Kind::choice ? (*spec.choices)[static_cast<int> (spec.defaultValue)]
                                 : spec.kind == ParameterSpec::Kind::boolean ? juce::String (spec.defaultValue >= 0.5f ? "on" : "off")
                                                                             : formatNumber (spec.defaultValue);
        rows.push_back ({ spec.id, spec.name, rangeText (spec), defaultText });
    }

    // Each column as wide as its longest entry, then a gap, so no entry runs into the next.
    constexpr int gap = 2;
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
