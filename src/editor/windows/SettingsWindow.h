#pragma once

#include "editor/art/ArtLayout.h"
#include "editor/art/EditorArt.h"
#include "editor/windows/HitAreas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace Vexoran
{
/** The fixed texts, art and places of the settings window. */
namespace SettingsDesign
{
namespace Texts
{
inline constexpr const char* accessibleTitle = "Settings";
inline constexpr const char* generalTab = "General"; // accessible titles of the tabs
inline constexpr const char* aboutTab = "About";
inline constexpr const char* generalTabLabel = "GENERAL"; // painted when the tab art is missing
inline constexpr const char* aboutTabLabel = "ABOUT";
inline constexpr const char* diagnostics = "DIAGNOSTICS";
inline constexpr const char* crashReportsOn = "CRASH REPORTS ON";
inline constexpr const char* crashReportsOff = "CRASH REPORTS OFF";
inline constexpr const char* copyLog = "COPY LOG";
inline constexpr const char* copied = "COPIED"; // on the COPY LOG button for a while after a copy
inline constexpr const char* openPresetFolder = "OPEN PRESET FOLDER";
inline constexpr const char* sendToSupport = "SEND TO SUPPORT";
inline constexpr const char* sendToSupportTitle = "Send to support - preview diagnostics";
inline constexpr const char* guiScale = "GUI SCALE";
inline constexpr const char* support = "SUPPORT";
inline constexpr const char* updates = "UPDATES";
inline constexpr const char* contactSupport = "Contact Support";
inline constexpr const char* manual = "Manual";
inline constexpr const char* website = "Website";
inline constexpr const char* checkForUpdates = "CHECK FOR UPDATES";
inline constexpr const char* downloadUpdate = "DOWNLOAD UPDATE";
inline constexpr const char* versionPrefix = "Version ";
inline constexpr const char* knownIssue = " - known issue";
inline constexpr const char* onVersion = "On version ";
inline constexpr const char* logoWord = "VEXORAN";
inline constexpr const char* creditStart = "Design, sound, and development by ";
inline constexpr const char* creditEnd = ".";
inline constexpr const char* thanksStart = "Special thanks to our ";
inline constexpr const char* thanksLink = "beta testers";
inline constexpr const char* aboutVersion = "VERSION ";
inline constexpr const char* mailto = "mailto:";
} // namespace Texts

/** The window's art, by the file names the settings group is keyed by. */
namespace ArtFiles
{
inline constexpr const char* background = "settings_bg.png";
inline constexpr const char* container = "settings_container_bg.png";
inline constexpr const char* logo = "vexoran_logo.png";
inline constexpr const char* generalActive = "general_active.png";
inline constexpr const char* generalInactive = "general_inactive.png";
inline constexpr const char* aboutActive = "about_active.png";
inline constexpr const char* aboutInactive = "about_inactive.png";
inline constexpr const char* generalPage = "general_blank.png";
inline constexpr const char* close = "closebutton.png";
} // namespace ArtFiles

/** A control drawn from its own art: where the image goes and the part of it that is clicked. */
struct ArtButton
{
    const char* file;
    Art::DesignRect drawn, hit;
    const char* label; // the plain face's label when the art is missing
};

/** Places in art units of the 1800 x 1355 window art. */
namespace Places
{
namespace L = Art::Layout;
inline constexpr float artWidth = 1800.0f, artHeight = 1355.0f;
inline constexpr float frameShare = 0.92f; // of the editor's width and height

inline constexpr Art::DesignRect background { 0, 0, artWidth, artHeight };
inline constexpr Art::DesignRect container = L::settingsContainer;
inline constexpr Art::DesignRect generalTab = L::settingsGeneralTab, generalTabHit { 452, 55, 415, 92 };
inline constexpr Art::DesignRect aboutTab = L::settingsAboutTab, aboutTabHit { 869, 55, 415, 92 };
inline constexpr Art::DesignRect close = L::settingsClose, closeHit { 1682, 38, 77, 77 };
inline constexpr Art::DesignRect generalPage = L::settingsGeneralPage;

inline constexpr int numScales = 5;
inline constexpr int scalePercents[numScales] = { 75, 100, 125, 150, 200 };
inline constexpr int scaleWidths[numScales] = { 450, 600, 750, 900, 1200 }; // the editor's width at each scale
inline constexpr ArtButton scaleButtons[numScales] = {
    { L::settingsButtons[0].file, L::settingsButtons[0].drawn, { 235, 497, 248, 159 }, "75%" },
    { L::settingsButtons[1].file, L::settingsButtons[1].drawn, { 503, 490, 256, 170 }, "100%" },
    { L::settingsButtons[2].file, L::settingsButtons[2].drawn, { 779, 496, 252, 162 }, "125%" },
    { L::settingsButtons[3].file, L::settingsButtons[3].drawn, { 1027, 496, 276, 162 }, "150%" },
    { L::settingsButtons[4].file, L::settingsButtons[4].drawn, { 1323, 496, 250, 164 }, "200%" },
};
inline constexpr ArtButton contactSupport { L::settingsButtons[5].file, L::settingsButtons[5].drawn, { 228, 837, 467, 138 }, Texts::contactSupport };
inline constexpr ArtButton manual { L::settingsButtons[6].file, L::settingsButtons[6].drawn, { 664, 837, 451, 138 }, Texts::manual };
inline constexpr ArtButton website { L::settingsButtons[7].file, L::settingsButtons[7].drawn, { 1141, 839, 430, 136 }, Texts::website };
inline constexpr ArtButton updateCheck { L::settingsButtons[8].file, L::settingsButtons[8].drawn, { 993, 1068, 584, 118 }, Texts::checkForUpdates };

// Drawn by hand on every General page.
inline constexpr Art::DesignRect diagnosticsRow = L::settingsDiagnosticsRow;
inline constexpr Art::DesignRect diagnosticsHeading { 205, 237, 290, 100 };
inline constexpr Art::DesignRect crashReportsButton { 507, 237, 353, 100 };
inline constexpr Art::DesignRect copyLogButton { 884, 237, 353, 100 };
inline constexpr Art::DesignRect sendToSupportButton { 1261, 237, 353, 100 };
inline constexpr Art::DesignRect versionLine { 225, 1082, 740, 96 };     // beside the update check
inline constexpr Art::DesignRect updateBelow { 225, 1205, 1360, 100 };   // the status text, under the update row
inline constexpr Art::DesignRect downloadButton { 1036, 1205, 498, 100 }; // under the update check's face
inline constexpr Art::DesignRect openPresetFolderButton { 1171, 736, 370, 92 }; // on the SUPPORT heading's line, right

// Where the face sits inside a button's art (the rest is its shadow and air), so that the
// plain faces drawn without art take the same place.
inline constexpr float artFaceInsetX = 0.085f, artFaceInsetY = 0.1f; // of the art's width and height

// The General page without its art: the headings the art carries, and one place for the
// download button or the status beside the update check.
inline constexpr Art::DesignRect guiScaleHeading { 215, 400, 700, 70 };
inline constexpr Art::DesignRect supportHeading { 215, 748, 700, 70 };
inline constexpr Art::DesignRect updatesHeading { 215, 1000, 700, 70 };
inline constexpr Art::DesignRect fallbackStatus { 225, 1068, 740, 118 };
inline constexpr Art::DesignRect fallbackDownload { 240, 1073, 498, 107 };

// The About page.
inline constexpr Art::DesignRect logo { 400, 320, 1000, 300 };
inline constexpr Art::DesignRect credit { 129, 710, 1542, 80 };
inline constexpr Art::DesignRect thanks { 129, 810, 1542, 80 };
inline constexpr Art::DesignRect aboutVersion { 129, 960, 1542, 80 };
} // namespace Places

namespace Fonts // in art units
{
inline constexpr float heading = 64.0f, rowHeading = 60.0f, text = 50.0f, about = 56.0f, aboutVersion = 64.0f, logoWord = 240.0f;
inline constexpr float buttonLabel = 0.46f, tabLabel = 0.6f; // of a face's height, as the art draws them
} // namespace Fonts

namespace Colours
{
inline constexpr uint32_t heading = Art::Palette::red;
inline constexpr uint32_t text = Art::Palette::darkBrown;
inline constexpr uint32_t status = Art::Palette::brown;
inline constexpr uint32_t warning = Art::Palette::red;
inline constexpr uint32_t link = Art::Palette::red;
inline constexpr uint32_t linkHovered = 0xFFE23A1E;
inline constexpr uint32_t selectedTint = 0xFFFFCC55; // multiplies a selected size button's art: paper turns amber, ink stays
inline constexpr uint32_t hoverTint = 0x40FFFFFF;    // over a hovered button's art
inline constexpr uint32_t container = Art::Palette::cream;
inline constexpr uint32_t containerOutline = Art::Palette::darkBrown;
inline constexpr uint32_t logoWord = Art::Palette::darkBrown;
} // namespace Colours
} // namespace SettingsDesign

//==============================================================================
/** The settings window over the whole editor, with a General tab (size, support, updates,
    diagnostics) and an About tab. It holds its model as a value and reports what the user asks
    for through its callbacks, so it depends on no other part of the program. Its art is the
    editor art's settings group, loaded when it opens; without it every part is drawn by hand.
    Message thread only. */
class SettingsWindow : public juce::Component,
                       private juce::Timer
{
public:
    struct Model
    {
        juce::String version;
        int scalePercent = 100;
        juce::String updateStatus;
        juce::String downloadUrl;
        bool knownIssue = false;
        bool crashReportsOn = true;
        juce::String creditName;
    };

    struct Links
    {
        juce::String supportEmail, manualUrl, websiteUrl, aboutUrl;
    };

    enum class Tab
    {
        general,
        about
    };

    /** An invisible button over a painted control, for accessibility: it carries the control's
        title and performs its action. Clicks go through the window's hit areas, so it lets the
        mouse pass. */
    class AccessibleAction : public juce::Button
    {
    public:
        AccessibleAction (const juce::String& title, std::function<void()> action);

    protected:
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    SettingsWindow (Art::EditorArt& art, Links links);
    ~SettingsWindow() override;

    /** Loads the settings art when it is not loaded, selects General, shows the window in front
        and takes the keyboard focus. */
    void open();

    void setModel (const Model&);
    const Model& getModel() const noexcept { return model; }

    void setTab (Tab);
    Tab getTab() const noexcept { return tab; }

    /** The scale step whose editor width is nearest `editorWidth`, the smaller on a tie. */
    static int scalePercentForWidth (int editorWidth) noexcept;

    std::function<void()> onClose, onContactSupport, onCheckForUpdates, onCopyLog, onSendToSupport, onOpenPresetFolder;
    std::function<void (int percent)> onScale;
    std::function<void (const juce::String&)> onOpenLink;
    std::function<void (bool on)> onCrashReports;

    //==============================================================================
    /** The window art's frame: 1800 x 1355 art units fitted into 92 % of the window. */
    juce::Rectangle<float> getFrame() const noexcept;
    /** A rectangle in art units, in this component's pixels. */
    juce::Rectangle<float> toScreen (Art::DesignRect) const noexcept;

    /** Whether the General page is drawn from its art (otherwise with headings and plain buttons). */
    bool hasPageArt() const;

    /** Whether COPY LOG reads "COPIED": for `copiedNoticeMs` after a copy. */
    bool isShowingCopied() const noexcept { return showingCopied; }
    static constexpr int copiedNoticeMs = 1500;

    AccessibleAction& getGeneralTabAction() noexcept { return generalTabAction; }
    AccessibleAction& getAboutTabAction() noexcept { return aboutTabAction; }
    AccessibleAction& getSendToSupportAction() noexcept { return sendToSupportAction; }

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
    void close();
    void contactSupport();
    void copyLog();
    void timerCallback() override;
    void openLink (const juce::String& url);
    void placeAccessibleActions();

    void paintChrome (juce::Graphics&);
    void paintGeneral (juce::Graphics&);
    void paintDiagnostics (juce::Graphics&);
    void paintUpdates (juce::Graphics&, bool withPageArt);
    void paintAbout (juce::Graphics&);
    void paintThanksLink (juce::Graphics&);

    void paintArtButton (juce::Graphics&, const SettingsDesign::ArtButton&, bool selected, bool useArt, std::function<void()> action);
    void paintFaceButton (juce::Graphics&, Art::DesignRect place, const juce::String& label, bool accent, std::function<void()> action);
    void paintFace (juce::Graphics&, juce::Rectangle<float> face, juce::Rectangle<float> hit, const juce::String& label, bool accent,
                    float labelShare);
    void paintText (juce::Graphics&, const juce::String& text, Art::DesignRect place, float fontHeight, uint32_t colour,
                    juce::Justification, bool displayFace);

    juce::Image image (const char* file) const;
    float unitsToPixels() const noexcept;
    bool isHovered (juce::Rectangle<float> area) const noexcept;
    bool isPressed (juce::Rectangle<float> area) const noexcept;

    Art::EditorArt& art;
    const Links links;
    Model model;
    Tab tab = Tab::general;
    HitAreas hits;
    juce::Point<float> hoverPoint = HitAreas::nowhere(), pressPoint = HitAreas::nowhere();
    AccessibleAction generalTabAction, aboutTabAction, sendToSupportAction;
    bool showingCopied = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
} // namespace Vexoran
