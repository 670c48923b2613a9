// The save and rename popup on its own, with fake callbacks: its geometry, the name check and
// submit, the modes, the drawing (checked by pixels) and, in a real window on the virtual
// display, the mouse and the keyboard.

#include "editor/ArtTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/windows/PopupDrawing.h"
#include "editor/windows/PresetSavePopup.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace Vexoran::Testing;
using Vexoran::PresetSavePopup;
namespace Draw = Vexoran::PopupDrawing;
namespace Items = Vexoran::SavePopup::Items;

namespace
{
// Wraps a packed 32-bit ARGB value as a juce::Colour, so the expected colours below are built from
// the same palette constants the popup draws with.
juce::Colour argb (uint32_t value) { return juce::Colour (value); }

/** The library's answer, as the editor gives it: names compare ignoring case, and a reserved
    device name is unusable. */
bool fakeIsNameTaken (const juce::String& name)
{
    // The comparison ignores case but does not trim. That "  glue bus  " still counts as taken
    // below therefore shows that the popup trims the text before asking.
    for (const auto* taken : { "Glue Bus", "Init", "My Kick" })
        if (name.equalsIgnoreCase (taken))
            return true;
    // "CON" is refused exactly like an existing name, also ignoring case, so the popup cannot tell
    // a reserved name from a taken one.
    return name.equalsIgnoreCase ("CON");
}

/** VEXORAN_TEST_SNAPSHOTS=<folder> keeps the pictures for a person to look at. */
void keep (const juce::Image& image, const char* name)
{
    // Without the environment variable, or for an unnamed picture, nothing is written. Most paint
    // calls pass no name, so only the named pictures ever reach disk.
    const auto* folder = std::getenv ("VEXORAN_TEST_SNAPSHOTS");
    if (folder == nullptr || name == nullptr)
        return;
    juce::FileOutputStream stream (juce::File (folder).getChildFile (juce::String ("save-popup-") + name + ".png"));
    if (stream.openedOk())
    {
        // FileOutputStream opens an existing file at its end, so rewinding and truncating replaces
        // the picture from an earlier run instead of appending a second PNG behind it.
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

/** The popup painted over white, the way it lies over the editor. */
juce::Image paintOverWhite (PresetSavePopup& popup, const char* name = nullptr)
{
    // An opaque RGB image, so every pixel read later has full alpha and colourNear only needs to
    // compare the three colour channels.
    juce::Image image (juce::Image::RGB, popup.getWidth(), popup.getHeight(), true);
    {
        // The Graphics lives in its own block so it is destroyed, finishing all drawing, before
        // the image is saved or returned.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        // paintEntireComponent also paints the children (the field and the buttons), and true
        // makes it ignore the popup's own alpha level.
        popup.paintEntireComponent (g, true);
    }
    keep (image, name);
    return image;
}

/** An art folder of its own for every rig. The shared image cache keys decoded files by their
    path, so a folder name used again after an earlier test removed it would hand this test the
    earlier test's pictures. */
struct UniqueArtFolder
{
    UniqueArtFolder()
    {
        // One counter for the whole process gives each rig a new folder name (save-popup-art-1,
        // then -2, and so on), so the image cache never matches an earlier rig's path.
        static int count = 0;
        folder = juce::File (juce::String (temporaryHome())).getChildFile ("save-popup-art-" + juce::String (++count));
        // Removing the folder first clears anything an earlier run of the program left at the same
        // path, so every rig starts with an empty folder.
        folder.deleteRecursively();
        folder.createDirectory();
    }
    ~UniqueArtFolder() { folder.deleteRecursively(); }

    // Writes a PNG directly into the folder. No truncation is needed, because the folder was
    // emptied when the rig was built.
    void write (const juce::String& fileName, const juce::Image& image) const
    {
        juce::FileOutputStream stream (folder.getChildFile (fileName));
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    juce::File folder;
};

/** A popup with its registry and recorded callbacks; the art comes from a folder the test fills. */
struct PopupRig
{
    // Members are built in declaration order: art (the folder), then source reading from it, then
    // layout. All three exist by the time the body registers the items and creates the popup. The
    // callback given to source ignores its arguments.
    explicit PopupRig (int width = 400, int height = 300)
        : source (art.folder, [] (const char*, double, double, double, double) {})
    {
        PresetSavePopup::registerLayoutItems (layout);
        create (width, height);
    }

    void create (int width, int height)
    {
        // The callbacks capture this, so the rig must stay at one address while its popup lives.
        // Rigs are used in place, and the window fixture keeps its rig behind a unique_ptr.
        popup = std::make_unique<PresetSavePopup> (layout, source);
        // Every question the popup asks is logged in checked before it is answered, so tests can
        // see whether the check ran at all and with which text.
        popup->isNameTaken = [this] (const juce::String& name)
        {
            checked.add (name);
            return fakeIsNameTaken (name);
        };
        // Submissions and cancels are only recorded. Nothing here hides the popup, so after a
        // submit it stays visible, which the window tests rely on.
        popup->onSubmit = [this] (const juce::String& name) { submitted.add (name); };
        popup->onCancel = [this] { ++cancels; };
        // Setting the size lays out the controls, so tests can read control bounds right after
        // constructing a rig.
        popup->setSize (width, height);
    }

    void setText (const juce::String& text)
    {
        // Passing false sends no change message, so the field's own asynchronous notification
        // never fires. validate() runs the name check at once instead, with no message pumping
        // needed.
        popup->getNameEditor().setText (text, false);
        popup->validate();
    }

    // Pass a name to keep the picture on disk when VEXORAN_TEST_SNAPSHOTS is set.
    juce::Image paint (const char* name = nullptr) { return paintOverWhite (*popup, name); }

    UniqueArtFolder art;
    Vexoran::Art::ArtSource source;
    Vexoran::Editor::LayoutRegistry layout { "save-popup-layout.json", 300.0f, 162.0f };
    std::unique_ptr<PresetSavePopup> popup;
    juce::StringArray checked, submitted;
    int cancels = 0;
};

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // Only red, green and blue are compared, each within the tolerance. Alpha is left out because
    // the painted images are opaque RGB.
    const auto close = std::abs (actual.getRed() - expected.getRed()) <= tolerance
                       && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
                       && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
    if (close)
        return ::testing::AssertionSuccess();
    // On failure both colours are printed, so a failing spot shows what was actually drawn there.
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (false) << ", expected " << expected.toDisplayString (false);
}

// Both tests accept a band of reds rather than one exact value, so blended edge pixels of the ring
// or the message text count as well.
bool isFocusRed (juce::Colour c) { return c.getRed() > 120 && c.getGreen() < 110 && c.getBlue() < 90; }

bool isWarningRed (juce::Colour c) { return c.getRed() > 130 && c.getGreen() < 120 && c.getRed() - c.getGreen() > 60; }

int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*test) (juce::Colour))
{
    int n = 0;
    // Clipping to the image first lets callers pass areas that reach past its edge without reading
    // outside it. An empty intersection counts zero.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** Where the focus ring of a face over `bounds` runs down its left side. */
juce::Rectangle<int> focusRingLeftSide (juce::Rectangle<int> bounds)
{
    // t is the face's line width for its height. For a face at 206,172,98,27, t = 1.215.
    const auto t = Draw::faceLineWidth ((float) bounds.getHeight());
    // The left stroke is taken 3.5 t in from the face's left edge, in a box 2t wide and 6 pixels
    // tall around the vertical centre. For 206,172,98,27: x ≈ 210.25, the box spans about
    // 209.04..211.47 × 182..188, and rounding out gives 209,182,3,6.
    const auto x = (float) bounds.getX() + 3.5f * t;
    return juce::Rectangle<float> (x - t, (float) bounds.getCentreY() - 3.0f, 2.0f * t, 6.0f).getSmallestIntegerContainer();
}

// A point inside a face's body, left of its centred label.
juce::Point<int> faceSpot (juce::Rectangle<int> bounds) { return { bounds.getX() + 12, bounds.getCentreY() }; }

// The panel's base colours, taken from the same palette the popup paints with: paper inside the
// frame, the button face fill, and ink for lines and text.
const juce::Colour paper = argb (Draw::Colours::panelInner);
const juce::Colour faceFill = argb (Draw::Colours::faceFill);
const juce::Colour ink = argb (Draw::Colours::ink);

//==============================================================================
// Geometry.
struct PanelCase
{
    // A requested editor size and the panel rectangle expected for it.
    int width, height;
    juce::Rectangle<int> panel;
};

TEST (PresetSavePopupGeometry, PanelSizeFollowsTheEditorAndIsCentred)
{
    // The width is 80 % of a narrow editor's (held at 240 for 300 and 400 wide) and 56 % of the
    // 600 and 1800 wide ones. The height is width × 162 / 300 rounded: 336 gives 181.44, so 181.
    // When that does not fit, the height is 90 % of the editor's and the width follows it (180
    // tall gives 333 wide). Centring rounds halves up: (800 − 181) / 2 = 309.5 gives 310. A zero
    // side gives an empty rectangle.
    const PanelCase cases[] = {
        { 400, 300, { 80, 85, 240, 130 } },     // 80 % would be 320: held at 240
        { 300, 1000, { 30, 435, 240, 130 } },   // exactly 80 % = 240
        { 200, 400, { 20, 157, 160, 86 } },     // 80 % below 240
        { 600, 800, { 132, 310, 336, 181 } },   // 56 % of the width wins
        { 1800, 2400, { 396, 928, 1008, 544 } }, // the largest editor
        { 1000, 200, { 334, 10, 333, 180 } },   // too short: the height limits the width
        { 2000, 100, { 917, 5, 167, 90 } },
        { 100, 40, { 17, 2, 67, 36 } },
        { 0, 0, {} },                           // nothing to draw
        { 500, 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetSavePopup::panelBoundsFor (c.width, c.height), c.panel) << c.width << " x " << c.height;
}

TEST (PresetSavePopupGeometry, ControlsSitOnThePanelAtTheirLayoutItems)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> field, save, cancel, warning, close;
    };
    // Expected bounds are in popup coordinates. At 400 × 300 the panel is 80,85,240,130, so the
    // field starts 16 pixels in from its left and 39 below its top. The 900 × 1200 row checks the
    // same items on a 504 × 272 panel.
    const Case cases[] = {
        { 400, 300, { 96, 124, 208, 29 }, { 206, 172, 98, 27 }, { 96, 172, 94, 27 }, { 96, 156, 208, 13 }, { 303, 89, 14, 14 } },
        { 900, 1200, { 232, 546, 437, 60 }, { 463, 647, 205, 57 }, { 232, 647, 198, 57 }, { 232, 612, 437, 27 }, { 665, 472, 29, 29 } },
    };
    for (const auto& c : cases)
    {
        PopupRig rig (c.width, c.height);
        auto& popup = *rig.popup;
        EXPECT_EQ (popup.getNameEditor().getBounds(), c.field) << c.width;
        EXPECT_EQ (popup.getSaveButton().getBounds(), c.save) << c.width;
        EXPECT_EQ (popup.getCancelButton().getBounds(), c.cancel) << c.width;
        EXPECT_EQ (popup.getWarningBounds(), c.warning) << c.width;
        EXPECT_EQ (popup.getCloseButton().getBounds(), c.close) << c.width;
    }
}

TEST (PresetSavePopupGeometry, NameFieldFontAndIndentScaleWithThePanel)
{
    const struct
    {
        int width, height;
        float font;
        int indent;
    } cases[] = { { 400, 300, 14.4f, 6 }, { 900, 1200, 30.24f, 13 }, { 1800, 2400, 60.48f, 27 } };
    for (const auto& c : cases)
    {
        PopupRig rig (c.width, c.height);
        auto& field = rig.popup->getNameEditor();
        EXPECT_NEAR (field.getFont().getHeight(), c.font, 0.01f) << c.width;
        EXPECT_EQ (field.getLeftIndent(), c.indent) << c.width;
        EXPECT_EQ (field.getTopIndent(), c.indent) << c.width;
    }
}

TEST (PresetSavePopupGeometry, AnOverriddenItemMovesItsControl)
{
    PopupRig rig;
    // A second registry with the same file name and reference size, so only the pre-added save
    // item differs from the rig's layout.
    Vexoran::Editor::LayoutRegistry moved ("save-popup-layout.json", 300.0f, 162.0f);
    // A 240 × 130 panel on the 300 × 162 reference gives 0.8 pixels per unit. So x = 80 + 150 ×
    // 0.8 = 200, y = 85 + 20 × 0.8 = 101, width 150 × 0.8 = 120, and height 81 × 0.8 = 64.8,
    // rounded to 65.
    moved.add (Items::saveButton, nullptr, { 150.0f, 20.0f, 150.0f, 81.0f }); // first registration wins
    PresetSavePopup::registerLayoutItems (moved);
    // Built on the moved registry but sharing the rig's art source. The rig's own popup is left
    // untouched.
    PresetSavePopup popup (moved, rig.source);
    popup.setSize (400, 300);
    EXPECT_EQ (popup.getSaveButton().getBounds(), juce::Rectangle<int> (200, 101, 120, 65));
    // The cancel button keeps its place from the normal layout, so the override moves only its own
    // item.
    EXPECT_EQ (popup.getCancelButton().getBounds(), juce::Rectangle<int> (96, 172, 94, 27));
}

TEST (PresetSavePopupGeometry, ResizingPlacesTheControlsAgain)
{
    PopupRig rig (400, 300);
    rig.popup->setSize (900, 1200);
    EXPECT_EQ (rig.popup->getSaveButton().getBounds(), juce::Rectangle<int> (463, 647, 205, 57));
    // A zero-sized popup gets an empty panel (see the geometry table), and the controls placed on
    // it come out empty too.
    rig.popup->setSize (0, 0);
    EXPECT_TRUE (rig.popup->getSaveButton().getBounds().isEmpty());
    EXPECT_TRUE (rig.popup->getCloseButton().getBounds().isEmpty());
}

//==============================================================================
// Name check, submit and modes.
TEST (PresetSavePopupLogic, TheTrimmedTextDecidesWarningSaveButtonAndSubmit)
{
    struct Case
    {
        const char* typed;
        bool taken;
        bool canSubmit;
        // Otherwise this is the exact string the popup must hand to onSubmit.
        const char* submitted; // nullptr: nothing submitted
    };
    // The trimmed text is what is checked and submitted. An empty or all-blank field can never be
    // submitted, yet it is not shown as taken.
    const Case cases[] = {
        { "Snare Room", false, true, "Snare Room" },
        { "  Snare Room \t", false, true, "Snare Room" },
        { "", false, false, nullptr },
        { "   ", false, false, nullptr },
        { "Glue Bus", true, false, nullptr },
        { "gLUE bUS", true, false, nullptr },  // the check ignores case
        { "  glue bus  ", true, false, nullptr },
        { "CON", true, false, nullptr },       // unusable
        { "Glue Bus 2", false, true, "Glue Bus 2" },
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh rig, so checked, submitted and cancels refer to that case alone.
        PopupRig rig;
        rig.setText (c.typed);
        EXPECT_EQ (rig.popup->showsNameTaken(), c.taken) << "'" << c.typed << "'";
        EXPECT_EQ (rig.popup->canSubmitName(), c.canSubmit) << "'" << c.typed << "'";
        EXPECT_EQ (rig.popup->getSaveButton().isEnabled(), c.canSubmit) << "'" << c.typed << "'";

        // submit() is called even for a refused name, to show that it then submits nothing by
        // itself rather than relying on the disabled button.
        rig.popup->submit();
        if (c.submitted != nullptr)
        {
            ASSERT_EQ (rig.submitted.size(), 1) << "'" << c.typed << "'";
            EXPECT_EQ (rig.submitted[0], c.submitted);
        }
        else
            EXPECT_TRUE (rig.submitted.isEmpty()) << "'" << c.typed << "'";
        // fakeIsNameTaken compares without trimming, so every question the popup asked must
        // already be trimmed.
        for (const auto& asked : rig.checked)
            EXPECT_EQ (asked, asked.trim()) << "the check is asked about the trimmed name";
        EXPECT_EQ (rig.cancels, 0);
    }
}

TEST (PresetSavePopupLogic, AnEmptyFieldIsNeverCheckedAndAMissingCheckTakesNothing)
{
    PopupRig rig;
    // A blank field is decided without asking the library at all.
    rig.setText ("   ");
    EXPECT_TRUE (rig.checked.isEmpty());

    // With no check installed, every non-blank name counts as free, even one the library would
    // refuse.
    rig.popup->isNameTaken = nullptr;
    rig.setText ("Glue Bus");
    EXPECT_FALSE (rig.popup->showsNameTaken());
    rig.popup->submit();
    EXPECT_EQ (rig.submitted, juce::StringArray ("Glue Bus"));
}

TEST (PresetSavePopupLogic, SubmitChecksTheNameAgainAtTheMomentOfSubmitting)
{
    PopupRig rig;
    rig.setText ("Fresh");
    ASSERT_TRUE (rig.popup->canSubmitName());
    // Another window saved that name meanwhile.
    rig.popup->isNameTaken = [] (const juce::String& name) { return name == "Fresh"; };
    rig.popup->submit();
    // The submit is refused and the warning turns on, so submit runs the check again itself.
    EXPECT_TRUE (rig.submitted.isEmpty());
    EXPECT_TRUE (rig.popup->showsNameTaken());
}

TEST (PresetSavePopupLogic, ShowSetsModeTitlesTextAndValidates)
{
    struct Case
    {
        const char* initial;
        bool rename;
        const char* title;
        const char* panelTitle;
        const char* button;
        bool taken;
    };
    // "Glue Bus" and "Init" are taken in fakeIsNameTaken, so save mode opens with the warning
    // shown and save disabled. In rename mode the current name "My Kick" is refused the same way.
    const Case cases[] = {
        { "Glue Bus", false, "Save preset", "SAVE PRESET", "Save", true }, // the current factory preset: taken
        { "Init", false, "Save preset", "SAVE PRESET", "Save", true },
        { "My Kick", true, "Rename preset", "RENAME PRESET", "Rename", true }, // its own name counts as taken
        { "Brand New", true, "Rename preset", "RENAME PRESET", "Rename", false },
        { "Brand New", false, "Save preset", "SAVE PRESET", "Save", false },
    };
    // One rig for all rows, so each show must reset the text, mode, labels and validation left by
    // the previous row.
    PopupRig rig;
    for (const auto& c : cases)
    {
        rig.popup->show (c.initial, c.rename);
        EXPECT_TRUE (rig.popup->isVisible());
        EXPECT_EQ (rig.popup->getNameEditor().getText(), c.initial);
        EXPECT_EQ (rig.popup->isRenameMode(), c.rename);
        EXPECT_EQ (rig.popup->getTitle(), c.title);
        EXPECT_EQ (rig.popup->getPanelTitle(), c.panelTitle);
        EXPECT_EQ (rig.popup->getButtonText(), c.button);
        EXPECT_EQ (rig.popup->getSaveButton().getButtonText(), c.button);
        EXPECT_EQ (rig.popup->getCancelButton().getButtonText(), "Cancel");
        EXPECT_EQ (rig.popup->showsNameTaken(), c.taken) << c.initial;
        // The save button is enabled exactly when the initial name is not taken.
        EXPECT_EQ (rig.popup->getSaveButton().isEnabled(), ! c.taken) << c.initial;
    }
}

TEST (PresetSavePopupLogic, HidingKeepsTextAndModeUntilTheNextShow)
{
    PopupRig rig;
    rig.popup->show ("My Kick", true);
    rig.setText ("My Kick 2");
    // Hiding changes neither the field nor the mode; only the next show replaces them.
    rig.popup->setVisible (false);
    EXPECT_EQ (rig.popup->getNameEditor().getText(), "My Kick 2");
    EXPECT_TRUE (rig.popup->isRenameMode());
    rig.popup->show ("Init", false);
    EXPECT_EQ (rig.popup->getNameEditor().getText(), "Init");
    EXPECT_FALSE (rig.popup->isRenameMode());
}

TEST (PresetSavePopupLogic, FieldSetUpAndAccessibleTitles)
{
    PopupRig rig;
    auto& field = rig.popup->getNameEditor();
    EXPECT_EQ (rig.popup->getTitle(), "Save preset");
    // The accessible title and the empty-field hint use the same text.
    EXPECT_EQ (field.getTitle(), "Preset name");
    EXPECT_EQ (field.getTextToShowWhenEmpty(), "Preset name");
    EXPECT_FALSE (field.isMultiLine());
    EXPECT_EQ (field.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), ink);
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightedTextColourId), ink);
    // Selection and caret use fixed palette values, while selected text keeps the ink colour.
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), argb (0x73F5B832));
    EXPECT_EQ (field.findColour (juce::CaretComponent::caretColourId), argb (0xFFAA2818));
    // Background and both outlines have alpha 0, so the editor adds nothing over the face painted
    // beneath the field.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
        EXPECT_EQ (field.findColour (id).getAlpha(), 0) << id;
    // Keeping the close button out of keyboard focus is what limits the Tab cycle to field, save
    // and cancel in the window tests.
    EXPECT_FALSE (rig.popup->getCloseButton().getWantsKeyboardFocus()) << "the close button is not in the Tab cycle";
}

