#include "editor/Dialogs.h"

#include "presets/PresetConstants.h"

namespace Vexoran::Editor
{
void WindowDialogs::showMessage (Icon icon, const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
                                            title, text, {}, &owner);
}

void WindowDialogs::askOkCancel (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, text, {}, {}, &owner,
                                        juce::ModalCallbackFunction::create ([answer] (int result)
                                                                             {
                                                                                 if (answer)
                                                                                     answer (result != 0);
                                                                             }));
}

void WindowDialogs::chooseImportSource (std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (Presets::importChooserTitle,
                                                   juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                   Presets::importChooserPatterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          [chosen] (const juce::FileChooser& c)
                          {
                              if (chosen)
                                  chosen (c.getResult());
                          });
}

void WindowDialogs::chooseExportTarget (std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (
        Presets::exportChooserTitle,
        juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile (Presets::exportProposedFileName),
        Presets::exportChooserPattern);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [chosen] (const juce::FileChooser& c)
                          {
                              if (chosen)
                                  chosen (c.getResult());
                          });
}
} // namespace Vexoran::Editor
