// The window a host sees: whatever shape the host gives it, the editor inside stays 3:4, whole,
// centred and as large as fits, with the background's wood around it; clicks reach the controls
// in the fitted picture; a scale chosen from the menu stands where the host keeps its window.

#include "editor/EditorFit.h"
#include "editor/EditorFrame.h"
#include "editor/EditorTestSupport.h"
#include "editor/OverlayTestSupport.h"
#include "editor/ValueEntry.h"
#include "editor/WindowSize.h"
#include "editor/art/ArtConstants.h"

#include <gtest/gtest.h>

using namespace Vexoran::Testing;
using Vexoran::Editor::EditorFrame;

namespace
{
namespace Palette = Vexoran::Art::Palette;

// Whichever side limits the fit sets the size and the other is centred: 900 x 800 gives 600 x 800
// at x (900 - 600) / 2 = 150, and 600 x 1200 gives 600 x 800 at y 200; an empty area gives an
// empty rectangle.
TEST (EditorFit, TheLargestCentred3To4RectangleInsideAnyShape)
{
    const struct
    {
        juce::Rectangle<int> area, fitted;
    } cases[] = {
        { { 0, 0, 900, 800 }, { 150, 0, 600, 800 } },  { { 0, 0, 600, 1200 }, { 0, 200, 600, 800 } },
        { { 0, 0, 600, 800 }, { 0, 0, 600, 800 } },    { { 0, 0, 451, 600 }, { 0, 0, 450, 600 } },
        { { 0, 0, 1000, 601 }, { 275, 0, 450, 600 } }, { { 0, 0, 360, 481 }, { 0, 0, 360, 480 } },
        { { 0, 0, 200, 100 }, { 63, 0, 75, 100 } },    { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto fitted = Vexoran::Editor::fittedContent (c.area);
        EXPECT_EQ (fitted, c.fitted) << c.area.toString() << " gave " << fitted.toString();
        // The fitted rectangle must lie inside the area it was fitted to.
        EXPECT_TRUE (c.area.contains (fitted)) << c.area.toString();
    }
}

TEST (EditorFit, AScaleChoiceStandsWhileTheHostKeepsItsWindow)
{
    Vexoran::Editor::ScaleChoice choice;
    // Before any choice, the first shown width is the choice.
    choice.shown (600); // the first size
    EXPECT_EQ (choice.width(), 600);

    choice.choose (450, 600); // 75 % from the menu
    choice.shown (450); // the editor takes it...
    choice.shown (600); // ...and the host puts its window back, perhaps more than once
    choice.shown (600);
    // Sizes the host shows after a menu choice do not replace the chosen 450.
    EXPECT_EQ (choice.width(), 450);

    choice.shown (720); // the user drags the host's window: that size is the choice now
    EXPECT_EQ (choice.width(), 720);
    choice.shown (600);
    // Once a user-dragged size has replaced it, a later shown size replaces the choice as well.
    EXPECT_EQ (choice.width(), 600);

    choice.choose (600, 600); // the size it has already
    choice.shown (900);
    // Choosing the width already shown leaves later host sizes free to replace the choice.
    EXPECT_EQ (choice.width(), 900);
}

// Builds the window the way a host does, from createEditor(), and puts the frame on screen at the
// editor's 600 x 800.
class EditorFrameWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs a display";
        processor = std::make_unique<VexoranAudioProcessor>();
        // createEditor() must return the frame; the unique_ptr takes ownership of it.
        frame.reset (dynamic_cast<EditorFrame*> (processor->createEditor()));
        ASSERT_NE (frame, nullptr) << "hosts get the frame";
        // The frame wraps the real editor, which tests reach through this pointer.
        editor = dynamic_cast<VexoranAudioProcessorEditor*> (&frame->getEditor());
        ASSERT_NE (editor, nullptr);
        frame->setSize (600, 800);
        frame->setOpaque (true);
        frame->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        frame->setVisible (true);
        frame->toFront (false);
        pumpMessages (150);
    }

    void TearDown() override
    {
        frame.reset();
        processor.reset();
    }

