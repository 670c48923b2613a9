/*
 * The plug-in's editor window. The constructor builds the edit path, the controls, the EQ range
 * slider, the preset bar, the dialogs, the preset flows and the overlays, in an order where each
 * piece exists before anything that refers to it. Parameter callbacks only record changes into
 * switchOn. A 16 ms timer then applies the owed module switch-ons, polls the workers, meters and
 * prompts, and asks for repaints. Every repaint goes through requestRepaint, which also logs the
 * region for takeRepaintLog. Painting reads the raw parameter values and builds one visual state,
 * which the art, the lights, the EQ and the meters share. The destructor raises its flags, stops
 * the timer and the workers, and only then resets the members in dependency order.
 */
#include "editor/VexoranAudioProcessorEditor.h"

#include "diagnostics/SessionLog.h"
#include "editor/HoverTexts.h"
#include "editor/ModuleTable.h"
#include "editor/WindowSize.h"
#include "editor/art/ArtLayout.h"
#include "engine/ParameterIDs.h"
#include "engine/VexoranAudioProcessor.h"
#include "presets/PresetConstants.h"

#include <utility>

namespace
{
namespace E = Vexoran::Editor;
namespace A = Vexoran::Art;
namespace L = Vexoran::Art::Layout;
namespace P = Vexoran::ParamID;
using Vexoran::Param;

// Timer period in milliseconds: 1000 / 16 gives about 62 ticks a second.
constexpr int editorTickMs = 16;
// Size of the design canvas. Layout rectangles are in these units and are scaled by getWidth() /
// canvasW and getHeight() / canvasH.
constexpr float canvasW = A::editorCanvas.w, canvasH = A::editorCanvas.h;
// Budget in milliseconds that the destructor gives stopWorkers, unless the teardownForceTimeout
// switch cuts it to zero.
constexpr int workerWaitMs = 150;

// The preset name display: shown for a while after SAVE, and after the name of a changed preset.
constexpr const char* savedNotice = "SAVED";
// Appended to the name of a dirty preset, so "Init" is shown as "Init*".
constexpr const char* modifiedMark = "*";

// Copies a design rectangle field by field into a float rectangle in canvas units, with no
// scaling.
juce::Rectangle<float> rect (A::DesignRect r) { return { r.x, r.y, r.w, r.h }; }

using Vexoran::Editor::drawStretched;
using Vexoran::Editor::mappedArt;

// The high-resolution millisecond counter the editor's clock is built on, so deadlines such as
// savedNoticeUntil and the worker wait budget are in milliseconds.
double systemClockMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

//==============================================================================
VexoranAudioProcessorEditor::VexoranAudioProcessorEditor (VexoranAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      parameters (p.getParameters()),
      raw (parameters),
      presets (p.getPresetManager()),
      mainLayout ("layout.json", canvasW, canvasH),
      popupLayout ("save-popup-layout.json", A::savePopupCanvas.w, A::savePopupCanvas.h),
      presetWindowLayout ("preset-window-layout.json", A::presetWindowCanvas.w, A::presetWindowCanvas.h),
      clock (systemClockMs)
{
    // Created here, but started only later from the timer through startKeyCaptureIfNeeded.
    hostKeyCapture = std::make_unique<Vexoran::HostKeyCapture>();

    // The shared control art must be loaded first, because the dial look-and-feel is built from
    // two of its images.
    art.loadSharedControlArt();
    // The look-and-feel is acquired as a shared object and kept in dialLaf; the destructor
    // detaches it before the members go.
    dialLaf = E::acquireSharedDialLaf (art.getSharedControlImage (A::sharedDial), art.getSharedControlImage (A::sharedOffKnob));
    dialLaf->applyPalette();
    // Set on the editor so its children and the right-click menu draw with the palette applied
    // above.
    setLookAndFeel (dialLaf.get());

    // Matched by removeListener in the destructor, before any member is reset.
    presets.addListener (this);
    // The edit path must exist before the controls, the EQ slider and the preset bar, whose
    // callbacks call into it. It shares switchOn with parameterChanged.
    editPath = std::make_unique<E::EditPath> (parameters, presets, p.getAbCompare(), switchOn);
    editPath->onChanged = [this] { editPathChanged(); };
    // Seeds A/B compare with the current state name and dirty flag; shownAbLetter then lets
    // refreshAbLetter repaint only when the live letter changes.
    p.getAbCompare().initialiseFrom (parameters, presets.getStateName(), presets.isDirty());
    shownAbLetter = editPath->activeAb();

    controls = std::make_unique<E::ControlSet> (E::ControlSet::Wiring { *this, parameters, raw, *editPath, mainLayout, art, *this });
    // Registering the artwork areas and creating the EQ slider add entries to mainLayout, so both
    // come before applyLayoutOverrides loads the overrides for those names.
    registerArtworkAreas();
    createEqSlider();
    listenToParameters();
    createPresetBar();
    applyLayoutOverrides();
    buildHostedLayouts();
    // Dialogs come before flows, because PresetFlows holds a reference to *dialogs.
    dialogs = std::make_unique<E::WindowDialogs> (*this);
    flows = std::make_unique<E::PresetFlows> (presets, *dialogs);
    createPresetWindow();
    createSavePopup();
    createSettingsWindow();
    createPrompts();
    createParameterMenu();

    // Built once; every value-pill text and read-out goes through this map.
    formatters = E::buildFormatterMap();
    // presetName and presetShownDirty hold what is currently shown; currentPresetChanged compares
    // against them to skip needless repaints.
    presetName = presets.getCurrentPresetName();
    presetShownDirty = presets.isDirty();
    // The true flag makes hoverTracker receive mouse events from every nested child, not just the
    // editor.
    addMouseListener (&hoverTracker, true);

    setResizable (true, true);
    setResizeLimits (E::minWidth, E::minHeight, E::maxWidth, E::maxHeight);
    // The aspect ratio is fixed on the constrainer, so user resizes keep the canvas proportions.
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (E::aspectRatio);
    setInitialSize();

    // Started only after everything is built, since each tick touches most members.
    startTimer (editorTickMs);
    // std::exchange sets autoCheckStarted and returns its old value, so the automatic update check
    // starts only when the flag was still false.
    if (! std::exchange (autoCheckStarted, true))
        startUpdateCheck (false);

    Vexoran::Diagnostics::logLine ("editor opened  " + juce::String (getWidth()) + "x" + juce::String (getHeight()));
    // Set last: parameterChanged ignores every call until the editor is fully built.
    built.store (true);
}

VexoranAudioProcessorEditor::~VexoranAudioProcessorEditor()
{
    // Both flags are set before anything is torn down, so parameter callbacks that arrive from now
    // on return at once.
    built.store (false);
    tearingDown.store (true);
    Vexoran::Diagnostics::logLine ("editor closing");

    presets.removeListener (this);
    // Saves the width the user chose, which readPrefsWidth reads back when the next editor sets
    // its initial size.
    E::saveWidth (scaleChoice.width());
    stopTimer();

    // Waits up to 150 ms for the workers to stop, or not at all when the teardownForceTimeout
    // switch is set.
    stopWorkers (E::WaitBudget (switches.teardownForceTimeout ? 0.0 : (double) workerWaitMs, clock));
    stopTimer();
    // The look-and-feel is detached before the members that use it are destroyed.
    setLookAndFeel (nullptr);

    // Uses the same list that listenToParameters registered, so each listener that was added is
    // removed.
    for (const auto& id : listenedParameters)
        parameters.removeParameterListener (id, this);

    removeMouseListener (&hoverTracker);
    // Members are reset in a fixed order: the overlays and flows go before dialogs, which flows
    // references. The bar attachments go before the preset bar whose buttons they drive. The EQ
    // and the controls go before editPath, which their callbacks call.
    hostKeyCapture.reset();
    parameterMenu.reset();
    updateFlow.reset();
    crashOffer.reset();
    settingsWindow.reset();
    savePopup.reset();
    presetWindow.reset();
    flows.reset();
    dialogs.reset();
    barAttachments.clear();
    presetBar.reset();
    eq.reset();
    controls.reset();
    editPath.reset();
    Vexoran::Diagnostics::logLine ("editor members destroyed");
}

//==============================================================================
void VexoranAudioProcessorEditor::registerArtworkAreas()
{
    // Each drive mode gets an area named "<name>_light" with no component; paintLights and
    // repaintWhatDepends find these areas by that name.
    for (const auto& spec : L::driveModes)
        mainLayout.add (juce::String (spec.name) + "_light", nullptr, rect (spec.light));

    // Areas with no component: they only give positions for art the editor draws itself, and the
    // layout overrides can move them.
    const L::NamedRect areas[] = {
        { "vu_peak_light", L::vuPeakLight },
        { "vu_pivot", L::vuPivot },
        { "vu_rest", L::vuRest },
        { "vu_peak", L::vuPeak },
        { "eqSlider_low_offset", L::eqSliderLowOffset },
        { "eqSlider_high_offset", L::eqSliderHighOffset },
        { "compGauge", L::compGauge },
        { "tape_reels", L::tapeReels },
        { "hoverDescBar", L::hoverDescBar },
        { "eqPill", L::eqPill },
    };
    for (const auto& item : areas)
        mainLayout.add (item.name, nullptr, rect (item.rect));
}

void VexoranAudioProcessorEditor::createEqSlider()
{
    eq = std::make_unique<E::EqSection> (*this, parameters, raw, mainLayout);
    auto* eqSlider = eq->slider.get();
    // A press brackets edits of both the HPF and the LPF parameter, because either handle may move
    // during the drag; the release ends both.
    eqSlider->onPress = [this] (bool pressed)
    {
        for (auto id : { P::eqHpfFreq, P::eqLpfFreq })
            pressed ? editPath->beginEdit (id) : editPath->endEdit (id);
    };
    eqSlider->onDragStart = [this, eqSlider] (E::EqRangeSlider::Handle handle)
    {
        // The high handle edits the LPF frequency and any other handle edits the HPF, so the pill
        // opens with the read-out of the handle being dragged.
        const auto id = handle == E::EqRangeSlider::highHandle ? P::eqLpfFreq : P::eqHpfFreq;
        pill.begin (id, eqSlider, true, E::valueText (formatters, parameters, id, eqSlider->getCornerValue (handle)), now());
        requestRepaint (pillRepaintArea());
    };
    // On each drag step the pill text follows the dragged handle, and both the EQ area and the
    // pill area repaint.
    eqSlider->onDragValueChanged = [this, eqSlider]
    {
        const auto handle = eqSlider->getDraggedHandle();
        pill.setText (E::valueText (formatters, parameters, pill.getParameterID(), eqSlider->getCornerValue (handle)));
        requestRepaint (eq->repaintArea (getWidth(), getHeight()));
        requestRepaint (pillRepaintArea());
    };
    eqSlider->onDragEnd = [this] (E::EqRangeSlider::Handle) { pill.end(); };
    // The slider is placed by mainLayout, like the other controls, at the eqRangeSlider design
    // rectangle.
    mainLayout.add ("eqRangeSlider", eqSlider, rect (L::eqRangeSlider));
}

void VexoranAudioProcessorEditor::listenToParameters()
{
    // For each module, its non-null controls and then its enable parameter are collected, followed
    // by the other listened IDs; the destructor removes listeners from this same list.
    for (const auto& module : E::modules)
    {
        for (auto* control : module.controls)
            if (control != nullptr)
                listenedParameters.push_back (control);
        listenedParameters.push_back (module.enableParameter);
    }
    for (auto* id : E::otherListenedParameters)
        listenedParameters.push_back (id);

    for (const auto& id : listenedParameters)
        parameters.addParameterListener (id, this);
}

void VexoranAudioProcessorEditor::createPresetBar()
{
    presetBar = std::make_unique<E::PresetBar> (*this, mainLayout, E::tooltipFor);
    presetBar->onAction = [this] (E::ControlAction action) { runBarAction (action); };
    // The A/B button shows its alternate face only while activeAb() is 1.
    presetBar->isAlternate = [this] (E::ControlAction action) { return action == E::ControlAction::abToggle && editPath->activeAb() == 1; };
    // Undo is enabled by canUndo and redo by canRedo; every other action is always enabled, since
    // action != redo is already true for it.
    presetBar->isEnabled = [this] (E::ControlAction action)
    { return action == E::ControlAction::undo ? editPath->canUndo() : action != E::ControlAction::redo || editPath->canRedo(); };

    // Only parameter-toggle rows get an attachment. The button is first registered with
    // trackOwnEdit, then bound to its parameter.
    for (const auto& row : E::barControls)
        if (row.kind == E::ControlKind::parameterToggle)
            if (auto* button = presetBar->find (row.action))
            {
                controls->trackOwnEdit (*button, row.parameter);
                barAttachments.push_back (
                    std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, row.parameter, *button));
            }
}

void VexoranAudioProcessorEditor::runBarAction (E::ControlAction action)
{
    // Each bar action runs directly on the editor or the edit path.
    switch (action)
    {
        case E::ControlAction::openSettings: toggleSettingsWindow(); break;
        case E::ControlAction::previousPreset: stepPreset (-1); break;
        case E::ControlAction::browsePresets: openPresetBrowser(); break;
        case E::ControlAction::nextPreset: stepPreset (1); break;
        case E::ControlAction::savePreset: saveCurrentPreset(); break;
        case E::ControlAction::undo: editPath->undo(); break;
        case E::ControlAction::redo: editPath->redo(); break;
        case E::ControlAction::abToggle: editPath->switchAb(); break;
        case E::ControlAction::abCopy: editPath->copyAb(); break;
        case E::ControlAction::power: break; // a parameter toggle: its attachment writes
    }
}

// Runs through editPath->onChanged after every change the edit path reports.
void VexoranAudioProcessorEditor::editPathChanged()
{
    // Undo and redo dim when there is nothing to do, and the A/B letters follow the live one.
    requestRepaint (presetBar->facesArea (mainLayout, getWidth(), getHeight()));
}

void VexoranAudioProcessorEditor::applyLayoutOverrides()
{
    // Layout overrides and glow overrides are both read from the user preset folder.
    const auto folder = presets.getUserFolder();
    mainLayout.loadOverrides (folder);
    controls->readGlowOverrides (folder);
}

void VexoranAudioProcessorEditor::buildHostedLayouts()
{
    // The three popup areas are added before the overrides load, so an override can move them.
    popupLayout.add ("popup_nameField", nullptr, rect (L::popupNameField));
    popupLayout.add ("popup_saveBtn", nullptr, rect (L::popupSaveButton));
    popupLayout.add ("popup_cancelBtn", nullptr, rect (L::popupCancelButton));
    popupLayout.loadOverrides (presets.getUserFolder());

    for (const auto& item : L::presetWindowItems)
        presetWindowLayout.add (item.name, nullptr, rect (item.rect));
    presetWindowLayout.loadOverrides (presets.getUserFolder());
}

void VexoranAudioProcessorEditor::setInitialSize()
{
    // Left empty when there is no primary display; initialSize then has only the saved preferred
    // width to go on.
    std::optional<juce::Rectangle<int>> display;
    if (auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        display = primary->userArea;
    const auto size = E::initialSize (display, E::readPrefsWidth (presets.getUserFolder()));
    // Keeps the current position and changes only the size.
    setBounds (getX(), getY(), size.x, size.y);
}

//==============================================================================
void VexoranAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    // The editor ignores calls made before it is built, during teardown, while a preset is being
    // applied, and while it writes consequences itself. That way preset loads and its own
    // switch-ons wake no modules.
    if (! built.load() || tearingDown.load() || presets.isApplying() || selfWrite.load())
        return;
    // Only records the change; applyOwedSwitchOns does the work on the next timer tick.
    switchOn.parameterChanged (parameterID);
}

void VexoranAudioProcessorEditor::applyOwedSwitchOns()
{
    // Everything owed since the last tick arrives as one batch; with no change there is nothing to
    // write or repaint.
    const auto pending = switchOn.take();
    if (! pending.anyChange)
        return;

    if (pending.modulesToWake != 0 || pending.endBypass)
    {
        // selfWrite is raised around the writes, so parameterChanged does not record them as new
        // user changes.
        selfWrite.store (true);
        // Bit i of modulesToWake wakes module i, for at most 32 modules, and only when that module
        // is off. For example, a mask of 0b101 turns modules 0 and 2 on.
        for (int i = 0; i < (int) std::size (E::modules) && i < 32; ++i)
            if (((pending.modulesToWake >> i) & 1u) != 0 && raw[E::modules[i].enable] < 0.5f)
                editPath->writeConsequence (E::modules[i].enableParameter, 1.0f);
        // Bypass is written off only when it is still on.
        if (pending.endBypass && raw[Param::bypass] >= 0.5f)
            editPath->writeConsequence (P::bypass, 0.0f);
        selfWrite.store (false);
    }
    repaintWhatDepends (pending.changedParameters);
}

//==============================================================================
void VexoranAudioProcessorEditor::timerCallback()
{
    // The environment switches are read on the first tick, not in the constructor.
    if (! switchesRead)
    {
        switches = E::EditorSwitches::fromEnvironment();
        switchesRead = true;
    }

    // These steps run even while the editor is hidden, so results, imports, switch-ons and preset
    // notifications do not pile up.
    startKeyCaptureIfNeeded();
    updateFlow->collectResult();
    collectFinishedImport();
    applyOwedSwitchOns();
    presets.handlePendingNotification();
    refreshVisualState();

    // A headless render counts as showing, so the visible-only steps below run too.
    const auto showing = isShowing() || switches.headlessRender;
    if (art.timerTick ({ showing, switches.headlessRender, isPresetBrowserVisible(), isSettingsWindowVisible() }))
        requestRepaint (getLocalBounds()); // the worker's art for this size or tier has arrived
    // Prompts, meters, hover, the pill and the notice are stepped only while shown.
    if (! showing)
        return;

    crashOffer->offerIfDue();
    crashOffer->poll();
    updateFlow->openPromptIfDue();
    stepMeters();
    eq->followParameters();
    refreshBarHover();
    refreshAbLetter();
    refreshSettingsWindow (true);
    applyForcedModesOnce();
    stepValuePill();
    stepSavedNotice();
}

void VexoranAudioProcessorEditor::refreshVisualState()
{
    const auto state = currentVisualState();
    // Repaints only when bypass, the exact magnitude fraction or the module mask has changed since
    // the last state shown.
    if (haveShownVisual && state.bypassOn == shownVisual.bypassOn && state.magnitudeFraction == shownVisual.magnitudeFraction
        && state.moduleMask == shownVisual.moduleMask)
        return;
    shownVisual = state;
    haveShownVisual = true;
    requestRepaint (getLocalBounds()); // every dial's lighting and every module panel follow these
}

void VexoranAudioProcessorEditor::stepMeters()
{
    E::MeterDisplay::Readings readings;
    readings.outputLevel = audioProcessor.getOutputLevel();
    readings.reductionDb = audioProcessor.getGainReductionDb();
    readings.audibleBlocks = audioProcessor.getAudibleBlockCount();
    // The compressor counts as active only when the plug-in is not bypassed, the compressor is
    // enabled and its amount is above 0.5.
    readings.compressorActive = raw[Param::bypass] < 0.5f && raw[Param::compEnabled] >= 0.5f && raw[Param::compAmount] > 0.5f;
    readings.reelsMayTurn = raw[Param::bypass] < 0.5f && raw[Param::tapeEnabled] >= 0.5f;
    // The callback routes the meters' repaints through requestRepaint, so they are logged like
    // every other repaint.
    meters.step (readings, now(), mainLayout, art, getWidth(), getHeight(), [this] (juce::Rectangle<int> area) { requestRepaint (area); });
}

void VexoranAudioProcessorEditor::refreshBarHover()
{
    // refreshHover reports whether the hover changed; only then do the top bar and the button
    // faces repaint.
    if (! presetBar->refreshHover (switches.forceHover))
        return;
    requestRepaint (E::PresetBar::topBarArea (getWidth(), getHeight()));
    requestRepaint (presetBar->facesArea (mainLayout, getWidth(), getHeight()));
}

void VexoranAudioProcessorEditor::refreshAbLetter()
{
    // A host state load brings its own pair, and with it perhaps the other letter.
    const auto letter = editPath->activeAb();
    if (letter == shownAbLetter)
        return;
    shownAbLetter = letter;
    requestRepaint (presetBar->facesArea (mainLayout, getWidth(), getHeight()));
}

void VexoranAudioProcessorEditor::applyForcedModesOnce()
{
    // Waits until the editor has a non-zero size, then runs exactly once.
    if (forcedModesApplied || getWidth() <= 0 || getHeight() <= 0)
        return;
    forcedModesApplied = true;

    // forceSettings 1 opens the settings window. With 2 or more it also releases the settings art,
    // then closes and reopens the window, so the art is built again.
    if (switches.forceSettings > 0)
    {
        toggleSettingsWindow();
        if (switches.forceSettings >= 2)
        {
            art.releaseSettingsArt();
            toggleSettingsWindow();
            toggleSettingsWindow();
        }
    }
    if (switches.forcePresets)
        openPresetBrowser();
}

void VexoranAudioProcessorEditor::stepSavedNotice()
{
    // A deadline of zero means no notice is up. Once now() reaches the deadline it is cleared, and
    // the name box repaints to show the preset name again.
    if (savedNoticeUntil <= 0.0 || now() < savedNoticeUntil)
        return;
    savedNoticeUntil = 0.0;
    requestRepaint (mainLayout.boundsFor ("presetNameButton", getWidth(), getHeight()));
}

void VexoranAudioProcessorEditor::stepValuePill()
{
    if (! pill.isVisible())
        return;
    // Advances the pill's timing and repaints its area on every tick while it is visible.
    pill.tick (now());
    requestRepaint (pillRepaintArea());
}

//==============================================================================
void VexoranAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    // The slider's name is its parameter ID.
    const auto id = slider->getName();
    editPath->beginEdit (id);
    // A wheel step brackets its change like a drag, with no button held.
    const auto wheelStep = ! slider->isMouseButtonDown();
    // wheelStep is true when no mouse button is down, so the pill can tell a wheel step from a
    // drag.
    pill.begin (id, slider, false, E::valueText (formatters, parameters, id, (float) slider->getValue()), now(), wheelStep);
    requestRepaint (pillRepaintArea());
}

void VexoranAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // The text follows only the slider that owns the dragging pill.
    if (pill.isDragging() && pill.getControl() == slider)
        pill.setText (E::valueText (formatters, parameters, slider->getName(), (float) slider->getValue()));
}

void VexoranAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    // The edit always ends, but the pill ends only when it belongs to this slider.
    editPath->endEdit (slider->getName());
    if (pill.getControl() == slider)
        pill.end (now());
}

//==============================================================================
void VexoranAudioProcessorEditor::pointerEntered (juce::Component* component)
{
    // hover.enter and hover.exit report whether the shown help text changed, so the help bar
    // repaints only then.
    if (hover.enter (component))
        requestRepaint (helpBarArea());
}

void VexoranAudioProcessorEditor::pointerLeft (juce::Component* component)
{
    if (hover.exit (component))
        requestRepaint (helpBarArea());
}

void VexoranAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Only a popup-menu click on the editor itself opens the scale menu; clicks on children pass
    // by.
    if (e.eventComponent != this || ! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    // Without this, the menu's own window would take the framework's default look.
    menu.setLookAndFeel (dialLaf.get()); // a menu window of its own would take the framework's default
    menu.addSectionHeader ("GUI Scale");
    for (int k = 0; k < (int) std::size (E::scalePercents); ++k)
    {
        const auto percent = E::scalePercents[k];
        // Item IDs are k + 1, because 0 is the result of a dismissed menu. The tick marks the
        // percent that matches the chosen width.
        menu.addItem (k + 1, juce::String (percent) + "%", true, E::isScaleTicked (percent, scaleChoice.width()));
    }

    // No control holds the keyboard focus, so the window is focused here as any window manager
    // would on a click: a menu closes itself at once while no window of the plug-in's has focus.
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();

    // The menu is asynchronous, so the editor may be gone when it returns; the SafePointer turns
    // null in that case.
    juce::Component::SafePointer<VexoranAudioProcessorEditor> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [self] (int result)
                        {
                            // The result is range-checked and mapped back to its percent; 0 or an
                            // out-of-range result does nothing.
                            if (self != nullptr && result >= 1 && result <= (int) std::size (E::scalePercents))
                                self->applyScale (E::scalePercents[result - 1]);
                        });
}

