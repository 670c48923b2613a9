/*
 * Renders the real editor off screen into an image, with the backend configuration emptied so
 * nothing is sent. The editor's clock is replaced by a counter and its timer is stopped, then
 * `timerCallback` is driven by hand for 63 ticks. If a control is named, the pointer is placed
 * over it and, for a dial or the EQ, the value read-out is run until it is no longer visible. The
 * editor is then painted twice and the second image is returned.
 */
#include "editor/EditorSnapshot.h"

#include "diagnostics/BackendConfig.h"
#include "editor/VexoranAudioProcessorEditor.h"
#include "engine/VexoranAudioProcessor.h"

namespace Vexoran::EditorSnapshot
{
struct Access
{
    static constexpr int settleTicks = 63; // about a second of 16 ms ticks
    static constexpr double tickMs = 16.0;

    static Result render (VexoranAudioProcessor& processor, const Options& options)
    {
        // A picture of the window never talks to the backend.
        Diagnostics::replaceBackendConfig (Diagnostics::BackendConfig {});
        auto editor = std::make_unique<VexoranAudioProcessorEditor> (processor); // the picture is the editor's, at its own size

        // The editor reads time only from this value, so advancing it here and in `hover` is the
        // only way time passes; it starts at 0.
        auto clock = std::make_shared<double> (0.0);
        editor->setClockForTesting ([clock] { return *clock; });
        editor->stopTimer();
        editor->switches = Editor::EditorSwitches::fromEnvironment();
        // The headless render switch is forced on whatever the environment holds, and the switches
        // are marked as already read.
        editor->switches.headlessRender = true;
        editor->switchesRead = true;
        editor->setSize (options.width, options.height);

        juce::Component* hovered = nullptr;
        // An unknown name returns an error with a null image. If several items share the name, the
        // last one found is hovered.
        if (options.hoverControl.isNotEmpty())
        {
            for (const auto& item : editor->mainLayout.getItems())
                if (item.name == options.hoverControl && item.component != nullptr)
                    hovered = item.component;
            if (hovered == nullptr)
                return { {}, "no control named \"" + options.hoverControl + "\"" };
        }

        // 63 ticks of 16 ms advance the clock by 1008 ms. The caller's hook runs before each
        // advance.
        for (int i = 0; i < settleTicks; ++i)
        {
            if (options.beforeEachTick)
                options.beforeEachTick();
            *clock += tickMs;
            editor->timerCallback();
        }

        if (hovered != nullptr)
            hover (*editor, *hovered, *clock);

        // The second paint of an unchanged window is the one drawn from the cached background.
        editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        return { image, {} };
    }

    static void hover (VexoranAudioProcessorEditor& editor, juce::Component& control, double& clock)
    {
        editor.hover.enter (&control);

        editor.presetBar->showHovered (control);

        // A dial or the EQ shows its value as if it were being dragged.
        const auto startPill = [&] (const juce::String& id, bool onEq, float value)
        { editor.pill.begin (id, &control, onEq, Editor::valueText (editor.formatters, editor.parameters, id, value), clock); };

        if (&control == editor.eq->slider.get())
            startPill ("eqHpfFreq", true, editor.eq->slider->getCornerValue (Editor::EqRangeSlider::lowHandle));
        else if (auto* slider = dynamic_cast<juce::Slider*> (&control))
            startPill (slider->getName(), false, (float) slider->getValue());

        // The read-out runs for at most 10 more ticks (160 ms), stopping as soon as it is hidden.
        for (int i = 0; i < 10 && editor.pill.isVisible(); ++i)
        {
            clock += tickMs;
            editor.pill.tick (clock);
        }
    }
};

Result render (VexoranAudioProcessor& processor, const Options& options)
{
    return Access::render (processor, options);
}
} // namespace Vexoran::EditorSnapshot