    /** The window given a size by its host, as JUCE's wrappers set it: whatever the constrainer. */
    void hostSets (int width, int height)
    {
        // Sets the size directly, without the constrainer, as a host may; then waits up to 2000 ms
        // for the art sized for the new window to load.
        frame->setBounds (frame->getX(), frame->getY(), width, height);
        pumpMessagesUntil ([this] { return editor->getArt().isDynamicArtLoaded(); }, 2000);
        // Extra messages let the repaint after loading happen before snapshots.
        pumpMessages (100);
    }

    juce::Image snapshot (const juce::String& name)
    {
        // A snapshot of the whole frame, margins included.
        const auto image = frame->createComponentSnapshot (frame->getLocalBounds(), true, 1.0f);
        keepSnapshot (image, name);
        return image;
    }

    juce::Rectangle<int> controlInFrame (const juce::String& name)
    {
        // Layout items are in editor coordinates; adding the editor's position in the frame gives
        // frame coordinates.
        for (const auto& item : editor->getMainLayout().getItems())
            if (item.name == name && item.component != nullptr)
                return item.component->getBounds() + editor->getPosition();
        // A missing control fails the test and returns an empty rectangle.
        ADD_FAILURE() << "no control " << name;
        return {};
    }

    void clickInFrame (juce::Point<float> at)
    {
        // Move without buttons, left button down, then release: one left click sent straight to
        // the frame's peer.
        for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        {
            frame->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
            pumpMessages (5);
        }
    }

    // The processor is declared first, so it is destroyed after the frame in any case.
    std::unique_ptr<VexoranAudioProcessor> processor;
    std::unique_ptr<EditorFrame> frame;
    // Points into the frame, so it is valid only while frame is alive.
    VexoranAudioProcessorEditor* editor = nullptr;
};

/** The span of pixels along a line through the middle of `area` that differ from the colour at
    the line's two ends: a round knob spans the same across as down. */