std::optional<juce::Rectangle<int>> VexoranAudioProcessorEditor::userAreaOfDisplay() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Prefers the display holding the editor, falls back to the primary display, and returns
    // nothing when neither exists.
    const auto* display = displays.getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return std::nullopt;
    return display->userArea;
}

void VexoranAudioProcessorEditor::applyScale (int percent)
{
    // The size comes from the chosen percent and the display's usable area.
    const auto size = E::sizeForPercent (percent, userAreaOfDisplay());
    scaleChoice.choose (size.x, getWidth()); // stands even where the host keeps its window
    setBounds (getX(), getY(), size.x, size.y);
    E::saveWidth (size.x);
}

void VexoranAudioProcessorEditor::resized()
{
    const auto W = getWidth(), H = getHeight();
    // Records the width actually shown, next to the one chosen in applyScale.
    scaleChoice.shown (W);
    mainLayout.placeComponents (W, H);

    // Null-checked, so resized works whichever of these members exist at the time.
    if (eq != nullptr)
        eq->place (W, H);

    if (controls != nullptr)
        controls->placeMagnitudeSlider (W, H);

    if (presetWindow != nullptr)
        presetWindow->setBounds (getLocalBounds());
    // Every overlay, prompt and window covers the whole editor.
    for (auto* overlay : std::initializer_list<juce::Component*> { savePopup.get(), settingsWindow.get(),
                                                                                    crashOffer != nullptr ? &crashOffer->getPrompt() : nullptr,
                                                                                    updateFlow != nullptr ? &updateFlow->getPrompt() : nullptr })
        if (overlay != nullptr)
            overlay->setBounds (getLocalBounds());
}

