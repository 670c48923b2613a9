// Fine adjustment and typed values: Shift-drags and Shift-wheel steps on the dials, the
// Magnitude knob and the EQ handles, and the right-click menu with its value field, all in the
// real editor window through its peer; and the reading of typed values in the units shown.

#include "editor/EditorTestSupport.h"
#include "editor/OverlayTestSupport.h"
#include "editor/art/ArtConstants.h"

using namespace Vexoran::Testing;

namespace
{
TEST (ValueTextParse, ReadsTheUnitsTheReadOutShowsAndRefusesTheRest)
{
    VexoranAudioProcessor processor;
    auto& parameters = processor.getParameters();

    struct Case
    {
        const char* parameterID;
        const char* text;
        std::optional<float> value;
    };
    const Case cases[] = {
        { "eqLpfFreq", "12k", 12000.0f },
        { "eqLpfFreq", "12 kHz", 12000.0f },
        { "eqLpfFreq", "12KHZ", 12000.0f },
        { "eqLpfFreq", "1.5 kHz", 1500.0f },
        { "eqHpfFreq", "120 Hz", 120.0f },
        { "eqHpfFreq", "120", 120.0f },
        { "eqHpfFreq", "  80hz ", 80.0f },
        { "outputGain", "-3 dB", -3.0f },
        { "outputGain", "-3", -3.0f },
        { "inputGain", "+4.5dB", 4.5f },
        { "masterDryWet", "50%", 50.0f },
        { "masterDryWet", "50 %", 50.0f },
        { "compTransients", "-20%", -20.0f },
        { "compRelease", "80 ms", 80.0f },
        { "compAttack", ".5ms", 0.5f },
        { "resBitDepth", "8-bit", 8.0f },
        { "magnitude", "100%", 100.0f },
        { "eqLpfFreq", "20.0 kHz", 20000.0f }, // the read-out at the top of the range
        // Refused: other units, no number, out of range, trailing rubbish.
        { "compRelease", "12 kHz", std::nullopt },
        { "eqLpfFreq", "12 ms", std::nullopt },
        { "outputGain", "loud", std::nullopt },
        { "outputGain", "", std::nullopt },
        { "outputGain", "-", std::nullopt },
        { "outputGain", "-3 dB!", std::nullopt },
        { "outputGain", "3 4", std::nullopt },
        { "masterDryWet", "150%", std::nullopt },
        { "eqLpfFreq", "30k", std::nullopt },
        { "masterDryWet", "5e1", std::nullopt },
        { "noSuchParameter", "1", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto parsed = Vexoran::Editor::parseValueText (parameters, c.parameterID, c.text);
        ASSERT_EQ (parsed.has_value(), c.value.has_value()) << c.parameterID << " \"" << c.text << "\"";
        if (c.value.has_value())
        {
            EXPECT_NEAR (*parsed, *c.value, 1.0e-3f) << c.parameterID << " \"" << c.text << "\"";
        }
    }
}

/** What a value typed as its own read-out reads back as: the formatter and the parser agree. */
TEST (ValueTextParse, EveryReadOutReadsBackAsItsValue)
{
    VexoranAudioProcessor processor;
    auto& parameters = processor.getParameters();
    const auto formatters = Vexoran::Editor::buildFormatterMap();
    for (const auto& [id, format] : formatters)
    {
        auto* parameter = parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        for (const auto proportion : { 0.0f, 0.37f, 1.0f })
        {
            const auto value = parameter->convertFrom0to1 (proportion);
            const auto shown = format (value);
            const auto parsed = Vexoran::Editor::parseValueText (parameters, id, shown);
            ASSERT_TRUE (parsed.has_value()) << id << " \"" << shown << "\"";
            EXPECT_EQ (format (*parsed), shown) << id;
        }
    }
}

//==============================================================================
class ValueEntryWindowTest : public OnScreenEditorTest
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (30);
        OnScreenEditorTest::TearDown();
    }

    float normalised (const char* id) { return rig->parameter (id).getValue(); }

    juce::Point<float> magnitudeKnob()
    {
        auto& knob = dynamic_cast<juce::Slider&> (rig->control ("magnitude"));
        return { (float) knob.getX() + (float) knob.getPositionOfValue (knob.getValue()), knob.getBounds().toFloat().getCentreY() };
    }