//==============================================================================
// Art: loaded when the popup is shown, released when it is hidden.
TEST (PresetSavePopupArt, ArtIsLoadedOnShowAndReleasedOnHide)
{
    // The files are written after the popup exists. Since art is only read on show, the popup
    // still finds them.
    PopupRig rig (900, 1200);
    rig.art.write ("settings_bg.png", ArtFolder::solid (1800, 1355, juce::Colours::green));
    rig.art.write ("closebutton.png", ArtFolder::solid (93, 93, juce::Colours::cyan));
    EXPECT_FALSE (rig.popup->hasPanelArt());

    rig.popup->show ("Kick", false);
    EXPECT_TRUE (rig.popup->hasPanelArt());
    EXPECT_TRUE (rig.popup->hasCloseArt());

    // Hiding drops both images, and the next show loads the panel again from the same folder.
    rig.popup->setVisible (false);
    EXPECT_FALSE (rig.popup->hasPanelArt());
    EXPECT_FALSE (rig.popup->hasCloseArt());

    rig.popup->show ("Kick", false);
    EXPECT_TRUE (rig.popup->hasPanelArt()) << "loaded again on the next opening";
}

TEST (PresetSavePopupArt, TheShippedArtIsFoundAndDrawn)
{
    // Without the panel picture beside the test program there is nothing to compare, so the test
    // is skipped rather than failed.
    if (! Vexoran::Art::ArtSource::getDefault().getArtFolder().getChildFile ("settings_bg.png").existsAsFile())
        GTEST_SKIP() << "no art beside the test program";

    PopupRig handDrawn (900, 1200);
    handDrawn.popup->show ("Glue Bus", false);
    const auto withoutArt = handDrawn.paint();

    Vexoran::Editor::LayoutRegistry layout ("save-popup-layout.json", 300.0f, 162.0f);
    PresetSavePopup::registerLayoutItems (layout);
    // No source is given, so this popup reads the program's default art folder instead of a rig's
    // empty one.
    PresetSavePopup popup (layout); // the program's own art folder
    popup.isNameTaken = fakeIsNameTaken;
    popup.setSize (900, 1200);
    popup.show ("Glue Bus", false);
    EXPECT_TRUE (popup.hasPanelArt());
    EXPECT_TRUE (popup.hasCloseArt());
    const auto withArt = paintOverWhite (popup, "shipped-art");

    // The scan covers the whole panel at 900 × 1200 (x 198..701, y 464..735). The art must change
    // more than 5000 of its pixels compared with the drawing made without art.
    int differing = 0;
    for (int y = 464; y < 736; ++y)
        for (int x = 198; x < 702; ++x)
            differing += withArt.getPixelAt (x, y) != withoutArt.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 5000) << "frame, face texture and close button come from the art";
}