//==============================================================================
void VexoranAudioProcessorEditor::presetListChanged()
{
    // A hidden preset window is not rebuilt here.
    if (presetWindow != nullptr && presetWindow->isVisible())
    {
        presetWindow->rebuildGroups();
        presetWindow->refresh();
        presetWindow->repaint();
    }
    requestRepaint (mainLayout.boundsFor ("presetNameButton", getWidth(), getHeight()));
}

void VexoranAudioProcessorEditor::currentPresetChanged()
{
    const auto name = presets.getCurrentPresetName();
    const auto dirty = presets.isDirty();
    // Nothing repaints unless the name or the dirty flag differs from what is shown.
    if (name == presetName && dirty == presetShownDirty)
        return;
    presetName = name;
    presetShownDirty = dirty;
    savedNoticeUntil = 0.0; // whatever changed is news the notice would hide
    requestRepaint (mainLayout.boundsFor ("presetNameButton", getWidth(), getHeight()));
    if (presetWindow != nullptr && presetWindow->isVisible())
        presetWindow->repaint();
}

void VexoranAudioProcessorEditor::stepPreset (int direction)
{
    // The load runs inside editPath->loadPreset; a negative direction steps back and any other
    // steps forward.
    editPath->loadPreset ([this, direction] { direction < 0 ? presets.loadPrevious() : presets.loadNext(); });
}

