/*
 * Folds text so that preset names and queries can be compared loosely, and sets up the browser's
 * search field. `foldForSearch` walks the text one code point at a time: combining marks are
 * dropped, code points in U+00C0..U+017F are looked up in two base-letter tables (ligatures spelt
 * out through `ligature`), and everything else is only lower-cased. `matchesSearch` folds both the
 * trimmed query and the name and tests for a substring. The field keeps the browser's navigation
 * keys out of its own editing and hands them to `onBrowserKey`.
 */
#include "editor/windows/PresetSearch.h"

#include "editor/art/ArtConstants.h"

namespace Vexoran
{
namespace
{
// Base letters of U+00C0..U+017F in order: '*' keeps the character as it is, '#' is a
// ligature spelt out below. Lower and upper case map alike; case is folded afterwards.
constexpr const char latin1Letters[] = "aaaaaa#ceeeeiiiidnooooo*ouuuuy*#"
                                       "aaaaaa#ceeeeiiiidnooooo*ouuuuy*y";
constexpr const char extendedALetters[] = "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii##jjkkk"
                                          "llllllllllnnnnnnnnnoooooo##rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
// The tables are indexed by `c - 0xC0` and `c - 0x100`, so their lengths must be exactly 64 and
// 128 characters; these checks stop the build before a short table could be read past its end.
static_assert (sizeof (latin1Letters) - 1 == 0x100 - 0xC0);
static_assert (sizeof (extendedALetters) - 1 == 0x180 - 0x100);

constexpr juce::juce_wchar firstFolded = 0xC0, firstExtendedA = 0x100, pastExtendedA = 0x180;
constexpr juce::juce_wchar firstCombiningMark = 0x300, pastCombiningMarks = 0x370;

// Only consulted for a table entry of '#'; gives the letters that replace the character, and
// nullptr for any code point it does not know.
const char* ligature (juce::juce_wchar c)
{
    switch (c)
    {
        case 0xC6:
        case 0xE6: return "ae";
        case 0xDF: return "ss";
        case 0x132:
        case 0x133: return "ij";
        case 0x152:
        case 0x153: return "oe";
        default: return nullptr;
    }
}

constexpr juce::uint8 placeholderAlpha = 0x8C;
constexpr const char* placeholderText = "Search";
} // namespace

juce::String foldForSearch (const juce::String& text)
{
    juce::String folded;
    // A reservation only: the result can still grow past it, since a ligature appends two letters
    // in place of one character.
    folded.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Marks in U+0300..U+036F are skipped, so a letter followed by a combining mark folds to
        // the letter alone.
        if (c >= firstCombiningMark && c < pastCombiningMarks)
            continue;
        // Outside the two table ranges the character is only lower-cased by the framework,
        // whatever script it belongs to.
        if (c < firstFolded || c >= pastExtendedA)
        {
            folded << juce::CharacterFunctions::toLowerCase (c);
            continue;
        }

        // The range check above guarantees that exactly one of the two indexes is in bounds: 0..63
        // into the first table, 0..127 into the second.
        const auto letter = c < firstExtendedA ? latin1Letters[c - firstFolded] : extendedALetters[c - firstExtendedA];
        if (letter == '#')
            folded << ligature (c);
        else if (letter == '*')
            folded << juce::CharacterFunctions::toLowerCase (c);
        else
            folded << letter;
    }
    return folded;
}

bool matchesSearch (const juce::String& name, const juce::String& query)
{
    // Only the query is trimmed. A query that folds to nothing (spaces only, or only combining
    // marks) matches every name.
    const auto folded = foldForSearch (query.trim());
    return folded.isEmpty() || foldForSearch (name).contains (folded);
}

//==============================================================================
PresetSearchField::PresetSearchField() : juce::TextEditor ("presetSearch")
{
    namespace Palette = Art::Palette;
    const auto ink = juce::Colour (Palette::darkBrown);

    // The accessible title reuses the placeholder word, because the field has no visible label of
    // its own.
    setTitle (placeholderText);
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    // Tab is not typed into the field, so it stays free to move the keyboard focus.
    setTabKeyUsedAsCharacter (false);
    setScrollbarsShown (false);
    setPopupMenuEnabled (false);
    setTextToShowWhenEmpty (placeholderText, juce::Colour (Palette::brown).withAlpha (placeholderAlpha));
    setColour (juce::TextEditor::textColourId, ink);
    setColour (juce::TextEditor::highlightedTextColourId, ink);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (Palette::amber));
    setColour (juce::CaretComponent::caretColourId, ink);
    // The field's frame and paper are its art, drawn by the browser.
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setJustification (juce::Justification::centredLeft);
    setIndents (0, 0);
}

// Up, Down, Return and Escape go to `onBrowserKey` when it is set, and its answer is returned as
// this field's answer. Without it, and for every other key, the text editor's own handling runs.
bool PresetSearchField::keyPressed (const juce::KeyPress& key)
{
    const auto browsers =
        key == juce::KeyPress::upKey || key == juce::KeyPress::downKey || key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey;
    if (browsers && onBrowserKey)
        return onBrowserKey (key);
    return juce::TextEditor::keyPressed (key);
}
} // namespace Vexoran
