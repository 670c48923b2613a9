/*
 * Builds every control laid over the main window's artwork, attaches each to its parameter, adds
 * it to the window and registers it with the layout under its name. Buttons that write a value on
 * click go through the edit path, and trackOwnEdit brackets their press and release as one edit.
 * The controls are public so the editor can place and paint them, while the attachments stay
 * private and are torn down first. Beyond creation it answers which mode button is selected, which
 * module a dial belongs to, and where the Magnitude slider's hit area lies.
 */
#include "editor/ControlSet.h"

#include "editor/EditPath.h"
#include "editor/HoverTexts.h"
#include "editor/LayoutRegistry.h"
#include "editor/ModuleTable.h"
#include "editor/art/ArtLayout.h"
#include "editor/art/EditorArt.h"
#include "engine/ParameterIDs.h"

namespace Vexoran::Editor
{
namespace
{
namespace A = Vexoran::Art;
namespace L = Vexoran::Art::Layout;
namespace P = Vexoran::ParamID;

// Copies the art's design rectangle field by field into the float rectangle the layout takes.
juce::Rectangle<float> rect (A::DesignRect r) { return { r.x, r.y, r.w, r.h }; }
} // namespace

ControlSet::ControlSet (const Wiring& w) : wiring (w)
{
    createDials();
    createDriveModeHits();
    createSwitches();
    createMagnitudeSlider();
    createModeButtons();
    createModuleSwitches();
}

ControlSet::~ControlSet()
{
    // Attachments let go of their controls before the controls go.
    moduleSwitches.clear();
    modeButtons.clear();
    magnitudeAttachment.reset();
    magnitudeSlider.reset();
    // The button attachments go before the EQ switches and the boom solo they hold.
    buttonAttachments.clear();
    boomSolo.reset();
    eqLowSwitch.reset();
    eqHighSwitch.reset();
    driveModeHits.clear();
    dials.clear();
}

// Only HitButton controls get the hook; any other component is left unchanged. The lambda holds
// the edit path by reference, so the path must outlive the button.
void ControlSet::trackOwnEdit (juce::Component& control, const juce::String& parameterID)
{
    if (auto* button = dynamic_cast<HitButton*> (&control))
        button->onPress = [&path = wiring.editPath, parameterID] (bool pressed)
        { pressed ? path.beginEdit (parameterID) : path.endEdit (parameterID); };
}

void ControlSet::createDials()
{
    for (const auto& spec : L::dials)
    {
        Dial dial;
        dial.parameterID = spec.parameter;
        dial.module = moduleOfControl (spec.parameter);
        dial.slider = std::make_unique<RotaryDial> (spec.parameter);
        // The slider's name is its parameter ID, the same key the layout and tooltip use.
        dial.slider->setName (spec.parameter);
        dial.slider->setTooltip (tooltipFor (spec.parameter));
        dial.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (wiring.parameters, spec.parameter, *dial.slider);
        dial.slider->addListener (&wiring.sliderListener);
        wiring.window.addAndMakeVisible (*dial.slider);
        wiring.layout.add (spec.parameter, dial.slider.get(), rect (spec.rect));
        dials.push_back (std::move (dial));
    }
}

void ControlSet::createDriveModeHits()
{
    for (int i = 0; i < (int) std::size (L::driveModes); ++i)
    {
        const auto& spec = L::driveModes[i];
        // Each hit carries its index, which is also the value it writes to the drive mode, so the
        // order of L::driveModes is the order of the mode values.
        auto hit = std::make_unique<ModeHit> (spec.name, i);
        trackOwnEdit (*hit, P::distMode);
        hit->onClick = [&path = wiring.editPath, i] { path.writeFromClick (P::distMode, (float) i); };
        wiring.window.addAndMakeVisible (*hit);
        wiring.layout.add (spec.name, hit.get(), rect (spec.hit));
        driveModeHits.push_back (std::move (hit));
    }
}

void ControlSet::createSwitches()
{
    const auto& lit = wiring.art.getSharedControlImage (A::sharedSwitch);
    const auto& dim = wiring.art.getSharedControlImage (A::sharedSwitchOff);
    // Both EQ switches draw dimmed while the bypass reading is on; the lambda reads the reading
    // each time it is asked.
    const auto bypassed = [&raw = wiring.raw] { return isOn (raw[Param::bypass]); };

    const auto attach = [this] (juce::Button& button, const char* parameterID)
    { buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (wiring.parameters, parameterID, button)); };

    eqLowSwitch = std::make_unique<SwitchButton> (P::eqLowMode, lit, dim);
    eqHighSwitch = std::make_unique<SwitchButton> (P::eqHighMode, lit, dim);
    for (auto* button : { eqLowSwitch.get(), eqHighSwitch.get() })
    {
        // The switch was named by its parameter ID, so the ID is read back from the button for the
        // tooltip, edit tracking and attachment.
        const auto id = button->getName();
        button->isDimmed = bypassed;
        button->setTooltip (tooltipFor (id.toRawUTF8()));
        trackOwnEdit (*button, id);
        attach (*button, id.toRawUTF8());
        wiring.window.addAndMakeVisible (*button);
    }
    wiring.layout.add (P::eqLowMode, eqLowSwitch.get(), rect (L::eqLowMode));
    wiring.layout.add (P::eqHighMode, eqHighSwitch.get(), rect (L::eqHighMode));

    boomSolo = std::make_unique<LedHitbox> (P::compBoomSolo);
    boomSolo->setTooltip (tooltipFor (P::compBoomSolo));
    trackOwnEdit (*boomSolo, P::compBoomSolo);
    attach (*boomSolo, P::compBoomSolo);
    wiring.window.addAndMakeVisible (*boomSolo);
    wiring.layout.add (P::compBoomSolo, boomSolo.get(), rect (L::compBoomSolo));
}