void VexoranAudioProcessorEditor::saveCurrentPreset()
{
    const auto entries = presets.getEntries();
    const auto index = presets.getCurrentIndex();
    // Overwrites in place only when the current index is valid and its entry is a file in the user
    // group. Any other preset, and an index of -1, leads to the name prompt.
    if (index >= 0 && index < (int) entries.size() && entries[(size_t) index].isFile()
        && entries[(size_t) index].group == Vexoran::Presets::userPresetsGroup)
    {
        // The overwrite keeps the name, so without a notice nothing would show it happened.
        if (presets.saveUserPreset (entries[(size_t) index].name))
        {
            // The notice lasts savedNoticeMs from now; stepSavedNotice clears it after that.
            savedNoticeUntil = now() + savedNoticeMs;
            requestRepaint (mainLayout.boundsFor ("presetNameButton", getWidth(), getHeight()));
        }
        return;
    }
    promptForSaveName();
}

juce::String VexoranAudioProcessorEditor::getPresetDisplayText() const
{
    // While the notice is up it replaces the name and the modified mark.
    if (savedNoticeUntil > 0.0)
        return savedNotice;
    return presetShownDirty ? presetName + modifiedMark : presetName;
}

//==============================================================================
A::VisualState VexoranAudioProcessorEditor::currentVisualState() const
{
    A::VisualState state;
    state.bypassOn = raw[Param::bypass] >= 0.5f;
    // The magnitude is read as a percent and clamped, so 75 gives 0.75 and 150 gives 1.
    state.magnitudeFraction = juce::jlimit (0.0f, 1.0f, raw[Param::magnitude] * 0.01f);
    // Bit i is set for each enabled module, for at most 32 modules.
    for (int i = 0; i < (int) std::size (E::modules) && i < 32; ++i)
        if (raw[E::modules[i].enable] >= 0.5f)
            state.moduleMask |= uint32_t { 1 } << i;
    return state;
}

