/*
 * Routes typing to the plug-in's text fields by installing a monitor on the given HostKeyPlatform
 * that sees the process's mouse-downs and key events before dispatch. A text component is armed
 * when clicked or focused, through JUCE's global mouse and focus listeners. While it is armed,
 * handleKey delivers each key to the target's native view and swallows it, or passes it to the
 * host when the key is a save or quit shortcut or the target does not want keys. A watchdog
 * repeatedly nudges the armed target's window into key status and, inside the hosting service,
 * runs a warm-up handshake on the editor's window until a key arrives or the nudge limit is
 * reached. Impl owns all this state and exists only when a platform was given, so each public call
 * checks for it first.
 */
#include "platform/HostKeyCapture.h"

#include <cstdlib>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
 #include <cxxabi.h>
 #define VEXORAN_HAS_CXXABI 1
#endif

namespace Vexoran
{
namespace
{
constexpr int watchdogIntervalMs = 100;
// An armed target's window is nudged at most 25 times per arming, and only toggles 1 to 3, a
// toggle that makes the window key and the last one are logged.
constexpr int maxResponderToggles = 25;
constexpr int loggedFirstResponderToggles = 3;
constexpr int maxHandshakeToggles = 5;
// The handshake nudges on every third counted tick, at most 5 times, so at 100 ms a tick it gives
// up after 13 counted ticks, about 1.3 s.
constexpr int handshakeTicksPerToggle = 3;

// The system's device-independent modifier bits start at bit 17: shift, control, option, command.
constexpr int systemModifierShift = 17;
constexpr int systemShift = 1;
constexpr int systemControl = 2;
constexpr int systemOption = 4;
constexpr int systemCommand = 8;

int systemModifiers (const HostKeyEvent& event) noexcept
{
    // Shifts the four modifier bits down and masks them: flags with bits 17 and 20 set (shift and
    // command) give 1 | 8 = 9.
    return static_cast<int> ((event.modifierFlags >> systemModifierShift) & 15);
}

juce::ModifierKeys modifiersOf (const HostKeyEvent& event) noexcept
{
    const auto bits = systemModifiers (event);
    int flags = 0;
    if ((bits & systemShift) != 0)
        flags |= juce::ModifierKeys::shiftModifier;
    if ((bits & systemControl) != 0)
        flags |= juce::ModifierKeys::ctrlModifier;
    if ((bits & systemOption) != 0)
        flags |= juce::ModifierKeys::altModifier;
    if ((bits & systemCommand) != 0)
        flags |= juce::ModifierKeys::commandModifier;
    return juce::ModifierKeys (flags);
}

/** JUCE's code for the keys that type no text, or 0 for a character key. */
int nonTextKeyCode (juce::juce_wchar c) noexcept
{
    // Several characters can stand for one key: 3 and 13 both give returnKey, and 8 and 127 both
    // give backspaceKey.
    switch (c)
    {
        case 3:
        case 13: return juce::KeyPress::returnKey;
        case 8:
        case 127: return juce::KeyPress::backspaceKey;
        case 9: return juce::KeyPress::tabKey;
        case 27: return juce::KeyPress::escapeKey;
        case 0xf700: return juce::KeyPress::upKey;
        case 0xf701: return juce::KeyPress::downKey;
        case 0xf702: return juce::KeyPress::leftKey;
        case 0xf703: return juce::KeyPress::rightKey;
        case 0xf728: return juce::KeyPress::deleteKey;
        case 0xf729: return juce::KeyPress::homeKey;
        case 0xf72b: return juce::KeyPress::endKey;
        default: return 0;
    }
}

/** Save and quit stay the host's even while a text field takes the keys: a user who saves the
    session from a preset name field expects the session to be saved.
*/
bool isHostShortcut (const HostKeyEvent& event)
{
    // Only a key held with command can be a host shortcut. The unmodified character is lowercased,
    // so shift+command+S counts too; an empty string reads 0 at index 0 and matches neither key.
    if ((systemModifiers (event) & systemCommand) == 0)
        return false;

    const auto key = juce::CharacterFunctions::toLowerCase (event.charactersIgnoringModifiers[0]);
    return key == 's' || key == 'q';
}

const juce::Identifier& captureKeysId()
{
    // Built once on first use and shared by every property lookup afterwards.
    static const juce::Identifier id (HostKeyCapture::captureKeysProperty);
    return id;
}

bool isTextTarget (const juce::Component& component)
{
    // Carrying the property at all makes a component a text target, whatever its value; whether it
    // wants keys right now is decided separately by wantsKeysNow.
    return dynamic_cast<const juce::TextInputTarget*> (&component) != nullptr
           || component.getProperties().contains (captureKeysId());
}

bool wantsKeysNow (const juce::Component& component)
{
    if (auto* input = dynamic_cast<const juce::TextInputTarget*> (&component); input != nullptr && input->isTextInputActive())
        return true;

    // A component with the property wants keys only while its value is true; a missing property
    // means no.
    const auto* flag = component.getProperties().getVarPointer (captureKeysId());
    return flag != nullptr && static_cast<bool> (*flag);
}

juce::Component* findTextTarget (juce::Component* component)
{
    // Walks up through the parents, so a click on a child inside a text field arms the field; a
    // null start gives null.
    for (; component != nullptr; component = component->getParentComponent())
        if (isTextTarget (*component))
            return component;
    return nullptr;
}

juce::String classNameOf (const juce::Component& component)
{
    // typeid on a reference gives the dynamic type. Where the ABI header exists, the name is
    // demangled for the log and the buffer is freed by the unique_ptr; the raw name is the
    // fallback when demangling fails.
    const char* name = typeid (component).name();
#if VEXORAN_HAS_CXXABI
    int status = -1;
    std::unique_ptr<char, void (*) (void*)> readable (abi::__cxa_demangle (name, nullptr, nullptr, &status), std::free);
    if (status == 0 && readable != nullptr)
        return readable.get();
#endif
    return name;
}

juce::String flag (bool value)
{
    return value ? "1" : "0";
}

class TimerWatchdog final : public HostKeyWatchdog, private juce::Timer
{
public:
    ~TimerWatchdog() override { stopTimer(); }

