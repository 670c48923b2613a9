/*
 * Keeps the A/B pair behind one critical section. The pair is filled by initialiseFrom (first
 * window), set (edits) or readFrom (restored state). writeTo stores the non-live side as root
 * attributes, with the values as space-separated "id=value" pairs. readFrom parses them back and
 * falls back to a fresh pair when the attributes are missing. writeTo writes nothing until one of
 * the three filling calls has run.
 */
#include "presets/AbCompare.h"

#include "engine/ParameterLayout.h"
#include "presets/PresetConstants.h"
#include "presets/PresetDocument.h"

namespace Vexoran
{
namespace
{
constexpr const char* letters[] = { "A", "B" };
} // namespace

std::vector<float> AbCompare::plainValuesOf (const juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<float> values;
    values.reserve (parameterSpecs().size());
    for (const auto& spec : parameterSpecs())
    {
        const auto* value = parameters.getRawParameterValue (spec.id);
        // A parameter without a raw value takes its default, so the vector stays aligned with
        // parameterSpecs().
        values.push_back (value != nullptr ? value->load() : spec.defaultValue);
    }
    return values;
}

bool AbCompare::isInitialised() const
{
    const juce::ScopedLock hold (lock);
    return initialised;
}

void AbCompare::initialiseFrom (const juce::AudioProcessorValueTreeState& parameters, const juce::String& presetName, bool presetDirty)
{
    const juce::ScopedLock hold (lock);
    // Reopening the window leaves an existing pair, including one restored from state, untouched.
    if (initialised)
        return;
    mark = { 0, plainValuesOf (parameters), presetName, presetDirty };
    initialised = true;
}

AbMark AbCompare::get() const
{
    const juce::ScopedLock hold (lock);
    return mark;
}

int AbCompare::activeLetter() const
{
    const juce::ScopedLock hold (lock);
    return mark.active;
}

void AbCompare::set (const AbMark& newMark)
{
    const juce::ScopedLock hold (lock);
    mark = newMark;
    // Any other value, such as -1 or 2, becomes A, which keeps letters[mark.active] in range.
    mark.active = mark.active == 1 ? 1 : 0;
    initialised = true;
}

void AbCompare::writeTo (juce::ValueTree& state) const
{
    const juce::ScopedLock hold (lock);
    // A mark whose vector length differs from the parameter count is not written.
    if (! initialised || mark.otherValues.size() != parameterSpecs().size())
        return;

    juce::StringArray pairs;
    for (size_t i = 0; i < parameterSpecs().size(); ++i)
        pairs.add (juce::String (parameterSpecs()[i].id) + "=" + juce::var (static_cast<double> (mark.otherValues[i])).toString());
    state.setProperty (Presets::abActiveAttribute, letters[mark.active], nullptr);
    state.setProperty (Presets::abPresetAttribute, mark.otherPreset, nullptr);
    state.setProperty (Presets::abPresetDirtyAttribute, mark.otherPresetDirty, nullptr);
    state.setProperty (Presets::abValuesAttribute, pairs.joinIntoString (" "), nullptr);
}

void AbCompare::readFrom (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& parameters, const juce::String& presetName,
                          bool presetDirty)
{
    const auto activeText = document.getStringAttribute (Presets::abActiveAttribute);
    // Only an exact "A" or "B" counts; anything else gives -1 and a fresh pair.
    const auto active = activeText == letters[1] ? 1 : (activeText == letters[0] ? 0 : -1);

    AbMark restored;
    if (active >= 0 && document.hasAttribute (Presets::abValuesAttribute))
    {
        // The same gate as the live settings: unknown ids passed over, values snapped into
        // range, a missing or unreadable one at its default.
        juce::StringArray pairs;
        pairs.addTokens (document.getStringAttribute (Presets::abValuesAttribute), " ", {});
        restored.active = active;
        restored.otherPreset = document.getStringAttribute (Presets::abPresetAttribute);
        restored.otherPresetDirty = document.getBoolAttribute (Presets::abPresetDirtyAttribute);
        for (const auto& spec : parameterSpecs())
        {
            auto value = spec.defaultValue;
            // Every pair is scanned, so a later duplicate id overrides an earlier one. An
            // unparsable value resets to the default, and a value of 5 for a 0-1 parameter is
            // snapped to 1.
            for (const auto& pair : pairs)
            {
                float parsed = 0.0f;
                if (pair.upToFirstOccurrenceOf ("=", false, false) == spec.id)
                    if (auto* parameter = parameters.getParameter (spec.id))
                        value = parsePresetValue (pair.fromFirstOccurrenceOf ("=", false, false), parsed)
                                    ? parameter->getNormalisableRange().snapToLegalValue (parsed)
                                    : spec.defaultValue;
            }
            restored.otherValues.push_back (value);
        }
    }
    else
    {
        restored = { 0, plainValuesOf (parameters), presetName, presetDirty };
    }

    // Parsing happens before the lock is taken, so the lock covers only the swap.
    const juce::ScopedLock hold (lock);
    mark = std::move (restored);
    initialised = true;
}
} // namespace Vexoran