float VexoranAudioProcessorEditor::dialLitAmount (const juce::Slider& dial) const
{
    // When bypassed, every dial is dark. A dial outside any module is fully lit. A dial in a
    // module follows the magnitude when that module is on (40 gives 0.4) and is dark when it is
    // off.
    if (raw[Param::bypass] >= 0.5f)
        return 0.0f;
    const auto module = controls != nullptr ? controls->moduleOf (dial) : -1;
    if (module < 0)
        return 1.0f;
    return raw[E::modules[module].enable] >= 0.5f ? juce::jlimit (0.0f, 1.0f, raw[Param::magnitude] * 0.01f) : 0.0f;
}

juce::Rectangle<float> VexoranAudioProcessorEditor::area (const char* layoutName) const
{
    // Maps a named layout area from canvas units to the current window size.
    return mainLayout.areaFor (layoutName, (float) getWidth(), (float) getHeight());
}

juce::Rectangle<int> VexoranAudioProcessorEditor::helpBarArea() const
{
    // Grows the help bar by 2 px and clips it to the editor.
    return mainLayout.boundsFor ("hoverDescBar", getWidth(), getHeight()).expanded (2).getIntersection (getLocalBounds());
}

juce::Rectangle<int> VexoranAudioProcessorEditor::pillRepaintArea() const
{
    // These factors scale from canvas units to the window, as paintOverChildren does.
    const auto sx = (float) getWidth() / canvasW, sy = (float) getHeight() / canvasH;
    const auto base = pill.baseArea (area ("eqPill"), sx, sy);
    // The height grows by the pill's slide distance, so the area covers the pill at every point of
    // its slide; it is rounded outward and given a 2 px margin.
    const auto now = base.withHeight (base.getHeight() + E::ValuePill::slideDistance).getSmallestIntegerContainer().expanded (2);
    return now.getIntersection (getLocalBounds());
}

