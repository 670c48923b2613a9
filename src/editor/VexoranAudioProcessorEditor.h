#pragma once

#include "editor/ControlSet.h"
#include "editor/Controls.h"
#include "editor/EditorFit.h"
#include "editor/DialLookAndFeel.h"
#include "editor/EditPath.h"
#include "editor/EditorSwitches.h"
#include "editor/EqSection.h"
#include "editor/HoverHelp.h"
#include "editor/LayoutRegistry.h"
#include "editor/MeterDisplay.h"
#include "editor/ParameterReadings.h"
#include "editor/PresetBar.h"
#include "editor/PresetFlows.h"
#include "editor/SwitchOnRule.h"
#include "editor/ValueEntry.h"
#include "editor/ValuePill.h"
#include "editor/ValueText.h"
#include "editor/art/EditorArt.h"
#include "editor/CrashOffer.h"
#include "editor/UpdateFlow.h"
#include "editor/windows/PresetSavePopup.h"
#include "editor/windows/PresetWindow.h"
#include "editor/windows/SettingsWindow.h"
#include "platform/HostKeyCapture.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class VexoranAudioProcessor;

namespace Vexoran::EditorSnapshot
{
struct Access;
}

/** The plug-in's window: the artwork on its 1800 x 2400 design canvas, scaled to the window,
    with mostly invisible controls placed over it by name. A 16 ms timer drives the meters,
    the reels, the value read-out and whatever the controls' edits owe. */
class VexoranAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public Vexoran::PresetManager::Listener,
                                    public juce::AudioProcessorValueTreeState::Listener,
                                    public juce::Slider::Listener,
                                    public juce::Timer,
                                    public Vexoran::Editor::DialLighting
{
public:
    explicit VexoranAudioProcessorEditor (VexoranAudioProcessor& processor);
    ~VexoranAudioProcessorEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override;

    void presetListChanged() override;
    void currentPresetChanged() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    float dialLitAmount (const juce::Slider& dial) const override;

    //==============================================================================
    /** Sets the window to a "GUI Scale" percentage and remembers the width. */
    void applyScale (int percent);

    /** The width the scale menu ticks and gui-prefs.json keeps (see ScaleChoice). */
    int chosenWidth() const noexcept { return scaleChoice.width(); }

    const Vexoran::Editor::LayoutRegistry& getMainLayout() const noexcept { return mainLayout; }
    const Vexoran::Editor::LayoutRegistry& getPopupLayout() const noexcept { return popupLayout; }
    const Vexoran::Editor::LayoutRegistry& getPresetWindowLayout() const noexcept { return presetWindowLayout; }
    Vexoran::Art::EditorArt& getArt() noexcept { return art; }

    /** The selected sample-rate and bit-depth buttons: nearest value, first on a tie. */
    int selectedModeButton (Vexoran::Param parameter) const { return controls->selectedModeButton (parameter); }
    juce::Rectangle<int> getGlowRect (int modeButton) const { return controls->modeButtons[(size_t) modeButton].glow; }

    const Vexoran::Editor::VuMeter& getVuMeter() const noexcept { return meters.vu; }
    const Vexoran::Editor::GainReductionGauge& getGauge() const noexcept { return meters.gauge; }
    const Vexoran::Editor::TapeReels& getReels() const noexcept { return meters.reels; }
    const Vexoran::Editor::ValuePill& getValuePill() const noexcept { return pill; }
    const Vexoran::Editor::HoverHelp& getHoverHelp() const noexcept { return hover; }
    const juce::String& getShownPresetName() const noexcept { return presetName; }
    /** What the preset name display draws: "SAVED" briefly after a save, else the name, with an
        asterisk while the preset has been changed since it was loaded or saved. */
    juce::String getPresetDisplayText() const;
    static constexpr double savedNoticeMs = 1200.0;

    /** Where the painted EQ handle of a corner stands, in editor pixels. */
    float eqHandleCentreX (bool highCorner) const { return eq->handleCentreX (highCorner); }

    /** Every write the window makes goes through this, and it keeps the undo history. */
    Vexoran::Editor::EditPath& getEditPath() noexcept { return *editPath; }

    /** The preset browser, a hidden child until the preset name is clicked. */
    Vexoran::PresetWindow& getPresetWindow() noexcept { return *presetWindow; }
    /** The save and rename popup, a hidden child until Save or Rename asks for a name. */
    Vexoran::PresetSavePopup& getSavePopup() noexcept { return *savePopup; }

    /** Puts scripted message boxes and file choosers in place of the windows' own. */
    void useDialogsForTesting (std::unique_ptr<Vexoran::Editor::Dialogs> replacement);

    /** Repaint requests since the last call, for measuring what the idle window costs. */
    juce::RectangleList<int> takeRepaintLog();

    /** Puts the needle and the gauge at these values, as if the meters had settled there. */
    void setShownMetersForTesting (float level, float reductionDb)
    {
        meters.vu.shownLevel = level;
        meters.gauge.shownReduction = reductionDb;
    }

    /** The right-click menu of the dials, the Magnitude knob and the EQ handles, with its value field. */
    Vexoran::Editor::ParameterMenu& getParameterMenu() noexcept { return *parameterMenu; }

    /** The settings window, the crash-report prompt and the update prompt: hidden children. */
    Vexoran::SettingsWindow& getSettingsWindow() noexcept { return *settingsWindow; }
    Vexoran::CrashReportPrompt& getCrashPrompt() noexcept { return crashOffer->getPrompt(); }
    Vexoran::UpdatePrompt& getUpdatePrompt() noexcept { return updateFlow->getPrompt(); }

    using UpdateInfo = Vexoran::Editor::UpdateInfo;
    const UpdateInfo& getUpdateInfo() const noexcept { return updateFlow->getInfo(); }

    /** Starts an update check unless one runs; a manual one never opens the update prompt. */
    void startUpdateCheck (bool manual) { updateFlow->start (manual); }

    /** Opens the crash-report prompt for a diagnostics report the user asked for. */
    void openManualReport();

    /** Opens links (https and mailto only, and the preset folder as a file URL) through this
        instead of the system. */
    void setLinkOpenerForTesting (std::function<void (const juce::String&)> opener) { linkOpener = std::move (opener); }

    /** Judges the previous session as given instead of by the activity log. */
    void setPreviousSessionForTesting (bool unclean, bool idle) { crashOffer->setPreviousSession (unclean, idle); }

    /** Lets a test or a tool drive the timer by hand with its own clock (milliseconds). */
    void setClockForTesting (std::function<double()> clockMs) { clock = std::move (clockMs); }

private:
    friend struct Vexoran::EditorSnapshot::Access;

    // Construction steps.
    void registerArtworkAreas();
    void createEqSlider();
    void listenToParameters();
    void createPresetBar();
    void applyLayoutOverrides();
    void buildHostedLayouts();
    void setInitialSize();
    std::optional<juce::Rectangle<int>> userAreaOfDisplay() const;
    Vexoran::Editor::ScaleChoice scaleChoice;

    // Edits made by the window itself, all through the edit path.
    /** Values the window sets outside a drag (a typed value, a reset): one undo step. */
    void writeParameterFromWindow (const juce::String& parameterID, float plainValue);
    void createParameterMenu();
    void openParameterMenu (const juce::String& parameterID, juce::Point<int> controlCentre);
    void runBarAction (Vexoran::Editor::ControlAction action);
    void editPathChanged();

    // Timer steps.
    void applyOwedSwitchOns();
    void refreshVisualState();
    void stepMeters();
    void refreshBarHover();
    void refreshAbLetter();
    void applyForcedModesOnce();
    void stepValuePill();
    void stepSavedNotice();

    // Painting.
    Vexoran::Art::VisualState currentVisualState() const;
    void paintMagnitudeKnob (juce::Graphics&);
    void paintLights (juce::Graphics&, const Vexoran::Art::VisualState&);
    void paintTexts (juce::Graphics&);
    void requestRepaint (juce::Rectangle<int> area);
    juce::Rectangle<float> area (const char* layoutName) const;
    juce::Rectangle<int> helpBarArea() const;
    juce::Rectangle<int> pillRepaintArea() const;
    void repaintWhatDepends (uint64_t changedParameters);

    // Places the windows of the preset browser, the save popup, the settings window, the
    // crash-report and update prompts and the host key capture take; empty until they exist.
    void toggleSettingsWindow();
    void openPresetBrowser();
    void promptForSaveName();
    void promptForRename (int index);
    void restoreSaveAction();
    void startKeyCaptureIfNeeded();
    void collectFinishedImport();
    void refreshSettingsWindow (bool tick);
    bool isSettingsWindowVisible() const { return settingsWindow != nullptr && settingsWindow->isVisible(); }
    void createSettingsWindow();
    void createPrompts();
    Vexoran::SettingsWindow::Model settingsModel() const;
    void openLink (const juce::String& link);
    void openPresetFolder();
    void showOverEditor (juce::Component& overlay);
    void giveSettingsArtTo (Vexoran::CrashReportPrompt& prompt);
    bool isPresetBrowserVisible() const { return presetWindow != nullptr && presetWindow->isVisible(); }
    void createPresetWindow();
    void createSavePopup();
    void stopWorkers (const Vexoran::Editor::WaitBudget& budget);

    // Preset bar.
    void stepPreset (int direction);
    void saveCurrentPreset();

    double now() const { return clock(); }

    //==============================================================================
    VexoranAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& parameters;
    const Vexoran::Editor::ParameterReadings raw;
    Vexoran::PresetManager& presets;

    Vexoran::Editor::LayoutRegistry mainLayout, popupLayout, presetWindowLayout;
    Vexoran::Art::EditorArt art;
    Vexoran::Editor::HoverHelp hover;
    Vexoran::Editor::FormatterMap formatters;
    Vexoran::Editor::EditorSwitches switches;
    bool switchesRead = false;

    std::shared_ptr<Vexoran::Editor::DialLookAndFeel> dialLaf;

    std::unique_ptr<Vexoran::Editor::ControlSet> controls;
    std::unique_ptr<Vexoran::Editor::EqSection> eq;
    std::unique_ptr<Vexoran::Editor::PresetBar> presetBar;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> barAttachments; // the bar's parameter toggles
    std::vector<juce::String> listenedParameters;

    // Shared with the threads that set parameters.
    Vexoran::Editor::SwitchOnRule switchOn;
    std::unique_ptr<Vexoran::Editor::EditPath> editPath;
    std::atomic<bool> built { false }, tearingDown { false };
    std::atomic<bool> selfWrite { false };

    Vexoran::Art::VisualState shownVisual;
    bool haveShownVisual = false;

    Vexoran::Editor::ValuePill pill;
    juce::Rectangle<int> lastPillArea;
    Vexoran::Editor::MeterDisplay meters;

    // Hover help follows the pointer over every child. A listener of its own, not the editor:
    // a component listening to itself hears each of its own events twice.
    struct HoverTracker : public juce::MouseListener
    {
        explicit HoverTracker (VexoranAudioProcessorEditor& e) : editor (e) {}
        void mouseEnter (const juce::MouseEvent& e) override { editor.pointerEntered (e.eventComponent); }
        void mouseExit (const juce::MouseEvent& e) override { editor.pointerLeft (e.eventComponent); }
        VexoranAudioProcessorEditor& editor;
    };
    void pointerEntered (juce::Component*);
    void pointerLeft (juce::Component*);
    HoverTracker hoverTracker { *this };

    bool forcedModesApplied = false;
    int shownAbLetter = 0;
    std::unique_ptr<Vexoran::HostKeyCapture> hostKeyCapture;
    bool keyCaptureChecked = false;
    juce::String presetName;
    bool presetShownDirty = false;
    double savedNoticeUntil = 0.0; // 0: no "SAVED" notice showing

    std::unique_ptr<Vexoran::Editor::Dialogs> dialogs;
    std::unique_ptr<Vexoran::Editor::PresetFlows> flows;
    std::unique_ptr<Vexoran::Editor::ParameterMenu> parameterMenu;
    std::unique_ptr<Vexoran::PresetWindow> presetWindow;
    std::unique_ptr<Vexoran::PresetSavePopup> savePopup;
    juce::File renamingFile; // the preset file the popup renames, captured when it opened

    std::function<double()> clock;
    juce::RectangleList<int> repaintLog;

    // Settings window, crash reports and updates.
    std::unique_ptr<Vexoran::SettingsWindow> settingsWindow;
    std::unique_ptr<Vexoran::Editor::CrashOffer> crashOffer;
    std::unique_ptr<Vexoran::Editor::UpdateFlow> updateFlow;
    int settingsRefreshTicks = 0;
    std::function<void (const juce::String&)> linkOpener;

    bool autoCheckStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexoranAudioProcessorEditor)
};