int spanAcross (const juce::Image& image, juce::Rectangle<int> area, bool horizontal)
{
    // Samples one line through the middle of the area, across or down.
    const auto length = horizontal ? area.getWidth() : area.getHeight();
    const auto at = [&] (int i)
    { return horizontal ? image.getPixelAt (area.getX() + i, area.getCentreY()) : image.getPixelAt (area.getCentreX(), area.getY() + i); };
    // The colour at the line's start is taken as the background around the knob.
    const auto edge = at (0);
    int first = -1, last = -1;
    // Pixels more than 24 away from that colour count as knob; a knob covering pixels 10 to 49
    // spans 40, and a line with none gives 0.
    for (int i = 0; i < length; ++i)
        if (! colourNear (at (i), edge, 24))
        {
            if (first < 0)
                first = i;
            last = i;
        }
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

TEST_F (EditorFrameWindowTest, AnyShapeShowsTheWhole3To4EditorCentredWithWoodAround)
{
    // The editor at its own 3:4 size is the picture every other shape must show unchanged.
    hostSets (600, 800);
    const auto reference = snapshot ("frame-600x800");
    const auto dial = controlInFrame ("compAttack");
    ASSERT_FALSE (dial.isEmpty());
    // Spans across and down through the reference dial; equal spans mean it is drawn round.
    const auto roundAcross = spanAcross (reference, dial, true), roundDown = spanAcross (reference, dial, false);
    ASSERT_GT (roundAcross, dial.getWidth() / 3);
    EXPECT_NEAR (roundAcross, roundDown, 3) << "the reference dial is round";

    const struct
    {
        int width, height;
        juce::Rectangle<int> fitted;
        juce::Point<int> margin;
        juce::Colour wood;
    } cases[] = {
        { 900, 800, { 150, 0, 600, 800 }, { 20, 400 }, juce::Colour (Palette::brown).interpolatedWith (juce::Colour (Palette::darkBrown), 0.5f) },
        { 600, 1200, { 0, 200, 600, 800 }, { 300, 20 }, juce::Colour (Palette::brown) },
        { 600, 1200, { 0, 200, 600, 800 }, { 300, 1180 }, juce::Colour (Palette::darkBrown) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        hostSets (c.width, c.height);
        // The frame keeps the host's size, even a shape off 3:4.
        ASSERT_EQ (frame->getWidth(), c.width) << "the host's shape is kept";
        EXPECT_EQ (editor->getBounds(), c.fitted);

        const auto image = snapshot ("frame-" + juce::String (c.width) + "x" + juce::String (c.height));
        EXPECT_TRUE (colourNear (image.getPixelAt (c.margin.x, c.margin.y), c.wood, 3)) << "wood in the margin";

        // Nothing stretched, nothing cut off: the fitted picture is the 3:4 editor's own.
        const auto shown = image.getClippedImage (c.fitted);
        int different = 0;
        // Every third pixel in each direction is sampled.
        for (int y = 0; y < c.fitted.getHeight(); y += 3)
            for (int x = 0; x < c.fitted.getWidth(); x += 3)
                different += colourNear (shown.getPixelAt (x, y), reference.getPixelAt (x, y), 8) ? 0 : 1;
        // Under 1 in 200 samples may differ; for a 600 x 800 fit that is (200 x 266) / 200, so at
        // most 265 differing samples.
        EXPECT_LT (different, (c.fitted.getWidth() / 3) * (c.fitted.getHeight() / 3) / 200) << "pixels unlike the 3:4 editor's";

        const auto fittedDial = controlInFrame ("compAttack");
        // The dial keeps its size and only moves with the fitted picture.
        EXPECT_EQ (fittedDial, dial + c.fitted.getPosition());
        EXPECT_NEAR (spanAcross (image, fittedDial, true), spanAcross (image, fittedDial, false), 3) << "the dial stays round";
        // The span must stay within 2 pixels of the reference span: drawn at the same size, not
        // scaled.
        EXPECT_NEAR (spanAcross (image, fittedDial, true), roundAcross, 2);
    }
}

TEST_F (EditorFrameWindowTest, ClicksInTheFittedPictureReachTheirControls)
{
    // A wide shape with margins at the sides and a tall one with margins above and below.
    for (const auto& [width, height] : { std::pair { 900, 800 }, { 600, 1200 } })
    {
        SCOPED_TRACE (juce::String (width) + "x" + juce::String (height));
        hostSets (width, height);
        const auto power = controlInFrame ("globalPowerButton").toFloat().getCentre();
        const auto before = processor->getParameters().getRawParameterValue ("bypass")->load();
        // The click goes through the peer at frame coordinates, so it must be routed into the
        // offset editor.
        clickInFrame (power);
        EXPECT_NE (processor->getParameters().getRawParameterValue ("bypass")->load(), before) << "the power switch took the click";

        // A click in the wood reaches nothing.
        const auto compOn = processor->getParameters().getRawParameterValue ("compEnabled")->load();
        const auto bypass = processor->getParameters().getRawParameterValue ("bypass")->load();
        // A click in the margin: at the left side for the wide shape, at the top for the tall one.
        clickInFrame (width > 600 ? juce::Point<float> (10.0f, 400.0f) : juce::Point<float> (300.0f, 10.0f));
        EXPECT_EQ (processor->getParameters().getRawParameterValue ("bypass")->load(), bypass);
        EXPECT_EQ (processor->getParameters().getRawParameterValue ("compEnabled")->load(), compOn);
    }
}

TEST_F (EditorFrameWindowTest, TheWindowTellsHostsThe3To4ConstraintAndItsLimits)
{
    ASSERT_TRUE (frame->isResizable());
    auto* constrainer = frame->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Width over height of 3:4 is 0.75.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 0.75);
    EXPECT_EQ (constrainer->getMinimumWidth(), Vexoran::Editor::minWidth);
    EXPECT_EQ (constrainer->getMinimumHeight(), Vexoran::Editor::minHeight);
    EXPECT_EQ (constrainer->getMaximumWidth(), Vexoran::Editor::maxWidth);
    EXPECT_EQ (constrainer->getMaximumHeight(), Vexoran::Editor::maxHeight);
}

TEST_F (EditorFrameWindowTest, AScaleChoiceIsKeptAndTickedWhenTheHostKeepsItsWindow)
{
    // Deleting the stored preferences starts the test without a saved scale.
    const auto prefs = Vexoran::PresetManager::defaultUserFolder().getChildFile ("gui-prefs.json");
    prefs.deleteFile();

    // Without a host in the way the window follows the choice...
    editor->applyScale (125);
    pumpMessages (30);
    EXPECT_EQ (frame->getWidth(), 750);
    EXPECT_EQ (frame->getHeight(), 1000);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 750, 1000));

    // ...and where the host puts its window back, the choice stands, fitted inside the old size.
    editor->applyScale (75);
    hostSets (750, 1000);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 750, 1000));
    EXPECT_EQ (editor->chosenWidth(), 450);
    // The menu ticks the scale matching the chosen width, not the width shown.
    EXPECT_TRUE (Vexoran::Editor::isScaleTicked (75, editor->chosenWidth()));
    EXPECT_FALSE (Vexoran::Editor::isScaleTicked (125, editor->chosenWidth()));
    ASSERT_TRUE (prefs.existsAsFile());
    // The stored preferences hold the chosen width.
    EXPECT_EQ ((int) juce::JSON::parse (prefs.loadFileAsString()).getProperty ("width", 0), 450);

    // Closing the window keeps the choice, not the size the host showed.
    frame.reset();
    EXPECT_EQ ((int) juce::JSON::parse (prefs.loadFileAsString()).getProperty ("width", 0), 450);
}

