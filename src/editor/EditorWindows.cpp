// The editor's hosted windows and the workers they start: the preset browser and the save and
// rename popup with the preset actions behind them, the host key capture, and the stopping of
// every worker at close (the settings window and the prompts' place live in EditorSettings.cpp,
// the prompts themselves in CrashOffer and UpdateFlow).

#include "editor/VexoranAudioProcessorEditor.h"

#include "engine/VexoranAudioProcessor.h"
#include "presets/PresetConstants.h"

namespace
{
void returnFocusToBrowserAfterDialogs (Vexoran::Editor::Dialogs& dialogs, Vexoran::PresetWindow& browser)
{
    // A box takes the keyboard focus and gives it to nobody when it closes: the browser takes it
    // back, or its Escape and arrow keys would stop working until it is reopened. The browser
    // outlives every answer: the dialogs call nothing once the editor has gone.
    dialogs.onClosed = [&browser]
    {
        if (browser.isVisible())
            browser.dialogClosed();
    };
}
} // namespace

void VexoranAudioProcessorEditor::createPresetWindow()
{
    presetWindow = std::make_unique<Vexoran::PresetWindow> (presetWindowLayout, art);
    auto& browser = *presetWindow;

    browser.onLoad = [this] (int index)
    {
        editPath->loadPreset ([this, index] { flows->loadPreset (index); });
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
    returnFocusToBrowserAfterDialogs (*dialogs, browser);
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
    returnFocusToBrowserAfterDialogs (*dialogs, *presetWindow);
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
    // The hand-shake needs the native window, which a host may give the editor only later; the
    // capture object decides whether this host needs it at all.
    if (keyCaptureChecked || getPeer() == nullptr)
        return;
    keyCaptureChecked = true;
    hostKeyCapture->startHandshake (*this);
}

void VexoranAudioProcessorEditor::collectFinishedImport()
{
    const auto group = flows->collectFinishedImport();
    if (group.isNotEmpty() && presetWindow != nullptr)
        presetWindow->selectGroup (group);
}

void VexoranAudioProcessorEditor::stopWorkers (const Vexoran::Editor::WaitBudget& budget)
{
    // Each worker is cancelled first and then waited for within what is left of one budget, so
    // a hanging server delays the host's close by the budget at most; a thread that does not
    // stop in time goes to the orphaned-thread registry.
    updateFlow->stop (budget.remainingMs());
    crashOffer->teardown (budget.remainingMs());
    presets.stopImportJob();
    art.stopWorker (budget.remainingMs());
}
