#pragma once

#include "editor/VexoranAudioProcessorEditor.h"
#include "engine/VexoranAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace juce
{
// The platform message loop's single step (juce_events); the test binary has no modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Vexoran::Testing
{
/** Runs the message loop for a while: timers, asynchronous calls and window events. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Runs the message loop until `done` holds or `milliseconds` have passed; returns `done()`.
    For what the 16 ms timer gets to on a loaded machine later than on an idle one. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        pumpMessages (10);
    return done();
}

// The open popup menu's window (the framework names it "menu"), or nullptr.
inline juce::Component* findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c->getName() == "menu")
            return c;
    return nullptr;
}

inline bool haveDisplay()
{
    return std::getenv ("DISPLAY") != nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Moves the system's pointer (menus open where it is) and parks it in the display's far corner
    afterwards: the virtual display outlives the test, and a pointer left over a window where the
    next test's window opens sends that test real pointer events among its simulated ones. */
struct ScopedSystemPointer
{
    explicit ScopedSystemPointer (juce::Point<int> screenPosition) { juce::Desktop::setMousePosition (screenPosition); }
    ~ScopedSystemPointer()
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));
    }
};

/** What the host hears of parameter edits: gestures and values, by parameter ID. */
struct HostGestureLog : public juce::AudioProcessorListener
{
    struct Event
    {
        char kind; // 'b' begin, 'v' value, 'e' end
        juce::String id;
        float value;
    };

    explicit HostGestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostGestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { add ('v', index, value); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ('b', index, 0.0f); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ('e', index, 0.0f); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** The kinds of the events of one parameter in order, e.g. "bve". */
    std::string pattern (const juce::String& id) const
    {
        std::lock_guard<std::mutex> hold (lock);
        std::string result;
        for (const auto& e : events)
            if (e.id == id)
                result += e.kind;
        return result;
    }

    void clear()
    {
        std::lock_guard<std::mutex> hold (lock);
        events.clear();
    }

private:
    void add (char kind, int index, float value)
    {
        juce::String id;
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            id = withId->paramID;
        std::lock_guard<std::mutex> hold (lock);
        events.push_back ({ kind, id, value });
    }

    juce::AudioProcessor& processor;
    mutable std::mutex lock;
    std::vector<Event> events;
};

/** Holds keys such as Shift down for a while, as the system would report them: a drag's later
    movements and a wheel step read the held keys from here rather than from their own event. */
struct ScopedHeldKeys
{
    explicit ScopedHeldKeys (juce::ModifierKeys keys) : previous (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = previous.withoutFlags (juce::ModifierKeys::allKeyboardModifiers).withFlags (keys.getRawFlags());
    }
    ~ScopedHeldKeys() { juce::ModifierKeys::currentModifiers = previous; }
    juce::ModifierKeys previous;
};

/** A processor with its editor; on screen when a display is there. */
struct EditorRig
{
    explicit EditorRig (int width = 600, int height = 800)
    {
        processor = std::make_unique<VexoranAudioProcessor>();
        editor = std::make_unique<VexoranAudioProcessorEditor> (*processor); // the editor itself, without the host-facing frame
        editor->setSize (width, height);
    }

    ~EditorRig()
    {
        editor.reset();
        processor.reset();
    }

    void showOnScreen()
    {
        editor->setOpaque (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        editor->toFront (false);
        pumpMessages (150);
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor->getParameters().getParameter (id); }
    float value (const char* id) { return processor->getParameters().getRawParameterValue (id)->load(); }
    void setPlain (const char* id, float plain) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (plain)); }

    juce::Component& control (const juce::String& name)
    {
        for (const auto& item : editor->getMainLayout().getItems())
            if (item.name == name && item.component != nullptr)
                return *item.component;
        ADD_FAILURE() << "no control " << name;
        return *editor;
    }

    juce::Point<float> centreOf (const juce::String& name) { return control (name).getBounds().toFloat().getCentre(); }

    void mouse (juce::Point<float> position, juce::ModifierKeys mods)
    {
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                             juce::Time::currentTimeMillis());
        pumpMessages (5);
    }

    void wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys keys = {})
    {
        const ScopedHeldKeys held (keys);
        mouse (at, keys);
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        editor->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), details);
        pumpMessages (5);
    }

    void click (juce::Point<float> at)
    {
        mouse (at, {});
        mouse (at, juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
    }

    /** A left-button drag, with `keys` (Shift, say) held down throughout. */
    void drag (juce::Point<float> from, juce::Point<float> to, int steps = 8, juce::ModifierKeys keys = {})
    {
        const ScopedHeldKeys held (keys);
        const auto pressed = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        mouse (from, keys);
        mouse (from, pressed);
        for (int i = 1; i <= steps; ++i)
            mouse (from + (to - from) * ((float) i / (float) steps), pressed);
        mouse (to, keys);
    }

    void rightClick (juce::Point<float> at)
    {
        mouse (at, {});
        mouse (at, juce::ModifierKeys::rightButtonModifier);
        mouse (at, {});
    }

    /** Paints the window as it stands into an image. */
    juce::Image snapshot()
    {
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // VEXORAN_TEST_SNAPSHOTS=<folder> keeps every picture a test looked at, for a person to see.
        if (const auto* folder = std::getenv ("VEXORAN_TEST_SNAPSHOTS"))
        {
            static int count = 0;
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const auto file = juce::File (folder).getChildFile (juce::String (test != nullptr ? test->name() : "snapshot") + "-"
                                                                + juce::String (++count) + ".png");
            juce::FileOutputStream stream (file);
            if (stream.openedOk())
                juce::PNGImageFormat().writeImageToStream (image, stream);
        }
        return image;
    }

    std::unique_ptr<VexoranAudioProcessor> processor;
    std::unique_ptr<VexoranAudioProcessorEditor> editor;
};

/** The editor on screen with the host's view of its gestures: the base of the window tests
    that drive the editor through real events. */
class OnScreenEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        rig = std::make_unique<EditorRig>();
        rig->showOnScreen();
        log = std::make_unique<HostGestureLog> (*rig->processor);
    }

    void TearDown() override
    {
        log.reset();
        rig.reset();
    }

    void tick() { pumpMessages (60); }

    std::unique_ptr<EditorRig> rig;
    std::unique_ptr<HostGestureLog> log;
};
} // namespace Vexoran::Testing