TEST (PresetSavePopupArt, ArtPutInPlaceByTheEditorIsUsedAsItIs)
{
    PopupRig rig (900, 1200);
    // Images handed over by setArt are drawn even though the rig's folder is empty, and the
    // following show leaves them in place.
    rig.popup->setArt (ArtFolder::solid (180, 135, juce::Colours::green), ArtFolder::solid (31, 31, juce::Colours::cyan));
    rig.popup->show ("Kick", false);
    const auto image = rig.paint();
    // The point (205, 600) is seven pixels inside the panel's left edge, halfway down, on the
    // panel art.
    EXPECT_TRUE (colourNear (image.getPixelAt (205, 600), juce::Colours::green));
    const auto close = rig.popup->getCloseButton().getBounds().getCentre();
    EXPECT_TRUE (colourNear (image.getPixelAt (close.x, close.y), juce::Colours::cyan));
}

TEST (PresetSavePopupArt, ThePanelArtIsDrawnInThreeBands)
{
    // Top rows 0..136, middle 137..1314, bottom 1315..1354, each its own colour.
    juce::Image bands (juce::Image::ARGB, 1800, 1355, true);
    // Each clear fills exact rows: 0..136 blue, 137..1314 green and 1315..1354 magenta.
    bands.clear ({ 0, 0, 1800, 137 }, juce::Colours::blue);
    bands.clear ({ 0, 137, 1800, 1178 }, juce::Colours::green);
    bands.clear ({ 0, 1315, 1800, 40 }, juce::Colours::magenta);

    // The top and bottom bands keep the width's scale of 504 / 1800 = 0.28, so they are 137 × 0.28
    // ≈ 38 and 40 × 0.28 ≈ 11 rows. The middle band is squeezed into the remaining 272 − 38 − 11 =
    // 223 rows.
    PopupRig rig (900, 1200); // panel 198, 464, 504 x 272: top band 38 pixels, bottom band 11
    rig.art.write ("settings_bg.png", bands);
    rig.popup->show ("Kick", false);
    const auto image = rig.paint ("bands");

    struct Spot
    {
        int x, y;
        juce::Colour colour;
    };
    // The spots sit inside each band. Blue is at y 466 and 494, with the band ending at 502. Green
    // runs from 505 to 722, and magenta is at 728 and 734, after the band starts at 725. One
    // backdrop pixel lies just left of the panel.
    const Spot spots[] = {
        { 550, 466, juce::Colours::blue },  { 550, 494, juce::Colours::blue },    { 205, 505, juce::Colours::green },
        { 205, 600, juce::Colours::green }, { 205, 722, juce::Colours::green },   { 450, 728, juce::Colours::magenta },
        { 690, 734, juce::Colours::magenta }, { 197, 600, juce::Colours::white.overlaidWith (argb (Draw::Colours::backdrop)) },
    };
    for (const auto& s : spots)
        EXPECT_TRUE (colourNear (image.getPixelAt (s.x, s.y), s.colour, 6)) << s.x << ", " << s.y;
}