void VexoranAudioProcessorEditor::repaintWhatDepends (uint64_t changedParameters)
{
    // Dials and switches repaint themselves through their attachments, and bypass, magnitude
    // and the module switches repaint the whole window through the visual state. What is left
    // is the art the editor draws for single parameters.
    const auto changed = [changedParameters] (const char* id)
    {
        // listIndexOf gives the ID's bit in changedParameters; an ID without a bit (negative
        // index) never counts as changed.
        const auto i = E::SwitchOnRule::listIndexOf (id);
        return i >= 0 && ((changedParameters >> i) & 1u) != 0;
    };
    // An empty area takes the first name's bounds in getUnion; the result gets a 2 px margin.
    const auto unionOf = [this] (std::initializer_list<const char*> names)
    {
        juce::Rectangle<int> area;
        for (auto* name : names)
            area = area.getUnion (mainLayout.boundsFor (name, getWidth(), getHeight()));
        return area.expanded (2);
    };

    if (changed (P::eqHpfFreq) || changed (P::eqLpfFreq))
        requestRepaint (eq->repaintArea (getWidth(), getHeight()));
    if (changed (P::compBoomSolo))
        requestRepaint (unionOf ({ P::compBoomSolo }));
    // All four lights repaint, because both the old mode's light and the new one's must be
    // redrawn.
    if (changed (P::distMode))
        requestRepaint (unionOf ({ "driveMode_soft_light", "driveMode_medium_light", "driveMode_hard_light", "driveMode_thick_light" }));
    // Sample-rate and bit-depth buttons share one region, since each parameter moves the glow
    // across its own group of buttons.
    if (changed (P::resSampleRate) || changed (P::resBitDepth))
        requestRepaint (unionOf ({ "srBtn_8k", "srBtn_11k", "srBtn_16k", "srBtn_22k", "srBtn_44k", "bdBtn_4", "bdBtn_8", "bdBtn_12", "bdBtn_16" }));
}

void VexoranAudioProcessorEditor::requestRepaint (juce::Rectangle<int> region)
{
    // Empty regions are dropped before they reach the log or repaint.
    if (region.isEmpty())
        return;
    // Kept without merging, so takeRepaintLog returns each request as it was made.
    repaintLog.addWithoutMerging (region);
    repaint (region);
}

juce::RectangleList<int> VexoranAudioProcessorEditor::takeRepaintLog()
{
    // Returns a copy and clears the log, so each region is handed out once.
    auto log = repaintLog;
    repaintLog.clear();
    return log;
}

//==============================================================================
void VexoranAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Dynamic art is made ready before anything draws. The visual state is computed once and
    // shared by every step below.
    art.ensureDynamicArt();
    const auto visual = currentVisualState();
    art.paint (g, getWidth(), getHeight(), visual);

    // Draw order sets the layering: the art first, then the lights, the EQ, the magnitude knob,
    // the preset bar, the reels, the meters and finally the texts.
    paintLights (g, visual);
    eq->paint (g, art, visual.bypassOn, getWidth(), getHeight());
    paintMagnitudeKnob (g);
    presetBar->paint (g, art, mainLayout, getWidth(), getHeight());
    meters.paintReels (g, visual, mainLayout, art, getWidth(), getHeight());
    meters.paintMeters (g, visual, mainLayout, art, getWidth(), getHeight());
    paintTexts (g);
}

void VexoranAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // The pill is drawn after the children, so it shows over the controls.
    if (! pill.isVisible())
        return;
    const auto sx = (float) getWidth() / canvasW, sy = (float) getHeight() / canvasH;
    pill.draw (g, pill.drawnArea (area ("eqPill"), sx, sy), juce::Font (A::displayTypeface()));
}