    juce::Point<float> eqHandle (bool high)
    {
        return { rig->editor->eqHandleCentreX (high), rig->control ("eqRangeSlider").getBounds().toFloat().getCentreY() };
    }

    juce::Point<float> controlPoint (const juce::String& id)
    {
        if (id == "magnitude")
            return magnitudeKnob();
        if (id == "eqHpfFreq" || id == "eqLpfFreq")
            return eqHandle (id == "eqLpfFreq");
        return rig->centreOf (id);
    }

    /** Right-clicks a control and returns the menu window it opened. */
    juce::Component* rightClickMenu (juce::Point<float> at)
    {
        // A menu opens at the system's pointer, which events through the peer do not move.
        const ScopedSystemPointer pointer (rig->editor->localPointToGlobal (at.toInt()));
        rig->rightClick (at);
        pumpMessages (100);
        return findOpenMenu();
    }

    static juce::StringArray itemsOf (juce::Component& menu)
    {
        juce::StringArray titles;
        for (auto* item : menu.getChildren())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
                titles.add (handler->getTitle());
        return titles;
    }

    /** Chooses a menu item as assistive technology does, through the item's own press action. */
    static bool choose (juce::Component& menu, const juce::String& title)
    {
        for (auto* item : menu.getChildren())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == title)
            {
                const auto pressed = handler->getActions().invoke (juce::AccessibilityActionType::press);
                pumpMessages (50);
                return pressed;
            }
        return false;
    }

    Vexoran::Editor::ValueField& field() { return rig->editor->getParameterMenu().getValueField(); }

    bool openValueField (const juce::String& id)
    {
        auto* menu = rightClickMenu (controlPoint (id));
        return menu != nullptr && choose (*menu, juce::String::fromUTF8 (Vexoran::Editor::ParameterMenu::enterValueItem)) && field().isVisible();
    }

    void type (const juce::String& text)
    {
        auto* peer = rig->editor->getPeer();
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
        }
        pumpMessages (10);
    }

    void press (int keyCode)
    {
        rig->editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        pumpMessages (20);
    }

};