//==============================================================================
// Drawing without art (the hand-drawn stand-ins), by pixels.
class PresetSavePopupPaint : public ::testing::Test
{
protected:
    // A 900 × 1200 editor gives a 504 × 272 panel at 198,464. u = 504 / 400 = 1.26 and s = 504 /
    // 300 = 1.68.
    PopupRig rig { 900, 1200 }; // panel 198, 464, 504 x 272; u = 1.26, s = 1.68
};

TEST_F (PresetSavePopupPaint, BackdropPanelFrameAndPaper)
{
    rig.popup->show ("Kick", false);
    const auto image = rig.paint();
    // The backdrop colour blended over white, as paintOverWhite composes it.
    const auto veil = juce::Colours::white.overlaidWith (argb (Draw::Colours::backdrop));

    struct Spot
    {
        int x, y;
        juce::Colour colour;
        const char* what;
    };
    const Spot spots[] = {
        { 5, 5, veil, "backdrop" },
        { 890, 1190, veil, "backdrop" },
        { 197, 600, veil, "just left of the panel" },
        { 199, 600, ink, "left frame" },
        { 700, 600, ink, "right frame" },
        { 550, 484, ink, "top band" },
        { 450, 733, ink, "bottom frame" },
        { 212, 600, paper, "paper inside the frame" },
        { 685, 505, paper, "paper below the top band" },
        { 450, 720, paper, "paper above the bottom frame" },
    };
    for (const auto& s : spots)
        EXPECT_TRUE (colourNear (image.getPixelAt (s.x, s.y), s.colour)) << s.what << " at " << s.x << ", " << s.y;
}

