#pragma once

#include "platform/HostKeyPlatform.h"

#include <functional>
#include <memory>

namespace Vexoran
{
/** The clock of the capture's watchdog: a juce::Timer in the product, ticked by hand in tests. */
class HostKeyWatchdog
{
public:
    virtual ~HostKeyWatchdog() = default;

    /** Starts calling onTick every interval; a running watchdog starts its interval again. */
    virtual void start (int intervalMilliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    std::function<void()> onTick;
};

/** Delivers typing to the plug-in's text fields inside hosts whose window keeps the keyboard
    for its own shortcuts (where a space in a preset name would start playback).

    While a text target is armed (clicked or focused), key events of the process are taken
    before the host sees them and handed to the target, and the target's window is nudged
    into key status. A text target is a juce::TextInputTarget (a juce::TextEditor, say) or any
    component carrying the property named by captureKeysProperty; the property's value says
    whether it wants keys at the moment. The host's save and quit shortcuts always stay the host's.

    Where the system needs none of this (Linux), the capture does nothing. Message thread only.
*/
class HostKeyCapture
{
public:
    static constexpr const char* captureKeysProperty = "vexoranCaptureKeys";

    /** The capture for this system's windows. */
    HostKeyCapture();

    /** A capture on the given platform; a null platform leaves it inert, a null watchdog means a timer. */
    explicit HostKeyCapture (std::unique_ptr<HostKeyPlatform> platform, std::unique_ptr<HostKeyWatchdog> watchdog = nullptr);

    ~HostKeyCapture();

    /** For the editor once it sits in a native window: inside the system's out-of-process
        plug-in hosting service the window only becomes key after a few nudges, so those begin here.
    */
    void startHandshake (juce::Component& editor);

    /** False where the system needs no capture. */
    bool isActive() const noexcept;

    /** The text target keys go to now, if any. */
    juce::Component* getArmedTarget() const noexcept;

    /** The key a monitored key event stands for, as the target's keyPressed receives it. */
    static juce::KeyPress keyPressFor (const HostKeyEvent& event);

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (HostKeyCapture)
};
} // namespace Vexoran