TEST_F (ValueEntryWindowTest, ShiftDragMovesATenthAsFarAsAPlainDrag)
{
    struct Case
    {
        const char* parameterID;
        float start; // plain value before each drag
        juce::Point<float> by; // how far the pointer moves
    };
    const Case cases[] = {
        { "compAmount", 40.0f, { 0.0f, -40.0f } }, // a dial: up turns it up
        { "outputGain", -6.0f, { 30.0f, 0.0f } }, // and so does right
        { "magnitude", 30.0f, { 40.0f, 0.0f } },   { "eqHpfFreq", 100.0f, { 60.0f, 0.0f } }, { "eqLpfFreq", 8000.0f, { -60.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        const auto dragBy = [&] (juce::ModifierKeys keys)
        {
            rig->setPlain (c.parameterID, c.start);
            pumpMessages (40); // the EQ handles follow their parameters on the timer
            const auto before = normalised (c.parameterID);
            const auto from = controlPoint (c.parameterID);
            rig->drag (from, from + c.by, 8, keys);
            return normalised (c.parameterID) - before;
        };
        const auto plain = dragBy ({});
        const auto fine = dragBy (juce::ModifierKeys::shiftModifier);
        ASSERT_GT (std::abs (plain), 0.05f) << c.parameterID << ": the plain drag moves it";
        EXPECT_NEAR (fine / plain, 0.1f, 0.025f) << c.parameterID << ": plain " << plain << ", with Shift " << fine;
    }
}

TEST_F (ValueEntryWindowTest, ShiftWheelStepsATenthAsFar)
{
    for (const auto* id : { "compAmount", "tapeWow", "magnitude" })
    {
        const auto step = [&] (juce::ModifierKeys keys)
        {
            rig->setPlain (id, 50.0f);
            const auto before = normalised (id);
            rig->wheel (controlPoint (id), 50.0f / 256.0f, keys);
            return normalised (id) - before;
        };
        const auto plain = step ({});
        const auto fine = step (juce::ModifierKeys::shiftModifier);
        ASSERT_GT (plain, 0.02f) << id;
        EXPECT_NEAR (fine / plain, 0.1f, 0.02f) << id << ": plain " << plain << ", with Shift " << fine;
    }
}

TEST_F (ValueEntryWindowTest, RightClickOpensOneMenuWithEnterValueAndReset)
{
    HostGestureLog host (*rig->processor);
    const juce::StringArray expected (juce::String::fromUTF8 (Vexoran::Editor::ParameterMenu::enterValueItem), "Reset to default");
    for (const auto* id : { "distDrive", "outputGain", "magnitude", "eqHpfFreq", "eqLpfFreq" })
    {
        // Off its default and apart from the other corner, so the reset shows and the handles part.
        auto& parameter = rig->parameter (id);
        const auto away = parameter.getDefaultValue() > 0.5f ? 0.6f : 0.4f;
        parameter.setValueNotifyingHost (away);
        pumpMessages (40);
        const auto before = parameter.getValue();

        auto* menu = rightClickMenu (controlPoint (id));
        ASSERT_NE (menu, nullptr) << id;
        EXPECT_EQ (itemsOf (*menu), expected) << id << ": " << itemsOf (*menu).joinIntoString (" | ");
        EXPECT_EQ (parameter.getValue(), before) << id << ": a right-click moves nothing";

        host.clear();
        ASSERT_TRUE (choose (*menu, "Reset to default"));
        EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue()) << id;
        EXPECT_EQ (host.pattern (id), "bve") << id << ": one whole gesture";
        EXPECT_EQ (findOpenMenu(), nullptr);
    }

    // The background keeps its scale menu.
    auto* scale = rightClickMenu (juce::Point<float> (1600.0f, 200.0f) * ((float) rig->editor->getWidth() / 1800.0f));
    ASSERT_NE (scale, nullptr);
    EXPECT_TRUE (itemsOf (*scale).contains ("GUI Scale")) << itemsOf (*scale).joinIntoString (" | ");
}

/** A host that offers its own items for a parameter, as a VST3 host does through its context. */
struct FakeHostContext : public juce::AudioProcessorEditorHostContext
{
    struct Menu : public juce::HostProvidedContextMenu
    {
        Menu (const FakeHostContext& c, juce::String id) : context (c), parameterID (std::move (id)) {}
        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            juce::PopupMenu menu;
            for (const auto* item : { "Show Automation Lane", "MIDI Learn" })
                menu.addItem (item, [&log = context.chosen, id = parameterID, item] { log.add (id + ": " + item); });
            return menu;
        }
        void showNativeMenu (juce::Point<int>) const override {}
        const FakeHostContext& context;
        juce::String parameterID;
    };

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter* parameter) const override
    {
        const auto* withID = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter);
        asked.add (withID != nullptr ? withID->paramID : juce::String());
        return std::make_unique<Menu> (*this, asked[asked.size() - 1]);
    }

    mutable juce::StringArray asked, chosen;
};

TEST_F (ValueEntryWindowTest, TheHostsOwnItemsFollowForTheParameterUnderThePointer)
{
    FakeHostContext host;
    rig->editor->setHostContext (&host);

    auto* menu = rightClickMenu (eqHandle (true));
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (host.asked, juce::StringArray ("eqLpfFreq")) << "asked for the handle's own parameter";
    EXPECT_EQ (itemsOf (*menu),
               juce::StringArray (juce::String::fromUTF8 (Vexoran::Editor::ParameterMenu::enterValueItem), "Reset to default", "Show Automation Lane",
                                  "MIDI Learn"))
        << itemsOf (*menu).joinIntoString (" | ");
    ASSERT_TRUE (choose (*menu, "MIDI Learn"));
    EXPECT_EQ (host.chosen, juce::StringArray ("eqLpfFreq: MIDI Learn"));

    rig->editor->setHostContext (nullptr);
}