    void start (int intervalMilliseconds) override { startTimer (intervalMilliseconds); }
    void stop() override { stopTimer(); }
    bool isRunning() const override { return isTimerRunning(); }

private:
    // Ticks are handed only to onTick, which Impl sets to its own tick().
    void timerCallback() override
    {
        if (onTick)
            onTick();
    }
};
} // namespace

#if ! JUCE_MAC
std::unique_ptr<HostKeyPlatform> HostKeyPlatform::createForThisSystem()
{
    return nullptr; // hosts here leave the keyboard to the focused plug-in window
}
#endif

//==============================================================================
class HostKeyCapture::Impl final : private juce::MouseListener, private juce::FocusChangeListener
{
public:
    // HostKeyCapture creates an Impl only with a non-null platform. The process name is read once
    // here to decide whether the hosting-service workarounds apply.
    Impl (std::unique_ptr<HostKeyPlatform> platformToUse, std::unique_ptr<HostKeyWatchdog> watchdogToUse)
        : platform (std::move (platformToUse)),
          watchdog (std::move (watchdogToUse)),
          inAuHostingService (platform->processName().startsWith ("AUHostingService"))
    {
        // Watchdog ticks and monitor events both call back into this object, which is why the
        // destructor stops the watchdog and removes the monitor before it goes.
        watchdog->onTick = [this] { tick(); };

        auto& desktop = juce::Desktop::getInstance();
        desktop.addGlobalMouseListener (this);
        desktop.addFocusChangeListener (this);

        // Without a monitor, arming still follows clicks and focus, but no key is ever captured,
        // and the destructor skips removeMonitor.
        monitorInstalled = platform->installMonitor ([this] (const HostKeyEvent& event) { return handleEvent (event); });
        platform->log (monitorInstalled ? "monitor installed" : "monitor could not be installed");
    }

    ~Impl() override
    {
        // The watchdog stops first so that no tick runs while the listeners and the monitor are
        // being removed.
        watchdog->stop();

        auto& desktop = juce::Desktop::getInstance();
        desktop.removeGlobalMouseListener (this);
        desktop.removeFocusChangeListener (this);

        if (monitorInstalled)
        {
            platform->removeMonitor();
            platform->log ("monitor removed");
        }

        armedTarget = nullptr;
        handshakeTarget = nullptr;
    }