void ControlSet::createMagnitudeSlider()
{
    // Placed at its design rectangle for now; placeMagnitudeSlider widens its hit area to fit the
    // window.
    magnitudeSlider = std::make_unique<InvisibleSlider> (P::magnitude);
    magnitudeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (wiring.parameters, P::magnitude, *magnitudeSlider);
    magnitudeSlider->addListener (&wiring.sliderListener);
    wiring.window.addAndMakeVisible (*magnitudeSlider);
    wiring.layout.add (P::magnitude, magnitudeSlider.get(), rect (L::magnitude));
}

void ControlSet::createModeButtons()
{
    for (const auto& spec : L::modeButtons)
    {
        ModeButton mode;
        const auto name = juce::String (spec.name);
        // A name starting with "srBtn" picks the sample-rate parameter; any other name picks bit
        // depth.
        const auto isRate = name.startsWith ("srBtn");
        mode.parameter = isRate ? Param::resSampleRate : Param::resBitDepth;
        mode.parameterID = isRate ? P::resSampleRate : P::resBitDepth;
        // The value is parsed from the text after the first underscore: "srBtn_22" gives 22 × 1000
        // = 22000 Hz, "srBtn_44k" is set to 44100 directly, and a bit-depth name ending "_12"
        // gives 12.
        mode.value = isRate ? (name == "srBtn_44k" ? 44100.0f : name.fromFirstOccurrenceOf ("_", false, false).getFloatValue() * 1000.0f)
                            : name.fromFirstOccurrenceOf ("_", false, false).getFloatValue();
        mode.glow = { spec.glow.x, spec.glow.y, spec.glow.w, spec.glow.h };
        mode.button = std::make_unique<InvisibleHitButton> (name);
        trackOwnEdit (*mode.button, mode.parameterID);
        // The ID and value are captured by copy, so each button writes its own value however the
        // vector moves.
        mode.button->onClick = [&path = wiring.editPath, id = mode.parameterID, value = mode.value] { path.writeFromClick (id, value); };
        wiring.window.addAndMakeVisible (*mode.button);
        wiring.layout.add (name, mode.button.get(), rect (spec.rect));
        modeButtons.push_back (std::move (mode));
    }
}

void ControlSet::createModuleSwitches()
{
    for (int i = 0; i < (int) std::size (modules); ++i)
    {
        const auto& module = modules[i];
        ModuleSwitch entry;
        entry.module = i;
        entry.button = std::make_unique<InvisibleHitButton> (module.titleLayout);
        trackOwnEdit (*entry.button, module.enableParameter);
        // At click time the module's enable reading decides the write: above 0.5 writes 0,
        // otherwise 1, flipping it.
        entry.button->onClick = [&path = wiring.editPath, &raw = wiring.raw, id = juce::String (module.enableParameter), enable = module.enable]
        { path.writeFromClick (id, raw[enable] > 0.5f ? 0.0f : 1.0f); };
        wiring.window.addAndMakeVisible (*entry.button);
        // Title switch i takes L::moduleTitles[i], so that array must follow the order of modules.
        wiring.layout.add (module.titleLayout, entry.button.get(), rect (L::moduleTitles[i].rect));
        moduleSwitches.push_back (std::move (entry));
    }
}

void ControlSet::readGlowOverrides (const juce::File& folder)
{
    const auto glowDocument = readOverrideFile (folder.getChildFile ("glow_layout.json"));
    for (auto& mode : modeButtons)
    {
        juce::Rectangle<float> glow;
        // Each mode button looks up its own name; a button with no entry keeps the glow from the
        // layout.
        if (readOverrideRect (glowDocument, mode.button->getName(), glow))
            mode.glow = { (int) glow.getX(), (int) glow.getY(), (int) glow.getWidth(), (int) glow.getHeight() };
    }
}

int ControlSet::selectedModeButton (Param parameter) const
{
    // Only buttons of the given parameter count: a reading of 47000 with buttons at 44100 and
    // 48000 picks 48000 (1000 away against 2900), and the strict comparison keeps the first on a
    // tie.
    const auto value = wiring.raw[parameter];
    int best = -1;
    float bestDistance = 0.0f;
    for (int i = 0; i < (int) modeButtons.size(); ++i)
    {
        if (modeButtons[(size_t) i].parameter != parameter)
            continue;
        const auto distance = std::abs (modeButtons[(size_t) i].value - value);
        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int ControlSet::moduleOf (const juce::Slider& dial) const noexcept
{
    // Matched by pointer, so a slider that is not one of the dials falls through to -1.
    for (const auto& entry : dials)
        if (entry.slider.get() == &dial)
            return entry.module;
    return -1;
}

void ControlSet::placeMagnitudeSlider (int width, int height)
{
    // The knob is drawn centred on its value along the whole track, so at either end half of it
    // hangs over; the hit area reaches that far (half the track's height covers the knob art).
    const auto track = wiring.layout.boundsFor (P::magnitude, width, height);
    // For a track 400 wide and 20 high the overhang is 10, so the hit area is 420 wide and the
    // padding keeps the value mapped to the 400-wide track.
    const auto overhang = track.getHeight() / 2;
    magnitudeSlider->setBounds (track.expanded (overhang, 0));
    magnitudeSlider->setTrackPadding (overhang, overhang);
    // The knob's design half-width is scaled by the window's width over the canvas width, so at
    // half the canvas width it is half as wide.
    magnitudeSlider->setKnobHalfWidth (L::magnitudeKnobDesignWidth * 0.5f * (float) width / A::editorCanvas.w);
}
} // namespace Vexoran::Editor