TEST (PresetSavePopupPanelSpot, ThePanelIsDrawnWhereTheGeometryPutsIt)
{
    const auto veil = juce::Colours::white.overlaidWith (argb (Draw::Colours::backdrop));
    const struct
    {
        int width, height;
        const char* picture;
    } sizes[] = { { 400, 300, "400x300" }, { 600, 800, nullptr }, { 1000, 200, nullptr }, { 1800, 2400, nullptr } };

    for (const auto& size : sizes)
    {
        PopupRig rig (size.width, size.height);
        rig.popup->show ("Kick", false);
        const auto image = rig.paint (size.picture);
        // The expected panel comes from panelBoundsFor itself, so each size checks that painting
        // and geometry agree.
        const auto panel = PresetSavePopup::panelBoundsFor (size.width, size.height);
        // u scales the 400-unit design width to this panel, e.g. 336 / 400 = 0.84 at 600 × 800.
        const auto u = (float) panel.getWidth() / 400.0f;
        const auto midY = panel.getCentreY(), midX = panel.getCentreX();
        // At 900 wide this is 198 + 504 × 3 / 5 = 500.
        const auto topBandX = panel.getX() + panel.getWidth() * 3 / 5; // between the title tab and the close button

        struct Spot
        {
            int x, y;
            juce::Colour colour;
            const char* what;
        };
        // Each edge is checked from both sides, so the drawing fills the bounds exactly: the
        // panel's outermost column or row is ink and the one just outside is backdrop. Paper is
        // sampled ceil(9u) + 1 pixels in, e.g. 12 + 1 = 13, giving x 211 at u = 1.26.
        const Spot spots[] = {
            { panel.getX() - 1, midY, veil, "left of the panel" },
            { panel.getX(), midY, ink, "left frame" },
            { panel.getRight() - 1, midY, ink, "right frame" },
            { panel.getRight(), midY, veil, "right of the panel" },
            { midX, panel.getY() - 1, veil, "above the panel" },
            { topBandX, panel.getY(), ink, "top band" },
            { midX, panel.getBottom() - 1, ink, "bottom frame" },
            { midX, panel.getBottom(), veil, "below the panel" },
            { panel.getX() + (int) std::ceil (9.0f * u) + 1, midY, paper, "paper" },
        };
        for (const auto& spot : spots)
            EXPECT_TRUE (colourNear (image.getPixelAt (spot.x, spot.y), spot.colour))
                << spot.what << " at " << spot.x << ", " << spot.y << " of " << size.width << " x " << size.height;
    }
}

TEST_F (PresetSavePopupPaint, TitleTabIsTintedAndSlanted)
{
    rig.popup->show ("Kick", false);
    const auto image = rig.paint();
    const auto u = 504.0f / 400.0f;
    // The tab's top-left corner is 9u and 6u into the panel: (209.34, 471.56).
    const auto x0 = 198.0f + 9.0f * u, y0 = 464.0f + 6.0f * u;
    const auto tab = faceFill.overlaidWith (argb (Draw::Colours::titleTabTint));

    // Points are offsets in u from that corner, truncated to whole pixels. For example x0 + 5u =
    // 215.64 gives 215, and y0 + 20u = 496.76 gives 496.
    EXPECT_TRUE (colourNear (image.getPixelAt ((int) (x0 + 5.0f * u), (int) (y0 + 20.0f * u)), tab)) << "inside at the lower left";
    EXPECT_TRUE (colourNear (image.getPixelAt ((int) (x0 + 171.0f * u), (int) (y0 + 4.0f * u)), tab)) << "inside at the upper right";
    // The slant: the top left and bottom right corners of the tab's box are outside it.
    EXPECT_TRUE (colourNear (image.getPixelAt ((int) (x0 + 1.5f * u), (int) (y0 + 3.0f * u)), ink)) << "top left: top band";
    EXPECT_TRUE (colourNear (image.getPixelAt ((int) (x0 + 174.0f * u), (int) (y0 + 23.0f * u)), ink)) << "bottom right: top band";

    // The title is drawn in ink inside the tab.
    const auto titleBox = juce::Rectangle<float> (x0 + 10.0f * u, y0, 155.0f * u, 25.0f * u).toNearestInt().reduced (2);
    // More than 100 dark pixels (brightness under 0.25) inside the title box, shrunk by 2 pixels,
    // shows that text was drawn without checking which letters.
    EXPECT_GT (countPixels (image, titleBox, [] (juce::Colour c) { return c.getBrightness() < 0.25f; }), 100);
}