void VexoranAudioProcessorEditor::paintLights (juce::Graphics& g, const A::VisualState& visual)
{
    // The power button, pressed in and unlit while bypassed.
    if (visual.bypassOn)
    {
        // While bypassed, the pressed, unlit power button art is drawn over the button's position.
        const auto sprite = art.getDynamicSprite (A::dynamicPowerOff);
        const auto placed = mappedArt (sprite.art, L::globalPowerButton, mainLayout.find ("globalPowerButton"));
        drawStretched (g, sprite.image, E::toArea (placed, canvasW, canvasH, (float) getWidth(), (float) getHeight()));
    }

    // Boom solo LED.
    const auto boomOn = ! visual.bypassOn && visual.isModuleOn (A::moduleBoom);
    // The solo LED has three states: the module-off image when the plug-in is bypassed or boom is
    // off, and otherwise on or off following the solo parameter.
    const auto soloImage = ! boomOn ? A::dynamicBoomSoloModuleOff
                                    : (raw[Param::compBoomSolo] >= 0.5f ? A::dynamicBoomSoloOn : A::dynamicBoomSoloOff);
    drawStretched (g, art.getDynamicImage (soloImage), area (P::compBoomSolo));

    // Drive mode light.
    if (! visual.bypassOn && visual.isModuleOn (A::moduleDrive) && visual.magnitudeFraction > 0.0f)
    {
        // The choice index is clamped to the drive modes, so an out-of-range value still picks an
        // existing light.
        const auto mode = juce::jlimit (0, (int) std::size (L::driveModes) - 1, Vexoran::choiceIndex (raw[Param::distMode]));
        const auto lightName = juce::String (L::driveModes[mode].name) + "_light";
        // The light's opacity follows the magnitude fraction, and a magnitude of zero draws no
        // light at all.
        drawStretched (g, art.getDynamicImage (A::dynamicModeLight), area (lightName.toRawUTF8()), visual.magnitudeFraction);
    }

    // Mode-button glows.
    const auto& glow = art.getSharedControlImage (A::sharedButtonsGlow);
    // Glows are skipped while bypassed, while the resampler is off, or when the glow image did not
    // load.
    if (visual.bypassOn || ! visual.isModuleOn (A::moduleResampler) || glow.isNull())
        return;
    for (auto parameter : { Param::resSampleRate, Param::resBitDepth })
    {
        // A negative index means no button in that group is selected.
        const auto index = selectedModeButton (parameter);
        if (index < 0)
            continue;
        const auto& mode = controls->modeButtons[(size_t) index];
        // The glow's source is inset 3 px within the glow image. The target is inset 3 canvas
        // units, scaled to the window on each axis.
        const auto source = mode.glow.reduced (3);
        const auto target = area (mode.button->getName().toRawUTF8()).reduced (3.0f * (float) getWidth() / canvasW,
                                                                             3.0f * (float) getHeight() / canvasH);
        if (source.isEmpty() || target.isEmpty())
            continue;
        g.drawImage (glow.getClippedImage (source), target, juce::RectanglePlacement::stretchToFit);
    }
}

void VexoranAudioProcessorEditor::paintMagnitudeKnob (juce::Graphics& g)
{
    const auto& knob = art.getDynamicImage (A::dynamicSlider);
    if (knob.isNull())
        return;
    const auto box = area (P::magnitude);
    // The knob centre moves from the box's left edge at 0 to its right edge at 1; a magnitude of
    // 50 puts it in the middle.
    const auto v = juce::jlimit (0.0f, 1.0f, raw[Param::magnitude] * 0.01f);
    // The knob image is scaled by magnitudeKnobScale, then by the window-to-canvas ratio on each
    // axis.
    const auto w = (float) knob.getWidth() * L::magnitudeKnobScale * (float) getWidth() / canvasW;
    const auto h = (float) knob.getHeight() * L::magnitudeKnobScale * (float) getHeight() / canvasH;
    drawStretched (g, knob, juce::Rectangle<float> (w, h).withCentre ({ box.getX() + v * box.getWidth(), box.getCentreY() }));
}

void VexoranAudioProcessorEditor::paintTexts (juce::Graphics& g)
{
    const auto face = juce::Font (A::displayTypeface());

    const auto nameBox = area ("presetNameButton");
    // Text is drawn only when the clip region touches its box, so small repaints skip it.
    if (g.clipRegionIntersects (nameBox.getSmallestIntegerContainer()))
    {
        // The notice is drawn in red, so it does not read as a preset's name.
        g.setColour (juce::Colour (savedNoticeUntil > 0.0 ? A::Palette::red : 0xFF2B1908)); // the notice is no preset's name
        // The font is 66% of the box height, clamped to 8..30; a box 20 high gets 13.2.
        g.setFont (face.withHeight (juce::jlimit (8.0f, 30.0f, 0.66f * nameBox.getHeight())));
        // The text is inset on each side by 20% of the box height and fitted to one line, squeezed
        // horizontally to no less than 0.8.
        g.drawFittedText (getPresetDisplayText(), nameBox.getSmallestIntegerContainer().reduced ((int) (nameBox.getHeight() * 0.2f), 0),
                          juce::Justification::centred, 1, 0.8f);
    }

    const auto bar = area ("hoverDescBar");
    if (g.clipRegionIntersects (bar.getSmallestIntegerContainer()))
    {
        g.setColour (juce::Colour (A::Palette::cream));
        // The font is 72% of the bar height, but never below 9.
        g.setFont (face.withHeight (juce::jmax (9.0f, bar.getHeight() * 0.72f)));
        g.drawFittedText (hover.displayedText(), bar.getSmallestIntegerContainer(), juce::Justification::centred, 1, 0.7f);
    }
}
