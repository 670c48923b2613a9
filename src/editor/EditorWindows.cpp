// The editor's places for the windows and workers that come with the preset browser, the
// save popup, the settings window, the crash-report and update prompts and the host key
// capture. Each is called from its point in construction, the timer, the preset bar or
// teardown; until its window exists it does nothing.

#include "editor/VexoranAudioProcessorEditor.h"

void VexoranAudioProcessorEditor::toggleSettingsWindow() {}

void VexoranAudioProcessorEditor::openPresetBrowser() {}

void VexoranAudioProcessorEditor::promptForSaveName() {}

void VexoranAudioProcessorEditor::startKeyCaptureIfNeeded()
{
    // Key capture is needed only inside one macOS host; everywhere else it is marked done.
    keyCaptureChecked = true;
}

void VexoranAudioProcessorEditor::collectUpdateCheckResult() {}

void VexoranAudioProcessorEditor::collectFinishedImport() {}

void VexoranAudioProcessorEditor::offerPromptsIfDue() {}

void VexoranAudioProcessorEditor::refreshSettingsWindow (bool) {}

void VexoranAudioProcessorEditor::stopWorkers (const Vexoran::Editor::WaitBudget&) {}
