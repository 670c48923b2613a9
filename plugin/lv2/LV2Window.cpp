#include "LV2Window.h"

#include <cmath>
#include <limits>

namespace Vexoran::Lv2
{
Window::Window (PluginInstance& pluginIn, const HostFeatures& hostIn) : eventLoop (runMessagesOnHostThread()), plugin (pluginIn), host (hostIn)
{
    written.fill (std::numeric_limits<float>::quiet_NaN());

    editor.reset (plugin.getProcessor().createEditorIfNeeded());
    if (editor == nullptr)
        return;

    if (auto* editorLimits = editor->getConstrainer())
        limits.setSizeLimits (editorLimits->getMinimumWidth(), editorLimits->getMinimumHeight(), editorLimits->getMaximumWidth(),
                              editorLimits->getMaximumHeight());

    setOpaque (true);
    addAndMakeVisible (*editor);
    if (host.scaleFactor.has_value())
        editor->setScaleFactor (*host.scaleFactor);
    fitToEditor();

    setVisible (false);
    addToDesktop (0, host.parent);
    widgetHandle = getWindowHandle();
    publishSizeLimits();
    setVisible (true);

    editor->addComponentListener (this);
    plugin.getProcessor().addListener (this);
    parentSize = watchParentSize (host.parent,
                                  [this] (int width, int height)
                                  {
                                      if (width != getWidth() || height != getHeight())
                                          hostResized (width, height);
                                  });
    tellHostOurSize();
    publishSizeLimits();
    startTimer (syncIntervalMs);
}

Window::~Window()
{
    stopTimer();
    parentSize.reset();
    plugin.getProcessor().removeListener (this);
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        plugin.getProcessor().editorBeingDeleted (editor.get());
        editor.reset();
    }
    removeFromDesktop();
}

void Window::idle() { eventLoop->dispatchPending(); }

int Window::hostResized (int width, int height)
{
    const juce::ScopedValueSetter<bool> fromHost (hostResizing, true);
    setSize (width, height);
    return 0;
}

void Window::setScaleFactor (float scale)
{
    host.scaleFactor = scale;
    if (editor != nullptr)
        editor->setScaleFactor (scale);
    fitToEditor();
    tellHostOurSize();
}

void Window::resized()
{
    if (editor == nullptr)
        return;

    // The editor fits its own picture into whatever area it is given.
    const juce::ScopedValueSetter<bool> fromUs (hostResizing, true);
    const auto area = editor->getLocalArea (this, getLocalBounds());
    editor->setBounds (0, 0, area.getWidth(), area.getHeight());
    publishSizeLimits();
}

void Window::publishSizeLimits()
{
    // The framework rewrites the window's size hints whenever it moves the window, as for a
    // fixed-size window; ours go back on after it.
    if (widgetHandle != nullptr)
        setWindowSizeLimits (widgetHandle, limits.getMinimumWidth(), limits.getMinimumHeight(), limits.getMaximumWidth(), limits.getMaximumHeight());
}

void Window::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void Window::paintOverChildren (juce::Graphics&)
{
    // The framework places the window once more when it first paints it.
    if (! paintedOnce)
    {
        paintedOnce = true;
        publishSizeLimits();
    }
}

void Window::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized || hostResizing)
        return;
    fitToEditor();
    tellHostOurSize();
}

void Window::fitToEditor()
{
    if (editor == nullptr)
        return;
    const juce::ScopedValueSetter<bool> fromUs (hostResizing, true);
    const auto bounds = getLocalArea (editor.get(), editor->getLocalBounds());
    setSize (bounds.getWidth(), bounds.getHeight());
}

void Window::tellHostOurSize()
{
    if (host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize (host.resize->handle, getWidth(), getHeight());
}

bool Window::isWindowEdit (int index) const
{
    // The audio thread applying the host's ports returns at the first test.
    return ! PluginInstance::isApplyingPortsOnThisThread() && index >= 0 && index < numParameters && juce::MessageManager::existsAndIsCurrentThread();
}

float Window::plainValue (int index) const
{
    const auto& param = plugin.parameter (index);
    return param.convertFrom0to1 (param.getValue());
}

void Window::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    if (isWindowEdit (index))
        writeToHost (index, plainValue (index));
}

void Window::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (isWindowEdit (index))
        touch (index, true);
}

void Window::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (isWindowEdit (index))
        touch (index, false);
}

void Window::touch (int index, bool grabbed)
{
    gesture[static_cast<size_t> (index)] = grabbed;
    plugin.windowGesture (index, grabbed);
    if (host.touch != nullptr && host.touch->touch != nullptr)
        host.touch->touch (host.touch->handle, portOfParameter (index), grabbed);
}

void Window::writeToHost (int index, float value)
{
    written[static_cast<size_t> (index)] = value;
    // The engine ignores the port until the host echoes this value, so the port's old
    // value cannot undo the edit on the next block.
    plugin.windowWrote (index, value);
    if (host.write == nullptr)
        return;
    host.write (host.controller, portOfParameter (index), sizeof (float), 0, &value);
    if (index == plugin.bypassParameterIndex())
    {
        // The host's own bypass switch shows the same setting.
        const auto enabledValue = value > 0.5f ? 0.0f : 1.0f;
        host.write (host.controller, enabled, sizeof (float), 0, &enabledValue);
    }
}

void Window::timerCallback()
{
    // Changes the listener does not hear as edits (a state restored on another thread, a
    // session from before the ports existed) still reach the host's ports.
    const auto& specs = parameterSpecs();
    for (int i = 0; i < numParameters; ++i)
    {
        const auto slot = static_cast<size_t> (i);
        if (gesture[slot])
            continue;

        const auto value = plainValue (i);
        const auto seen = plugin.portValueSeen (i);
        if (isSameSetting (specs[slot], value, seen))
        {
            written[slot] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }

        // Written and not echoed yet (or never, by a host that ignores writes): once is enough.
        if (! std::isnan (written[slot]) && isSameSetting (specs[slot], value, written[slot]))
            continue;

        writeToHost (i, value);
    }
}
} // namespace Vexoran::Lv2