    void startHandshake (juce::Component& editor)
    {
        // Outside the hosting service no handshake is needed; marking it done lets disarm and tick
        // stop the watchdog.
        if (! inAuHostingService)
        {
            handshakeDone = true;
            return;
        }

        handshakeTarget = &editor;
        handshakeDone = false;
        handshakeToggles = 0;
        handshakeTicks = 0;
        platform->log ("warmup: editor attached, starting keyness handshake");
        // Starting an already running watchdog only restarts its interval.
        watchdog->start (watchdogIntervalMs);
    }

    juce::Component* getArmedTarget() const noexcept { return armedTarget.getComponent(); }

private:
    using Verdict = HostKeyPlatform::Verdict;

    struct Placement
    {
        NativeHandle view = nullptr;
        NativeHandle window = nullptr;
    };

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override
    {
        // A click outside any text target disarms, so keys go back to the host.
        if (auto* target = findTextTarget (event.eventComponent))
            arm (*target, "mouseDown");
        else
            disarm ("clicked a non-text component");
    }

    void globalFocusChanged (juce::Component* focused) override
    {
        // Focus moving to nothing leaves the armed target as it is; only focus landing on a
        // non-text component disarms.
        if (focused == nullptr)
            return;

        if (isTextTarget (*focused))
            arm (*focused, "focus");
        else
            disarm ("focus moved to a non-text component");
    }

    void arm (juce::Component& target, const juce::String& reason)
    {
        // Arming the same target again keeps its counters, so repeated clicks do not reset the
        // nudge limit; a new target starts with no key seen and no toggles.
        if (armedTarget.getComponent() != &target)
        {
            armedTarget = &target;
            keySeenWhileArmed = false;
            responderToggles = 0;
            platform->log ("armed via " + reason + ": " + classNameOf (target));
        }

        // The window is nudged at once only when the target already wants keys; later ticks keep
        // trying.
        if (wantsKeysNow (target))
            toggleResponder (target);

        watchdog->start (watchdogIntervalMs);
    }

    void disarm (const juce::String& reason)
    {
        platform->log ("disarmed: " + reason);
        armedTarget = nullptr;

        // While a handshake is running it still needs ticks, so the watchdog stops only once the
        // handshake is done.
        if (handshakeDone)
            watchdog->stop();
    }

    //==============================================================================
    Verdict handleEvent (const HostKeyEvent& event)
    {
        if (event.isKey())
        {
            // Any key the monitor sees, armed or not, marks the handshake done at its next step.
            anyKeySeen = true;
            return handleKey (event);
        }
        return handleMouseDown (event);
    }

    Verdict handleKey (const HostKeyEvent& event)
    {
        auto* target = armedTarget.getComponent();
        if (target == nullptr)
            return Verdict::pass;

        // From here on, toggleResponder makes no more nudges for this target, even when this key
        // is passed on below.
        keySeenWhileArmed = true;

        if (! target->isShowing())
        {
            disarm ("target no longer showing");
            return Verdict::pass;
        }

        // A target that is armed but not editing now, such as one whose property is false, lets
        // the key reach the host.
        if (! wantsKeysNow (*target))
        {
            platform->logWithPrivateKeyCode ("pass: target doesn't want keys now (keyCode ", event.keyCode, ")");
            return Verdict::pass;
        }

        const auto view = viewOf (*target);
        if (view == nullptr)
        {
            disarm ("target has no peer");
            return Verdict::pass;
        }

        // Checked only after the target checks, so save and quit reach the host even while a field
        // takes the keys.
        if (isHostShortcut (event))
        {
            platform->logWithPrivateKeyCode ("pass: host shortcut (keyCode ", event.keyCode, ")");
            return Verdict::pass;
        }

        // grabKeyboardFocus can run focus listeners, this object's among them, and disarm or
        // delete the target, so armedTarget is read again before use.
        if (! target->hasKeyboardFocus (true))
        {
            target->grabKeyboardFocus();

            // Losing the focus elsewhere may have ended the target.
            target = armedTarget.getComponent();
            if (target == nullptr)
                return Verdict::pass;

            if (! target->hasKeyboardFocus (true))
                return deliverDirectly (*target, event);
        }

        // Swallowed, so the host never sees a key that went to the field.
        platform->deliverKey (view, event);
        platform->logWithPrivateKeyCode ("captured via peer (keyCode ", event.keyCode, ")");
        return Verdict::swallow;
    }

