#pragma once

#include "LV2PluginInstance.h"

#include <lv2/ui/ui.h>

#include <array>
#include <optional>

namespace Vexoran::Lv2
{
/** The plug-in's window inside an LV2 host's X11 window: the processor's own editor, reached
    through instance access. Every edit made in it goes to the host's port through the UI's
    write function (drags inside touch begin/end when the host offers ui:touch), so the host's
    automation records them and the host's ports keep what the engine plays. Sizes travel both
    ways: the host resizing the parent reaches the editor, and the editor's own size changes
    reach the host through ui:resize.
*/
class Window : public juce::Component, private juce::AudioProcessorListener, private juce::ComponentListener, private juce::Timer
{
public:
    struct HostFeatures
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        void* parent = nullptr;
        const LV2UI_Resize* resize = nullptr;
        const LV2UI_Touch* touch = nullptr;
        std::optional<float> scaleFactor;
        const LV2_URID_Map* map = nullptr;
    };

    Window (PluginInstance& plugin, const HostFeatures& host);
    ~Window() override;

    LV2UI_Widget widget() const noexcept { return widgetHandle; }

    /** The host resized the parent window. */
    int hostResized (int width, int height);
    void setScaleFactor (float scale);
    const LV2_URID_Map* uridMap() const noexcept { return host.map; }
    /** Runs the window's events on the host's UI thread. */
    void idle();

    static constexpr int syncIntervalMs = 50;

private:
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    bool isWindowEdit (int index) const;
    float plainValue (int index) const;
    void writeToHost (int index, float value);
    void touch (int index, bool grabbed);
    void fitToEditor();
    void tellHostOurSize();
    void publishSizeLimits();

    std::unique_ptr<HostThreadLoop> eventLoop;
    PluginInstance& plugin;
    HostFeatures host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<ParentSizeWatch> parentSize;
    juce::ComponentBoundsConstrainer limits;
    std::array<float, numParameters> written {};
    std::array<bool, numParameters> gesture {};
    LV2UI_Widget widgetHandle = nullptr;
    bool hostResizing = false;
    bool paintedOnce = false;
};
} // namespace Vexoran::Lv2