TEST_F (PresetSavePopupPaint, ButtonFacesByKindAndState)
{
    // A disabled face lets its shadow (ink at 40 %) show through its paper.
    const auto disabled = paper.overlaidWith (ink.withMultipliedAlpha (0.4f))
                              .overlaidWith (faceFill.withMultipliedAlpha (0.4f))
                              .overlaidWith (argb (Draw::Colours::plainTint).withMultipliedAlpha (0.4f));
    // Enabled faces: the accent tint on save, the plain tint on cancel and on the name field's
    // frame.
    const auto accent = faceFill.overlaidWith (argb (Draw::Colours::accent));
    const auto plain = faceFill.overlaidWith (argb (Draw::Colours::plainTint));

    struct Case
    {
        const char* text;
        juce::Colour save, cancel;
    };
    const Case cases[] = {
        { "Snare Room", accent, plain },
        { "Glue Bus", disabled, plain }, // a disabled accent face takes the plain tint
        { "", disabled, plain },
    };
    for (const auto& c : cases)
    {
        rig.popup->show (c.text, false);
        const auto image = rig.paint();
        const auto save = faceSpot (rig.popup->getSaveButton().getBounds());
        const auto cancel = faceSpot (rig.popup->getCancelButton().getBounds());
        const auto field = rig.popup->getNameEditor().getBounds();
        // "Glue Bus" is taken and "" is blank, so in both cases save shows the disabled colour
        // while cancel is unchanged.
        EXPECT_TRUE (colourNear (image.getPixelAt (save.x, save.y), c.save)) << "save, '" << c.text << "'";
        EXPECT_TRUE (colourNear (image.getPixelAt (cancel.x, cancel.y), c.cancel)) << "cancel, '" << c.text << "'";
        EXPECT_TRUE (colourNear (image.getPixelAt (field.getX() + 8, field.getY() + 10), plain)) << "name field frame";

        // The shadow: ink under each body's bottom edge.
        const auto b = rig.popup->getCancelButton().getBounds();
        // The row checked lies just beyond the cancel button's own bounds.
        EXPECT_TRUE (colourNear (image.getPixelAt (b.getCentreX(), b.getBottom() + 1), ink)) << "shadow, '" << c.text << "'";
    }
}

TEST_F (PresetSavePopupPaint, RefusedNameShowsTheMessageLine)
{
    // A lambda, so the area is read afresh from the popup each time it is used.
    const auto warningArea = [this] { return rig.popup->getWarningBounds(); };

    rig.popup->show ("Snare Room", false);
    const auto free = rig.paint ("free-name");
    // A free name leaves the whole warning line paper-coloured, with no red pixel in it.
    EXPECT_EQ (countPixels (free, warningArea(), isWarningRed), 0);
    EXPECT_TRUE (colourNear (free.getPixelAt (warningArea().getCentreX(), warningArea().getCentreY()), paper));

    // Lower case still matches "Glue Bus", because the check ignores case.
    rig.setText ("glue bus");
    const auto refused = rig.paint ("refused-name");
    EXPECT_GT (countPixels (refused, warningArea(), isWarningRed), 80);
    // Left-aligned: the message starts at the line's left edge and leaves its right end empty.
    const auto area = warningArea();
    EXPECT_GT (countPixels (refused, area.withWidth (area.getWidth() / 4), isWarningRed), 10);
    EXPECT_EQ (countPixels (refused, area.withTrimmedLeft (area.getWidth() * 3 / 4), isWarningRed), 0);
}

TEST_F (PresetSavePopupPaint, RenameModeShowsItsTitleAndLabel)
{
    rig.popup->show ("Snare Room", false);
    // Same text in both modes, so only the parts that depend on the mode may differ.
    const auto save = rig.paint();
    rig.popup->show ("Snare Room", true);
    const auto rename = rig.paint ("rename");

    const auto differs = [&] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (save.getPixelAt (x, y) != rename.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (rig.popup->getSaveButton().getBounds())) << "Rename label";
    // The panel's top-left 250 × 40 pixels hold the title tab.
    EXPECT_TRUE (differs ({ 198, 464, 250, 40 })) << "RENAME PRESET title";
    // The cancel face stays identical pixel for pixel in both modes.
    EXPECT_FALSE (differs (rig.popup->getCancelButton().getBounds()));
}

TEST_F (PresetSavePopupPaint, CloseButtonStandInIsARedDiscWithAnInkCross)
{
    rig.popup->show ("Kick", false);
    const auto image = rig.paint();
    // A point 9 pixels below the centre lies inside the disc but off the cross. The centre and a
    // point 6 pixels in from the top-left corner lie on the cross, checked with a looser tolerance
    // of 40.
    const auto square = rig.popup->getCloseButton().getBounds(); // 665, 472, 29 x 29
    const auto c = square.getCentre();
    EXPECT_TRUE (colourNear (image.getPixelAt (c.x, c.y + 9), argb (Draw::Colours::closeFallback))) << "the disc";
    EXPECT_TRUE (colourNear (image.getPixelAt (c.x, c.y), ink, 40)) << "the cross";
    EXPECT_TRUE (colourNear (image.getPixelAt (square.getX() + 6, square.getY() + 6), ink, 40)) << "a cross arm";
}

TEST (PresetSavePopupDrawing, SketchOutlineBowsTheTopAndSlantsTheSides)
{
    // The top of the bounds is not checked because the bowed edge rises above y 20.
    const juce::Rectangle<float> box (10.0f, 20.0f, 200.0f, 100.0f); // e = 10
    const auto path = Draw::sketchOutline (box);
    const auto bounds = path.getBounds();
    EXPECT_NEAR (bounds.getX(), 10.0f, 0.01f);
    EXPECT_NEAR (bounds.getRight(), 210.0f, 0.01f);
    EXPECT_NEAR (bounds.getBottom(), 120.0f, 0.01f);
    EXPECT_TRUE (path.contains (110.0f, 70.0f));
    EXPECT_TRUE (path.contains (105.0f, 19.8f)) << "the top edge bows up, to 19.55 half way";
    EXPECT_FALSE (path.contains (105.0f, 19.3f));
    EXPECT_FALSE (path.contains (10.5f, 20.5f)) << "rounded corner";
    EXPECT_TRUE (path.contains (209.5f, 35.0f));
    EXPECT_FALSE (path.contains (209.5f, 100.0f)) << "the right side slants in towards the bottom";
    EXPECT_TRUE (path.contains (10.9f, 100.0f));
    EXPECT_FALSE (path.contains (10.9f, 35.0f)) << "the left side slants in towards the top";
}