TEST_F (EditorFrameWindowTest, TheWindowOpensAtTheEditorsFirstSize)
{
    const auto prefs = Vexoran::PresetManager::defaultUserFolder().getChildFile ("gui-prefs.json");
    // A stored width of 720 gives a 3:4 window of 720 x 960.
    ASSERT_TRUE (prefs.replaceWithText ("{\"width\": 720}"));
    VexoranAudioProcessor another;
    std::unique_ptr<juce::AudioProcessorEditor> opened (another.createEditor());
    EXPECT_EQ (opened->getWidth(), 720);
    EXPECT_EQ (opened->getHeight(), 960);
    // The frame's inner editor opens at the full stored size.
    auto& inner = dynamic_cast<EditorFrame&> (*opened).getEditor();
    EXPECT_EQ (inner.getBounds(), juce::Rectangle<int> (0, 0, 720, 960));
    EXPECT_EQ (dynamic_cast<VexoranAudioProcessorEditor&> (inner).chosenWidth(), 720);
}

TEST_F (EditorFrameWindowTest, TheHostsBypassLightsThePowerButton)
{
    // The host's bypass is the plug-in's own switch, so the button shows it.
    hostSets (600, 800);
    auto* hostBypass = processor->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    const auto button = controlInFrame ("globalPowerButton");
    const auto off = snapshot ("power-off");

    // The host's own bypass parameter, switched on through the host path.
    hostBypass->setValueNotifyingHost (1.0f);
    pumpMessages (200);
    const auto on = snapshot ("power-on");
    EXPECT_GE (processor->getParameters().getRawParameterValue ("bypass")->load(), 0.5f);
    // Counts button pixels that differ by more than 12 between the two pictures; more than a tenth
    // must differ.
    int different = 0;
    for (int y = button.getY(); y < button.getBottom(); ++y)
        for (int x = button.getX(); x < button.getRight(); ++x)
            different += colourNear (on.getPixelAt (x, y), off.getPixelAt (x, y), 12) ? 0 : 1;
    EXPECT_GT (different, button.getWidth() * button.getHeight() / 10) << "the power button changed its look";
}

TEST_F (EditorFrameWindowTest, TheHostsContextGivenToTheWindowReachesTheEditorsMenus)
{
    // A host context that returns no menu for any parameter, enough to follow the pointer through.
    struct NoItems : public juce::AudioProcessorEditorHostContext
    {
        std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter*) const override { return {}; }
    } host;

    // Before the frame gets a context, the editor sees none.
    EXPECT_EQ (Vexoran::Editor::hostContextFor (*editor), nullptr);
    frame->setHostContext (&host);
    EXPECT_EQ (Vexoran::Editor::hostContextFor (*editor), &host);
    // Cleared before the test ends, since host lives on the stack and the frame is destroyed later
    // in TearDown.
    frame->setHostContext (nullptr);
}
