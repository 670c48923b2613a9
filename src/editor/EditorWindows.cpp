// The editor's hosted windows and the workers they start: the preset browser and the save and
// rename popup with the preset actions behind them, and the places the settings window, the
// crash-report and update prompts and the host key capture take (each called from its point
// in construction, the timer, the preset bar or teardown; empty until its window exists).

#include "editor/VexoranAudioProcessorEditor.h"

#include "engine/VexoranAudioProcessor.h"
#include "presets/PresetConstants.h"

void VexoranAudioProcessorEditor::toggleSettingsWindow() {}

void VexoranAudioProcessorEditor::createPresetWindow()
{
    presetWindow = std::make_unique<Vexoran::PresetWindow> (presetWindowLayout, art);
    auto& browser = *presetWindow;

    browser.onLoad = [this] (int index)
    {
        flows->loadPreset (index);
        presetWindow->refresh();
        presetWindow->repaint();
    };
    browser.onSaveAs = [this] { promptForSaveName(); };
    browser.onRename = [this] (int index) { promptForRename (index); };
    browser.onDuplicate = [this] (int index) { flows->duplicate (index); };
    // One click never loses a preset: the delete button asks as the row's mark does.
    browser.onDelete = [this] (int index) { flows->confirmRemovePreset (index); };
    browser.onToggleStartup = [this] (int index)
    {
        flows->toggleStartup (index);
        presetWindow->repaint();
    };
    browser.onReveal = [this] { presets.getUserFolder().revealToUser(); };
    browser.onClose = [this] { presetWindow->close(); };
    browser.onImport = [this] { flows->openImportChooser(); };
    browser.onExport = [this] (const juce::Array<juce::File>& files) { flows->exportSelectedPresets (files); };
    browser.onDeleteFiles = [this] (const juce::Array<juce::File>& files) { flows->confirmBatchDelete (files); };
    browser.onConfirmDelete = [this] (int index) { flows->confirmRemovePreset (index); };
    browser.getEntries = [this] { return presets.getEntries(); };
    browser.getCurrentIndex = [this] { return presets.getCurrentIndex(); };
    browser.getStartupName = [this] { return presets.readStartupPreset(); };
    browser.isFavourite = [this] (const juce::String& name) { return presets.isFavourite (name); };
    browser.toggleFavourite = [this] (const juce::String& name) { presets.toggleFavourite (name); };
    browser.getGroupNames = [this] { return presets.getGroupNames(); };

    addChildComponent (browser);
}

void VexoranAudioProcessorEditor::openPresetBrowser()
{
    presetWindow->setBounds (getLocalBounds());
    presetWindow->open();
}

void VexoranAudioProcessorEditor::useDialogsForTesting (std::unique_ptr<Vexoran::Editor::Dialogs> replacement)
{
    dialogs = std::move (replacement);
    flows = std::make_unique<Vexoran::Editor::PresetFlows> (presets, *dialogs);
}

void VexoranAudioProcessorEditor::createSavePopup()
{
    savePopup = std::make_unique<Vexoran::PresetSavePopup> (popupLayout);
    savePopup->nameProblem = [this] (const juce::String& name) { return flows->nameProblem (name, renamingFile); };
    savePopup->onCancel = [this] { savePopup->setVisible (false); };
    addChildComponent (*savePopup);
}

void VexoranAudioProcessorEditor::promptForSaveName()
{
    restoreSaveAction();
    const auto current = presets.getCurrentPresetName();
    savePopup->setBounds (getLocalBounds());
    savePopup->show (current.isEmpty() ? juce::String (Vexoran::Presets::initPresetName) : current, false);
}

void VexoranAudioProcessorEditor::promptForRename (int index)
{
    const auto entries = presets.getEntries();
    if (! juce::isPositiveAndBelow (index, (int) entries.size()) || ! entries[(size_t) index].isFile())
        return;

    // The file is captured now, so a list rebuilt while the popup is open cannot redirect it.
    renamingFile = entries[(size_t) index].file;
    savePopup->onSubmit = [this] (const juce::String& name)
    {
        if (flows->renamePresetFile (renamingFile, name))
        {
            savePopup->setVisible (false);
            restoreSaveAction();
        }
    };
    savePopup->setBounds (getLocalBounds());
    savePopup->show (entries[(size_t) index].name, true);
}

void VexoranAudioProcessorEditor::restoreSaveAction()
{
    renamingFile = juce::File();
    savePopup->onSubmit = [this] (const juce::String& name)
    {
        if (flows->savePresetAs (name))
            savePopup->setVisible (false);
    };
}

void VexoranAudioProcessorEditor::startKeyCaptureIfNeeded()
{
    // Key capture is needed only inside one macOS host; everywhere else it is marked done.
    keyCaptureChecked = true;
}

void VexoranAudioProcessorEditor::collectUpdateCheckResult() {}

void VexoranAudioProcessorEditor::collectFinishedImport()
{
    const auto group = flows->collectFinishedImport();
    if (group.isNotEmpty() && presetWindow != nullptr)
        presetWindow->selectGroup (group);
}

void VexoranAudioProcessorEditor::offerPromptsIfDue() {}

void VexoranAudioProcessorEditor::refreshSettingsWindow (bool) {}

void VexoranAudioProcessorEditor::stopWorkers (const Vexoran::Editor::WaitBudget&)
{
    // An import still running when the window closes is cancelled; the library hands a thread
    // that does not stop in time to the orphaned-thread registry.
    presets.stopImportJob();
}