    /** Without the focus the window would hand the key to another component, so the target
        gets the key press itself; a key-up means nothing to it.
    */
    Verdict deliverDirectly (juce::Component& target, const HostKeyEvent& event)
    {
        // A key-up is swallowed without being delivered.
        if (event.kind == HostKeyEvent::Kind::keyDown)
        {
            const auto used = target.keyPressed (keyPressFor (event));
            platform->logWithPrivateKeyCode ("captured direct (keyCode ", event.keyCode, ", used " + flag (used) + ")");
        }
        return Verdict::swallow;
    }

    Verdict handleMouseDown (const HostKeyEvent& event)
    {
        auto* target = armedTarget.getComponent();
        if (target == nullptr)
            return Verdict::pass;

        const auto view = viewOf (*target);
        // A mouse-down in the target's own window, or while the target has no native view, keeps
        // it armed; a click in any other window disarms it, and the click still goes on to that
        // window.
        if (view == nullptr || event.window == platform->windowOf (view))
            return Verdict::pass;

        disarm ("mouse-down in another window");
        return Verdict::pass;
    }

    //==============================================================================
    NativeHandle viewOf (juce::Component& component) const
    {
        auto* peer = component.getPeer();
        // A component that is not on a native window has no peer, and so no view.
        return peer != nullptr ? platform->viewOf (*peer) : nullptr;
    }

    Placement placementOf (juce::Component& component) const
    {
        Placement placement;
        placement.view = viewOf (component);
        if (placement.view != nullptr)
            placement.window = platform->windowOf (placement.view);
        return placement;
    }

    /** Clearing the first responder before setting it again makes the view receive
        becomeFirstResponder anew, even where it already was the responder.
    */
    void makeKey (const Placement& placement)
    {
        platform->makeFirstResponder (placement.window, nullptr);
        platform->makeKeyAndOrderFront (placement.window);
        platform->makeFirstResponder (placement.window, placement.view);
    }

    void toggleResponder (juce::Component& target)
    {
        // After a key has reached the monitor while this target was armed, no more nudges are made
        // until a different target is armed.
        if (keySeenWhileArmed)
            return;

        const auto placement = placementOf (target);
        if (placement.window == nullptr)
            return;

        // Inside the hosting service a window can report key status while its keys still go to the
        // host's side, so it is nudged regardless.
        if (! inAuHostingService && platform->isKeyWindow (placement.window))
            return;

        // The cap ends nudging for this target after 25 toggles, so a window that never becomes
        // key is not pushed on every tick forever.
        if (responderToggles >= maxResponderToggles)
            return;

        // The window's full state is logged only before the first toggle.
        if (++responderToggles == 1)
            platform->log ("responder toggle starting: window=" + platform->describeWindow (placement.window)
                           + " canBecomeKey=" + flag (platform->canBecomeKeyWindow (placement.window))
                           + " visible=" + flag (platform->isWindowVisible (placement.window))
                           + " key=" + flag (platform->isKeyWindow (placement.window))
                           + " appActive=" + flag (platform->isApplicationActive()));

        makeKey (placement);

        const auto isKey = platform->isKeyWindow (placement.window);
        const auto isLast = responderToggles == maxResponderToggles;
        // With the cap of 25, toggles 1 to 3, any toggle after which the window is key, and toggle
        // 25 are logged; the last is marked as giving up when the window is still not key.
        if (isKey || isLast || responderToggles <= loggedFirstResponderToggles)
            platform->log ("responder toggle #" + juce::String (responderToggles) + " -> isKeyWindow=" + flag (isKey)
                           + (isLast && ! isKey ? " (giving up)" : ""));
    }

    //==============================================================================
    void tick()
    {
        // Each tick checks the armed target again: a hidden one is disarmed, one that wants keys
        // gets another nudge.
        if (auto* target = armedTarget.getComponent())
        {
            if (! target->isShowing())
                disarm ("watchdog: target gone");
            else if (wantsKeysNow (*target))
                toggleResponder (*target);
        }

        stepHandshake();

        // The timer stops only when nothing is armed and the handshake is done; otherwise one of
        // them still needs ticks.
        if (armedTarget == nullptr && handshakeDone)
            watchdog->stop();
    }

