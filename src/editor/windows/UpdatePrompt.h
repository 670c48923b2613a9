#pragma once

#include "editor/art/ArtConstants.h"
#include "editor/windows/HitAreas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace Vexoran
{
/** The fixed texts, measures and colours of the update prompt. */
namespace UpdatePromptDesign
{
namespace Texts
{
inline constexpr const char* accessibleTitle = "Update available";
inline constexpr const char* title = "NEW VERSION AVAILABLE";
inline constexpr const char* installed = "Installed ";
inline constexpr const char* latest = "   ->   Latest ";
inline constexpr const char* explanation = "DOWNLOAD UPDATE opens the release page in your browser. The installer replaces the "
                                           "plug-in in place - your presets are not touched.";
inline constexpr const char* whatsNew = "What's new: ";
inline constexpr const char* later = "LATER";
inline constexpr const char* download = "DOWNLOAD UPDATE";
inline constexpr const char* skip = "Skip this version";
inline constexpr const char* ellipsis = "...";
} // namespace Texts

namespace Limits
{
inline constexpr int notesLength = 160; // longer notes keep their first 157 characters and "..."
inline constexpr int notesCut = 157;
inline constexpr juce::juce_wchar firstPrintable = 33, lastPrintable = 126;
} // namespace Limits

/** Measures in pixels of a 560 pixel wide card; they scale with the card. */
namespace Design
{
inline constexpr double widthShare = 0.86, heightShare = 0.92;
inline constexpr int maximumWidth = 560;
inline constexpr float unitsAcross = 560.0f;

inline constexpr float titleFont = 16.0f, titleFontMin = 10.0f, titleFontMax = 16.0f;
inline constexpr float versionFont = 14.0f, versionFontMin = 9.0f, versionFontMax = 14.0f;
inline constexpr float notesFont = 13.0f, notesFontMin = 9.0f, notesFontMax = 13.0f;
inline constexpr float cornerRadius = 18.0f, cornerRadiusMin = 6.0f, cornerRadiusMax = 18.0f;
inline constexpr float lineHeight = 1.35f; // of a font's height

inline constexpr float side = 32.0f, top = 26.0f, bottom = 18.0f;
inline constexpr float titleGap = 6.0f, versionGap = 12.0f, explanationGap = 10.0f, buttonsGap = 20.0f;
inline constexpr float buttonHeight = 40.0f, laterWidth = 150.0f, downloadWidth = 220.0f, buttonSpacing = 14.0f;
inline constexpr float buttonCorner = 0.26f; // of a button's height
inline constexpr float labelFont = 15.0f, labelFontMin = 9.0f, labelFontMax = 15.0f;
inline constexpr float linkGap = 8.0f, linkHeight = 18.0f, linkFont = 12.5f, linkFontMin = 9.0f, linkFontMax = 12.5f, linkPadding = 6.0f;
inline constexpr float outline = 2.5f, outlineMin = 1.0f, outlineMax = 2.5f, buttonOutline = 1.5f;
inline constexpr float shadowOffset = 5.0f;
inline constexpr float hoverLighten = 0.18f;
} // namespace Design

namespace Colours
{
inline constexpr uint32_t card = Art::Palette::cream;
inline constexpr uint32_t outline = Art::Palette::darkBrown;
inline constexpr uint32_t shadow = 0x66000000;
inline constexpr uint32_t title = Art::Palette::red;
inline constexpr uint32_t versions = Art::Palette::darkBrown;
inline constexpr uint32_t text = Art::Palette::brown;
inline constexpr uint32_t laterFace = Art::Palette::tan;
inline constexpr uint32_t downloadFace = Art::Palette::amber;
inline constexpr uint32_t label = Art::Palette::darkBrown;
inline constexpr uint32_t link = 0xFF7A5634;
inline constexpr uint32_t linkHovered = 0xFFC0741E;
} // namespace Colours
} // namespace UpdatePromptDesign

//==============================================================================
/** The prompt that tells the user a newer version is out. It covers the whole editor: a veil
    with a card centred on it whose height follows its content. It only shows and reports:
    `onDownload` receives the release page's address, `onLater` and `onSkip` are asked to act.
    Message thread only. */
class UpdatePrompt : public juce::Component
{
public:
    UpdatePrompt();
    ~UpdatePrompt() override;

    void setVersions (const juce::String& installed, const juce::String& latest);
    void setDownloadUrl (const juce::String&);
    /** The release notes, cleaned (see cleanNotes). */
    void setNotes (const juce::String&);

    const juce::String& getInstalledVersion() const noexcept { return installedVersion; }
    const juce::String& getLatestVersion() const noexcept { return latestVersion; }
    const juce::String& getDownloadUrl() const noexcept { return downloadUrl; }
    const juce::String& getNotes() const noexcept { return notes; }

    /** Release notes as one line of plain ASCII: runs of white space become one space,
        printable characters stay, everything else is dropped; more than 160 characters keep
        the first 157 and "...". The notes come from the network and are drawn as they are,
        so nothing in them may move or break the layout. */
    static juce::String cleanNotes (const juce::String&);

    std::function<void()> onLater, onSkip;
    std::function<void (const juce::String& url)> onDownload;

    //==============================================================================
    static int cardWidthFor (int width) noexcept;

    struct Layout
    {
        juce::Rectangle<int> card, title, versions, explanation, notes, later, download, skip;
    };
    const Layout& getLayout() const noexcept { return layout; }
    juce::String getVersionLine() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void layOut();
    float scale() const noexcept;
    /** A wrapped paragraph, its lead in bold. */
    juce::TextLayout paragraph (const juce::String& lead, const juce::String& text, float width) const;
    void later();
    void download();
    void skip();
    void paintButton (juce::Graphics&, juce::Rectangle<int> bounds, const char* label, uint32_t face);

    juce::String installedVersion, latestVersion, downloadUrl, notes;
    Layout layout;
    HitAreas hits;
    juce::Point<float> hoverPoint = HitAreas::nowhere(), pressPoint = HitAreas::nowhere();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdatePrompt)
};
} // namespace Vexoran