TEST (PresetSavePopupDrawing, FaceLineWidthAndPressedBody)
{
    const struct
    {
        float height, line;
    } cases[] = { { 10.0f, 1.0f }, { 27.0f, 1.215f }, { 57.0f, 2.565f }, { 100.0f, 3.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (Draw::faceLineWidth (c.height), c.line, 0.001f) << c.height;

    const auto expectBox = [] (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-4f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-4f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-4f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-4f);
    };
    // The body is the bounds inset by t = 40 × 0.045 = 1.8 on every side.
    const juce::Rectangle<float> bounds (0.0f, 0.0f, 100.0f, 40.0f); // t = 1.8
    expectBox (Draw::faceBody (bounds, false), { 1.8f, 1.8f, 96.4f, 36.4f });
    expectBox (Draw::faceBody (bounds, true), { 1.8f, 3.6f, 96.4f, 36.4f }); // sinks by t
    // A 1 × 1 face has t = 1, so the inset would make the size negative; the body comes out empty
    // at 1,1 instead.
    expectBox (Draw::faceBody ({ 0.0f, 0.0f, 1.0f, 1.0f }, false), { 1.0f, 1.0f, 0.0f, 0.0f });
}

//==============================================================================
// In a real window: the mouse through the window's peer, keys through the focused component.
class PopupHost : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

class PresetSavePopupWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display each test here is skipped, leaving rig null, which TearDown checks
        // for.
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        // 56 % of 600 is 336, and 336 × 162 / 300 ≈ 181. Centring gives 132 and (450 − 181) / 2 =
        // 134.5, rounded to 135.
        rig = std::make_unique<PopupRig> (600, 450); // panel 132, 135, 336 x 181
        host.setOpaque (true);
        host.setSize (600, 450);
        // addChildComponent adds the popup hidden; only show() in open() makes it visible.
        host.addChildComponent (*rig->popup);
        // The popup covers the whole host, so host and popup coordinates coincide and clicks can
        // be aimed at the popup's own bounds.
        rig->popup->setBounds (host.getLocalBounds());
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
        // Bringing the window to the front and pumping messages lets it appear and become active
        // before any test clicks or types.
        host.toFront (true);
        pumpMessages (150);
    }

    void TearDown() override
    {
        // The rig owns the popup, so it is detached from the host before the rig destroys it. rig
        // is null when SetUp skipped.
        if (rig != nullptr)
            host.removeChildComponent (rig->popup.get());
        host.removeFromDesktop();
        rig.reset();
    }

    void open (const juce::String& text, bool rename = false)
    {
        rig->popup->show (text, rename);
        pumpMessages (30);
        // Every key test sends keys to the focused component, so without focus on the field
        // nothing typed would arrive.
        ASSERT_EQ (focused(), &rig->popup->getNameEditor()) << "the name field has the keyboard focus";
    }

    juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }

    bool press (const juce::KeyPress& key)
    {
        auto* target = focused();
        if (target == nullptr)
            return false;
        // keyPressed is called directly on the focused component rather than through the peer. Its
        // result says whether that component used the key.
        const auto used = target->keyPressed (key);
        pumpMessages (20); // the name field reports Return, Escape and edits asynchronously
        return used;
    }

    void type (const juce::String& text)
    {
        // One KeyPress per character, with the character as both key code and text, so spaces are
        // typed like letters.
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // Events go through the peer so that hit-testing, hover and button tracking run as for a
        // real mouse, with the position in host coordinates.
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        pumpMessages (10);
    }

    // Moving first with no button lets the target see the mouse enter; then the button is pressed
    // and released at the same point.
    void click (juce::Point<float> at)
    {
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
    }

    juce::Point<float> centreOf (juce::Component& c) { return c.getBounds().toFloat().getCentre(); }

    PopupHost host;
    std::unique_ptr<PopupRig> rig;
};

TEST_F (PresetSavePopupWindow, TypingANameAndReturnSubmitsTheTrimmedText)
{
    open ("Init");
    type ("  Snare Room ");
    EXPECT_EQ (rig->popup->getNameEditor().getText(), "  Snare Room ") << "the proposed name was selected and replaced";
    EXPECT_TRUE (rig->popup->canSubmitName());
    EXPECT_TRUE (rig->popup->getSaveButton().isEnabled());

    // Return in the field submits, and the callback receives the trimmed text while the field
    // keeps its spaces.
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (rig->submitted, juce::StringArray ("Snare Room"));
    EXPECT_EQ (rig->cancels, 0);
    EXPECT_TRUE (rig->popup->isVisible()) << "the submit action hides the popup, not the popup itself";
}

TEST_F (PresetSavePopupWindow, ARefusedNameShowsTheMessageAndReturnDoesNothing)
{
    open ("Init");
    type ("glue bus");
    EXPECT_TRUE (rig->popup->showsNameTaken());
    EXPECT_FALSE (rig->popup->getSaveButton().isEnabled());
    const auto image = rig->paint ("typed-refused");
    EXPECT_GT (countPixels (image, rig->popup->getWarningBounds(), isWarningRed), 40);

    // Both Return and a click on the disabled save are tried, and neither one submits or cancels.
    press (juce::KeyPress (juce::KeyPress::returnKey));
    click (centreOf (rig->popup->getSaveButton()));
    EXPECT_TRUE (rig->submitted.isEmpty());
    EXPECT_EQ (rig->cancels, 0);

    // Changing the name clears the message.
    type (" 2");
    // Appending " 2" makes "glue bus 2", which fakeIsNameTaken does not hold, so the warning goes
    // off once the edit is reported.
    EXPECT_FALSE (rig->popup->showsNameTaken());
    rig->paint ("typed-free");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    // The submitted name keeps the case as typed.
    EXPECT_EQ (rig->submitted, juce::StringArray ("glue bus 2"));
}

TEST_F (PresetSavePopupWindow, EscapeCancelsFromEveryControl)
{
    struct Case
    {
        int tabs; // how far to move the focus from the name field first
        const char* where;
    };
    // From the field, one Tab reaches save and two reach cancel. Escape must be used by each
    // control and call onCancel exactly once.
    const Case cases[] = { { 0, "name field" }, { 1, "save button" }, { 2, "cancel button" } };
    for (const auto& c : cases)
    {
        // One fixture serves all rows, so the cancel count is reset and each row reopens the
        // popup.
        rig->cancels = 0;
        open ("Snare Room");
        for (int i = 0; i < c.tabs; ++i)
            press (juce::KeyPress (juce::KeyPress::tabKey));
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey))) << c.where;
        EXPECT_EQ (rig->cancels, 1) << c.where;
        EXPECT_TRUE (rig->submitted.isEmpty()) << c.where;
    }
}

