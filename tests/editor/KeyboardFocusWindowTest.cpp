// Typing into the editor's fields after a menu or a click, with the pointer and keys made by the
// X server itself, in a window where another focusable control comes before the editor (as the
// stand-alone application's audio settings button does, or a host's own controls).

#include "editor/EditorTestSupport.h"
#include "support/SystemInput.h"

using namespace Vexoran::Testing;

namespace
{
/** A top-level window holding a button before the editor, as an application wraps its editor. */
struct WrapperWindow : public juce::Component
{
    static constexpr int barHeight = 32;

    explicit WrapperWindow (juce::Component& editorIn) : editor (editorIn)
    {
        settings.setWantsKeyboardFocus (true);
        settings.onClick = [this] { ++settingsPressed; };
        addAndMakeVisible (settings);
        addAndMakeVisible (editor);
        setOpaque (true);
        setSize (editor.getWidth(), editor.getHeight() + barHeight);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
        toFront (true);
    }

    ~WrapperWindow() override { removeChildComponent (&editor); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void resized() override
    {
        settings.setBounds (getWidth() - 100, 4, 96, barHeight - 8);
        editor.setTopLeftPosition (0, barHeight);
    }

    juce::Component& editor;
    juce::TextButton settings { "Settings..." };
    int settingsPressed = 0;
};

class KeyboardFocusWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        input = std::make_unique<SystemInput>();
        if (! input->isAvailable())
            GTEST_SKIP() << "needs the XTest extension of the X server";
        rig = std::make_unique<EditorRig>();
        window = std::make_unique<WrapperWindow> (*rig->editor);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }, 2000))
            << "the window has the server's keyboard focus";
        // Where the application puts the keyboard first: its own control, not the editor.
        window->settings.grabKeyboardFocus();
        pumpMessages (50);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (30);
        if (input != nullptr)
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                input->moveTo (display->totalArea.getBottomRight() - juce::Point<int> (1, 1)); // away from the next test's window
        window.reset();
        rig.reset();
        input.reset();
    }

    static juce::Component* menuItem (juce::Component& menu, const juce::String& title)
    {
        for (auto* item : menu.getChildren())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == title)
                return item;
        return nullptr;
    }

    juce::Point<int> onScreen (juce::Point<float> editorPoint) { return rig->editor->localPointToGlobal (editorPoint).roundToInt(); }

    Vexoran::Editor::ValueField& field() { return rig->editor->getParameterMenu().getValueField(); }

    /** Right-clicks the control and chooses "Enter value…" with the pointer, as a person does. */
    ::testing::AssertionResult openValueField (const juce::String& id)
    {
        const auto control = onScreen (rig->centreOf (id));
        input->moveTo (control);
        pumpMessages (60);
        input->click (control, 3);
        if (! pumpMessagesUntil ([] { return findOpenMenu() != nullptr; }, 2000))
            return ::testing::AssertionFailure() << "no menu on a right-click of " << id;
        auto* item = menuItem (*findOpenMenu(), juce::String::fromUTF8 (Vexoran::Editor::ParameterMenu::enterValueItem));
        if (item == nullptr)
            return ::testing::AssertionFailure() << "no value item in the menu";
        // The menu takes a click only from a pointer that has come over its item, a moment after it opened.
        input->moveTo (item->getScreenBounds().getCentre());
        pumpMessages (400);
        input->click (item->getScreenBounds().getCentre());
        if (! pumpMessagesUntil ([this] { return field().isVisible() && findOpenMenu() == nullptr; }, 2000))
            return ::testing::AssertionFailure() << "the field did not open for " << id;
        pumpMessages (150); // a person's pause before typing
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<SystemInput> input;
    std::unique_ptr<EditorRig> rig;
    std::unique_ptr<WrapperWindow> window;
};

TEST_F (KeyboardFocusWindowTest, TheValueFieldOpenedFromTheMenuTakesTheTypedValue)
{
    struct Case
    {
        const char* parameterID;
        const char* text;
        float expected;
    };
    // One after another in the same window: the second starts where the first left the focus.
    const Case cases[] = { { "distDrive", "62", 62.0f }, { "compRelease", "80 ms", 80.0f }, { "outputGain", "-3", -3.0f } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (openValueField (c.parameterID));
        EXPECT_TRUE (field().hasKeyboardFocus (false)) << c.parameterID;
        input->type (c.text);
        pumpMessages (60);
        EXPECT_EQ (field().getText(), c.text) << c.parameterID << ": every key reached the field";
        input->pressReturn();
        pumpMessagesUntil ([this] { return ! field().isVisible(); }, 1000);
        EXPECT_NEAR (rig->value (c.parameterID), c.expected, 0.02f) << c.parameterID;
        EXPECT_FALSE (field().isVisible()) << c.parameterID;
        EXPECT_EQ (window->settings.getToggleState(), false);
        EXPECT_EQ (window->settingsPressed, 0) << c.parameterID << ": Return went to the window's own button";
    }

    // Escape still leaves an open field without writing.
    const auto before = rig->value ("distDrive");
    ASSERT_TRUE (openValueField ("distDrive"));
    input->type ("5");
    input->pressEscape();
    pumpMessagesUntil ([this] { return ! field().isVisible(); }, 1000);
    EXPECT_FALSE (field().isVisible());
    EXPECT_FLOAT_EQ (rig->value ("distDrive"), before);
}
} // namespace
