// The right-click menu of the dials, the Magnitude knob and the EQ handles ("Enter value…",
// "Reset to default", the host's items) and the one function its writes go through.

#include "editor/VexoranAudioProcessorEditor.h"

#include "engine/ParameterIDs.h"

void VexoranAudioProcessorEditor::createParameterMenu()
{
    namespace E = Vexoran::Editor;
    namespace P = Vexoran::ParamID;

    parameterMenu = std::make_unique<E::ParameterMenu> (*this, parameters, formatters, *dialLaf);
    parameterMenu->write = [this] (const juce::String& id, float plainValue) { writeParameterFromWindow (id, plainValue); };
    // As a drag cannot, a typed corner never passes the other one.
    parameterMenu->accepts = [this] (const juce::String& id, float plainValue)
    {
        if (id == P::eqHpfFreq)
            return plainValue <= raw[Vexoran::Param::eqLpfFreq];
        if (id == P::eqLpfFreq)
            return plainValue >= raw[Vexoran::Param::eqHpfFreq];
        return true;
    };

    for (auto& dial : controls->dials)
        if (auto* control = dynamic_cast<E::FineSlider*> (dial.slider.get()))
            control->onContextMenu = [this, control] (const juce::MouseEvent&)
            { openParameterMenu (control->getName(), control->getBounds().getCentre()); };

    controls->magnitudeSlider->onContextMenu = [this] (const juce::MouseEvent&)
    {
        const auto& knob = *controls->magnitudeSlider;
        const auto x = knob.getX() + juce::roundToInt (knob.getPositionOfValue (knob.getValue()));
        openParameterMenu (P::magnitude, { x, knob.getBounds().getCentreY() });
    };

    eq->slider->onContextMenu = [this] (E::EqRangeSlider::Handle handle, const juce::MouseEvent&)
    {
        const auto high = handle == E::EqRangeSlider::highHandle;
        const juce::Point<int> centre (juce::roundToInt (eqHandleCentreX (high)), eq->slider->getBounds().getCentreY());
        openParameterMenu (high ? P::eqLpfFreq : P::eqHpfFreq, centre);
    };
}

void VexoranAudioProcessorEditor::openParameterMenu (const juce::String& parameterID, juce::Point<int> controlCentre)
{
    parameterMenu->show (parameterID, Vexoran::Editor::ParameterMenu::fieldAreaAt (controlCentre, getWidth()));
}

void VexoranAudioProcessorEditor::writeParameterFromWindow (const juce::String& parameterID, float plainValue)
{
    // As a drag is: one undo step, and it wakes a sleeping module and ends bypass.
    editPath->writeTyped (parameterID, plainValue);
}