TEST_F (PresetSavePopupWindow, TabCyclesFieldSaveCancelAndSkipsADisabledSave)
{
    struct Case
    {
        const char* text;
        juce::ModifierKeys mods;
        std::vector<int> order; // 0 field, 1 save, 2 cancel
    };
    // Each list gives where the focus lands after each Tab. The focus wraps between cancel and the
    // field, and a disabled save is skipped in both directions.
    const Case cases[] = {
        { "Snare Room", {}, { 1, 2, 0, 1 } },
        { "Snare Room", juce::ModifierKeys::shiftModifier, { 2, 1, 0, 2 } },
        { "Glue Bus", {}, { 2, 0, 2 } }, // save is disabled
        { "", juce::ModifierKeys::shiftModifier, { 2, 0, 2 } },
    };
    for (const auto& c : cases)
    {
        open (c.text);
        // Indexed as in the order lists: 0 field, 1 save, 2 cancel.
        juce::Component* controls[] = { &rig->popup->getNameEditor(), &rig->popup->getSaveButton(), &rig->popup->getCancelButton() };
        for (auto expected : c.order)
        {
            EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::tabKey, c.mods, 0)));
            EXPECT_EQ (focused(), controls[expected]) << "'" << c.text << "' expected " << expected;
        }
        EXPECT_EQ (rig->popup->getNameEditor().getText(), c.text) << "Tab is never typed";
    }
}

TEST_F (PresetSavePopupWindow, ReturnOnAFocusedButtonDoesWhatTheButtonDoes)
{
    open ("Snare Room");
    // Shift+Tab from the field goes straight to cancel.
    press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_EQ (focused(), &rig->popup->getCancelButton());
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (rig->cancels, 1);
    EXPECT_TRUE (rig->submitted.isEmpty());

    open ("Snare Room");
    press (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_EQ (focused(), &rig->popup->getSaveButton());
    // Return on the focused save submits the field's text, while the cancel count stays at 1 from
    // the first half.
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (rig->submitted, juce::StringArray ("Snare Room"));
    EXPECT_EQ (rig->cancels, 1);
}

TEST_F (PresetSavePopupWindow, TheFocusRingFollowsTheKeyboardFocus)
{
    open ("Snare Room");
    auto& popup = *rig->popup;
    juce::Component* controls[] = { &popup.getNameEditor(), &popup.getSaveButton(), &popup.getCancelButton() };

    // open focuses the field, and each further Tab moves on to save, then cancel. The ring must
    // show on the focused control only.
    for (int focusedIndex = 0; focusedIndex < 3; ++focusedIndex)
    {
        if (focusedIndex > 0)
            press (juce::KeyPress (juce::KeyPress::tabKey));
        ASSERT_EQ (focused(), controls[focusedIndex]);
        const auto image = rig->paint (focusedIndex == 1 ? "focus-on-save" : nullptr);
        for (int i = 0; i < 3; ++i)
        {
            // More than 2 red pixels in the small box counts as a ring; the other controls must
            // show none.
            const auto ring = countPixels (image, focusRingLeftSide (controls[i]->getBounds()), isFocusRed);
            if (i == focusedIndex)
                EXPECT_GT (ring, 2) << "control " << i << " focused";
            else
                EXPECT_EQ (ring, 0) << "control " << i << " while " << focusedIndex << " is focused";
        }
    }
}

TEST_F (PresetSavePopupWindow, ClicksOnTheButtonsBackdropAndPanel)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::function<juce::Point<float> (PresetSavePopup&)> where;
        int submits, cancels;
    };
    // At 600 × 450 the panel spans x 132..467 and y 135..315. So (20, 20) and (300, 330) are on
    // the backdrop and cancel, while (136, 310), inside the panel's bottom-left corner, and the
    // warning line between field and buttons do nothing.
    const Case cases[] = {
        { "save", "Snare Room", [this] (PresetSavePopup& p) { return centreOf (p.getSaveButton()); }, 1, 0 },
        { "disabled save", "Glue Bus", [this] (PresetSavePopup& p) { return centreOf (p.getSaveButton()); }, 0, 0 },
        { "cancel", "Snare Room", [this] (PresetSavePopup& p) { return centreOf (p.getCancelButton()); }, 0, 1 },
        { "close", "Snare Room", [this] (PresetSavePopup& p) { return centreOf (p.getCloseButton()); }, 0, 1 },
        { "backdrop", "Snare Room", [] (PresetSavePopup&) { return juce::Point<float> (20.0f, 20.0f); }, 0, 1 },
        { "backdrop below", "Snare Room", [] (PresetSavePopup&) { return juce::Point<float> (300.0f, 330.0f); }, 0, 1 },
        { "panel between the buttons", "Snare Room",
          [] (PresetSavePopup& p) { return juce::Point<float> ((float) p.getWarningBounds().getCentreX(), (float) p.getWarningBounds().getCentreY()); }, 0, 0 },
        { "panel corner", "Snare Room", [] (PresetSavePopup&) { return juce::Point<float> (136.0f, 310.0f); }, 0, 0 },
        { "name field", "Snare Room", [this] (PresetSavePopup& p) { return centreOf (p.getNameEditor()); }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        rig->submitted.clear();
        rig->cancels = 0;
        open (c.text);
        click (c.where (*rig->popup));
        EXPECT_EQ (rig->submitted.size(), c.submits) << c.what;
        EXPECT_EQ (rig->cancels, c.cancels) << c.what;
        // Moving away ends hover and any tracking before the next case reopens the popup.
        mouse ({ 5.0f, 445.0f }, {}); // away from every control
    }
    ASSERT_EQ (rig->submitted.size(), 0);
}

TEST_F (PresetSavePopupWindow, HoverAndPressLightTheSaveButton)
{
    open ("Snare Room");
    auto& save = rig->popup->getSaveButton();
    const auto spot = faceSpot (save.getBounds());

    // Starting with the mouse away, so the first sample is the idle accent colour.
    mouse ({ 5.0f, 445.0f }, {});
    const auto idle = rig->paint().getPixelAt (spot.x, spot.y);
    mouse (centreOf (save), {});
    ASSERT_TRUE (save.isOver());
    const auto hovered = rig->paint ("hover-save").getPixelAt (spot.x, spot.y);
    EXPECT_TRUE (colourNear (idle, faceFill.overlaidWith (argb (Draw::Colours::accent))));
    EXPECT_TRUE (colourNear (hovered, faceFill.overlaidWith (argb (Draw::Colours::accentHighlighted))));

    // Held down, the body sinks by one line width onto its shadow.
    const auto top = save.getY() + 2; // just inside the body's top edge while up
    // The same pixel is sampled before and during the press, so only the sinking body can change
    // it.
    const auto beforePress = rig->paint().getPixelAt (save.getBounds().getCentreX() + 30, top);
    mouse (centreOf (save), juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (save.isDown());
    const auto pressed = rig->paint ("pressed-save").getPixelAt (save.getBounds().getCentreX() + 30, top);
    EXPECT_NE (beforePress, pressed);
    // Releasing over the button completes the click, which submits the name.
    mouse (centreOf (save), {});
    EXPECT_EQ (rig->submitted, juce::StringArray ("Snare Room"));
}
} // namespace
