#pragma once

#include "editor/Controls.h"
#include "editor/ParameterReadings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace Vexoran::Art
{
class EditorArt;
}

namespace Vexoran::Editor
{
class EditPath;
class LayoutRegistry;

/** The controls laid over the main window's artwork, each attached to its parameter and placed
    in the layout by name: the dials, the drive-mode hits, the EQ curve switches, the boom solo
    LED, the Magnitude slider, the resampler's mode buttons and the module title switches.
    Their clicks and presses write through the edit path, so each is one undo step. */
class ControlSet
{
public:
    struct Dial
    {
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::String parameterID;
        int module = -1; // the module it belongs to (see ModuleTable), -1 for the master dials
    };

    struct ModeButton
    {
        std::unique_ptr<InvisibleHitButton> button;
        juce::String parameterID;
        Param parameter = Param::resSampleRate;
        float value = 0.0f;
        juce::Rectangle<int> glow;
    };

    struct ModuleSwitch
    {
        std::unique_ptr<InvisibleHitButton> button;
        int module = 0;
    };

    /** What the controls are children of, attached to, read from and written through. */
    struct Wiring
    {
        juce::Component& window;
        juce::AudioProcessorValueTreeState& parameters;
        const ParameterReadings& raw;
        EditPath& editPath;
        LayoutRegistry& layout;
        Art::EditorArt& art;
        juce::Slider::Listener& sliderListener; // hears the drags of the dials and the Magnitude slider
    };

    explicit ControlSet (const Wiring& wiring);
    ~ControlSet();

    /** Makes a press and its release of a button one edit of the parameter. */
    void trackOwnEdit (juce::Component& control, const juce::String& parameterID);

    /** Reads the user's glow_layout.json: where each mode button's glow is cut from the glow sheet. */
    void readGlowOverrides (const juce::File& folder);

    /** The selected sample-rate or bit-depth button: nearest value, first on a tie; -1 for none. */
    int selectedModeButton (Param parameter) const;

    /** The module a dial belongs to, found by the dial itself; -1 for the master dials and any other slider. */
    int moduleOf (const juce::Slider& dial) const noexcept;

    /** Sizes the Magnitude slider's hit area to the window's width and height. */
    void placeMagnitudeSlider (int width, int height);

    std::vector<Dial> dials;
    std::vector<std::unique_ptr<ModeHit>> driveModeHits;
    std::unique_ptr<SwitchButton> eqLowSwitch, eqHighSwitch;
    std::unique_ptr<LedHitbox> boomSolo;
    std::unique_ptr<InvisibleSlider> magnitudeSlider;
    std::vector<ModeButton> modeButtons;
    std::vector<ModuleSwitch> moduleSwitches;

private:
    void createDials();
    void createDriveModeHits();
    void createSwitches();
    void createMagnitudeSlider();
    void createModeButtons();
    void createModuleSwitches();

    Wiring wiring;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> magnitudeAttachment;

    JUCE_DECLARE_NON_COPYABLE (ControlSet)
};
} // namespace Vexoran::Editor
