#include "editor/Dialogs.h"

#include "presets/PresetConstants.h"

namespace Vexoran::Editor
{
template <typename Answer>
auto WindowDialogs::closing (Answer answer)
{
    return [this, living = std::weak_ptr<bool> (alive), answer] (auto&&... result)
    {
        answer (result...);
        if (living.lock() != nullptr && onClosed)
            onClosed();
    };
}

void WindowDialogs::showMessage (Icon icon, const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
                                            title, text, {}, &owner,
                                            juce::ModalCallbackFunction::create (closing ([] (int) {})));
}

void WindowDialogs::askOkCancel (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, text, {}, {}, &owner,
                                        juce::ModalCallbackFunction::create (closing ([answer] (int result)
                                                                                      {
                                                                                          if (answer)
                                                                                              answer (result != 0);
                                                                                      })));
}

void WindowDialogs::chooseImportSource (std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (Presets::importChooserTitle,
                                                   juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                   Presets::importChooserPatterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectDirectories,
                          closing ([chosen] (const juce::FileChooser& c)
                                   {
                                       if (chosen)
                                           chosen (c.getResult());
                                   }));
}

void WindowDialogs::chooseExportTarget (std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (
        Presets::exportChooserTitle,
        juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile (Presets::exportProposedFileName),
        Presets::exportChooserPattern);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          closing ([chosen] (const juce::FileChooser& c)
                                   {
                                       if (chosen)
                                           chosen (c.getResult());
                                   }));
}
} // namespace Vexoran::Editor
