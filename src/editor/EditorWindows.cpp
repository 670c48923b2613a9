// The editor's places for the windows and workers that come with the preset browser, the
// save popup, the settings window, the crash-report and update prompts and the host key
// capture. Each is called from its point in construction, the timer, the preset bar or
// teardown; until its window exists it does nothing.

#include "editor/VexoranAudioProcessorEditor.h"

#include "engine/VexoranAudioProcessor.h"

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

void VexoranAudioProcessorEditor::promptForSaveName() {}

void VexoranAudioProcessorEditor::promptForRename (int) {}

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