TEST_F (ValueEntryWindowTest, TypedValuesTakeTheUnitsShownAndRefusedTextChangesNothing)
{
    HostGestureLog host (*rig->processor);
    struct Case
    {
        const char* parameterID;
        const char* text;
        float expected;
    };
    const Case cases[] = {
        { "eqLpfFreq", "12k", 12000.0f },  { "eqLpfFreq", "9.5 kHz", 9500.0f }, { "eqHpfFreq", "120 Hz", 120.0f },
        { "outputGain", "-3 dB", -3.0f },  { "inputGain", "-3", -3.0f },        { "masterDryWet", "50%", 50.0f },
        { "compRelease", "80 ms", 80.0f }, { "magnitude", "75%", 75.0f },       { "compTransients", "-20%", -20.0f },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (openValueField (c.parameterID)) << c.parameterID;
        EXPECT_TRUE (field().hasKeyboardFocus (false));
        const juce::String id (c.parameterID);
        const auto control = id.startsWith ("eq") ? juce::String ("eqRangeSlider") : id;
        EXPECT_TRUE (field().getBounds().intersects (rig->control (control).getBounds())) << id << ": the field opens over its control";
        host.clear();
        type (c.text); // replaces the shown value, which opens selected
        press (juce::KeyPress::returnKey);
        EXPECT_NEAR (rig->value (c.parameterID), c.expected, 0.02f) << c.parameterID << " \"" << c.text << "\"";
        EXPECT_EQ (host.pattern (c.parameterID), "bve") << c.parameterID;
        EXPECT_FALSE (field().isVisible());
    }

    // Refused text: the field stays, shakes, and nothing changes; Escape then leaves it.
    rig->setPlain ("compRelease", 100.0f); // off its default: a double right-click must not reset it
    for (const auto* text : { "12 kHz", "soon", "900 ms", "" })
    {
        ASSERT_TRUE (openValueField ("compRelease"));
        host.clear();
        type (text);
        if (juce::String (text).isEmpty())
            press (juce::KeyPress::deleteKey);
        press (juce::KeyPress::returnKey);
        EXPECT_TRUE (field().isVisible()) << text;
        EXPECT_TRUE (field().isShaking()) << text;
        EXPECT_NEAR (rig->value ("compRelease"), 100.0f, 0.01f) << text;
        EXPECT_TRUE (host.pattern ("compRelease").empty()) << text;
        press (juce::KeyPress::escapeKey);
        EXPECT_FALSE (field().isVisible());
    }
    EXPECT_NEAR (rig->value ("compRelease"), 100.0f, 0.01f) << "Escape writes nothing";

    // An EQ corner typed past the other one is refused as a drag would stop it.
    rig->setPlain ("eqLpfFreq", 12000.0f);
    rig->setPlain ("eqHpfFreq", 100.0f);
    pumpMessages (40);
    ASSERT_TRUE (openValueField ("eqHpfFreq"));
    type ("15k");
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (field().isShaking());
    EXPECT_NEAR (rig->value ("eqHpfFreq"), 100.0f, 0.01f);
    press (juce::KeyPress::escapeKey);
}

// Pictures of the value field open over a dial, for a person to look at.
TEST_F (ValueEntryWindowTest, SnapshotsWithTheValueFieldOpen)
{
    for (const auto width : { 600, 1200 })
    {
        rig->editor->setSize (width, width * 4 / 3);
        pumpMessages (100);
        ASSERT_TRUE (openValueField ("distDrive")) << width; // high enough to be on the virtual screen at either size
        type ("62");
        pumpMessages (100);
        const auto image = rig->editor->createComponentSnapshot (rig->editor->getLocalBounds(), true, 1.0f);
        keepSnapshot (image, "value-field-" + juce::String (width) + "x" + juce::String (width * 4 / 3));

        // The field is drawn in the window's palette: light cream paper inside a brown rule.
        const auto box = field().getBounds();
        EXPECT_TRUE (colourNear (image.getPixelAt (box.getX() + 8, box.getCentreY()), juce::Colour (Vexoran::Art::Palette::lightCream), 8));
        EXPECT_TRUE (colourNear (image.getPixelAt (box.getCentreX(), box.getY() + 1), juce::Colour (Vexoran::Art::Palette::brown), 40)) << "its rule";
        // A new size ends the entry: the control it stood over has moved.
        rig->editor->setSize (width + 30, (width + 30) * 4 / 3);
        EXPECT_FALSE (field().isVisible());
    }
}
} // namespace