    void stepHandshake()
    {
        if (handshakeDone)
            return;

        auto* editor = handshakeTarget.getComponent();
        // A key seen or a deleted editor ends the handshake for good; a hidden editor or one
        // without a window only postpones it, without counting the tick.
        if (anyKeySeen || editor == nullptr)
        {
            handshakeDone = true;
            return;
        }

        if (! editor->isShowing())
            return;

        const auto placement = placementOf (*editor);
        if (placement.window == nullptr)
            return;

        // With 3 ticks per toggle, the counted ticks 1, 4, 7, 10 and 13 leave a remainder of 1 and
        // each nudge the window.
        if (++handshakeTicks % handshakeTicksPerToggle != 1)
            return;

        ++handshakeToggles;
        makeKey (placement);
        platform->log ("warmup toggle #" + juce::String (handshakeToggles)
                       + " -> isKeyWindow=" + flag (platform->isKeyWindow (placement.window)));

        // After 5 nudges the handshake ends, whether or not the window became key.
        if (handshakeToggles >= maxHandshakeToggles)
            handshakeDone = true;
    }

    //==============================================================================
    std::unique_ptr<HostKeyPlatform> platform;
    std::unique_ptr<HostKeyWatchdog> watchdog;
    const bool inAuHostingService;

    // SafePointers read null once their component is deleted, so a deleted field disarms and a
    // deleted editor ends the handshake.
    juce::Component::SafePointer<juce::Component> armedTarget;
    juce::Component::SafePointer<juce::Component> handshakeTarget;
    bool monitorInstalled = false;
    bool keySeenWhileArmed = false;
    bool anyKeySeen = false;
    // Starts true, so until startHandshake runs inside the hosting service, disarm and tick may
    // stop the watchdog.
    bool handshakeDone = true;
    int responderToggles = 0;
    int handshakeToggles = 0;
    int handshakeTicks = 0;
};

//==============================================================================
HostKeyCapture::HostKeyCapture() : HostKeyCapture (HostKeyPlatform::createForThisSystem())
{
}

// Without a platform no Impl is made and the capture stays inert; off macOS the default
// constructor always passes a null platform.
HostKeyCapture::HostKeyCapture (std::unique_ptr<HostKeyPlatform> platform, std::unique_ptr<HostKeyWatchdog> watchdog)
{
    if (platform == nullptr)
        return;

    // A null watchdog is replaced by the timer-based one, so Impl always has one to use.
    if (watchdog == nullptr)
        watchdog = std::make_unique<TimerWatchdog>();

    impl = std::make_unique<Impl> (std::move (platform), std::move (watchdog));
}

HostKeyCapture::~HostKeyCapture() = default;

void HostKeyCapture::startHandshake (juce::Component& editor)
{
    if (impl != nullptr)
        impl->startHandshake (editor);
}

bool HostKeyCapture::isActive() const noexcept
{
    return impl != nullptr;
}

juce::Component* HostKeyCapture::getArmedTarget() const noexcept
{
    return impl != nullptr ? impl->getArmedTarget() : nullptr;
}

juce::KeyPress HostKeyCapture::keyPressFor (const HostKeyEvent& event)
{
    const auto modifiers = modifiersOf (event);
    const auto first = event.charactersIgnoringModifiers[0];
    // An empty key string gives a KeyPress with code 0 and no text.
    if (first == 0)
        return juce::KeyPress (0, modifiers, 0);

    // Keys that have a JUCE code, such as return or the arrows, carry no text character.
    if (const auto code = nonTextKeyCode (first); code != 0)
        return juce::KeyPress (code, modifiers, 0);

    // As in the system's own text views: with command held a key is a shortcut and types nothing.
    const auto text = (systemModifiers (event) & systemCommand) != 0 ? 0 : event.characters[0];
    // The code is the lowercased unmodified character and the text comes from the modified
    // characters: shift+A gives code 'a' and text 'A', while command+S gives code 's' and no text.
    return juce::KeyPress (static_cast<int> (juce::CharacterFunctions::toLowerCase (first)), modifiers, text);
}
} // namespace Vexoran
