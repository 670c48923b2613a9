/*
 * Opens the editor's alert boxes and file choosers asynchronously, and routes every close through
 * `closing`, which gives the caller its answer and then calls onClosed. Message boxes are
 * juce::AlertWindow boxes attached to the owner component. File choosers use the platform dialog
 * when the constructor allowed it. Otherwise they use a FrameworkChooser built here, which is
 * styled by the owner's look-and-feel when that is a DialLookAndFeel. The shared `alive` flag and
 * a weak pointer to the chooser let a callback that fires after these dialogs are destroyed skip
 * onClosed and the framework chooser's answer.
 */
#include "editor/Dialogs.h"

#include "editor/DialLookAndFeel.h"
#include "presets/PresetConstants.h"

namespace Vexoran::Editor
{
/** The framework's chooser dialog built here rather than inside juce::FileChooser, which gives
    it the default look-and-feel with no way in. */
struct WindowDialogs::FrameworkChooser
{
    // Files match `patterns` only when files can be selected, and folders match "*" only when
    // folders can be selected. The box warns about overwriting only when the flags ask for it. The
    // members are built in declaration order (filter, browser, box), so the browser's filter
    // pointer and the box's browser reference point at members that already exist.
    FrameworkChooser (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags)
        : filter ((flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? patterns : juce::String(),
                  (flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {}),
          browser (flags, start, &filter, nullptr),
          box (title, {}, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0, juce::Colours::transparentBlack, nullptr)
    {
    }

    // A modal result of 0 means the box was cancelled. In that case, or when nothing is selected,
    // the result is an empty File, which is what the Dialogs contract promises for a cancel.
    juce::File result (int modalResult) const
    {
        return modalResult != 0 && browser.getNumSelectedFiles() > 0 ? browser.getSelectedFile (0) : juce::File();
    }

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

// Fixed for the object's lifetime: true only when the caller allows the system chooser and the
// platform has one.
WindowDialogs::WindowDialogs (juce::Component& parent, Choosers choosers)
    : owner (parent), useSystemChooser (choosers == Choosers::systemWhereAvailable && juce::FileChooser::isPlatformDialogAvailable())
{
}

WindowDialogs::~WindowDialogs() = default;

juce::Component* WindowDialogs::getFrameworkChooserWindow() const noexcept
{
    // frameworkChooser is only replaced by the next launch, so this keeps returning the last box
    // after it has closed.
    return frameworkChooser != nullptr ? &frameworkChooser->box : nullptr;
}

template <typename Answer>
auto WindowDialogs::closing (Answer answer)
{
    // `living` holds `alive` weakly. Once these dialogs are destroyed, lock() yields null, and
    // onClosed (a member reached through `this`) is not touched. The answer itself still runs in
    // that case.
    return [this, living = std::weak_ptr<bool> (alive), answer] (auto&&... result)
    {
        // The answer runs before onClosed, so whoever takes the focus back sees the effect of the
        // answer.
        answer (result...);
        if (living.lock() != nullptr && onClosed)
            onClosed();
    };
}

void WindowDialogs::showMessage (Icon icon, const juce::String& title, const juce::String& text)
{
    // Icon::warning maps to WarningIcon and any other icon to InfoIcon. The owner is the
    // associated component the alert box takes its look-and-feel from. The empty answer only
    // exists so that onClosed still fires.
    juce::AlertWindow::showMessageBoxAsync (icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon,
                                            title, text, {}, &owner,
                                            juce::ModalCallbackFunction::create (closing ([] (int) {})));
}

void WindowDialogs::askOkCancel (const juce::String& title, const juce::String& text, std::function<void (bool)> answer)
{
    // The framework reports OK as a non-zero result and Cancel as 0. An empty `answer` is allowed,
    // and onClosed still fires.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, text, {}, {}, &owner,
                                        juce::ModalCallbackFunction::create (closing ([answer] (int result)
                                                                                      {
                                                                                          if (answer)
                                                                                              answer (result != 0);
                                                                                      })));
}

void WindowDialogs::chooseImportSource (std::function<void (const juce::File&)> chosen)
{
    // Import allows both single files and folders, starting in the user's Music directory.
    launch (Presets::importChooserTitle, juce::File::getSpecialLocation (juce::File::userMusicDirectory), Presets::importChooserPatterns,
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectDirectories,
            std::move (chosen));
}

void WindowDialogs::chooseExportTarget (std::function<void (const juce::File&)> chosen)
{
    // Export proposes a named file in the user's Music directory, in save mode with the overwrite
    // warning.
    launch (Presets::exportChooserTitle,
            juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile (Presets::exportProposedFileName),
            Presets::exportChooserPattern,
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
            std::move (chosen));
}

void WindowDialogs::launch (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                            std::function<void (const juce::File&)> chosen)
{
    if (useSystemChooser)
    {
        // The FileChooser lives in a member because an asynchronous launch needs it alive until
        // its callback. A new launch replaces it.
        chooser = std::make_unique<juce::FileChooser> (title, start, patterns);
        chooser->launchAsync (flags, closing ([chosen] (const juce::FileChooser& c)
                                              {
                                                  // getResult() is an empty File when the user
                                                  // cancels, which matches the contract.
                                                  if (chosen)
                                                      chosen (c.getResult());
                                              }));
        return;
    }

    // Made shared so that the modal callback can hold it weakly rather than own it.
    frameworkChooser = std::make_shared<FrameworkChooser> (title, start, patterns, flags);
    auto& box = frameworkChooser->box;
    // When the owner's look-and-feel is not a DialLookAndFeel, the box keeps the framework's
    // default look.
    if (auto* laf = dynamic_cast<DialLookAndFeel*> (&owner.getLookAndFeel()))
        laf->styleDialogWindow (box);
    box.centreWithDefaultSize (&owner);

    // The answer may come after these dialogs are gone (the editor closed): then nobody asks.
    const std::weak_ptr<FrameworkChooser> open (frameworkChooser);
    // The last argument is false, so the modal manager does not delete the box: frameworkChooser
    // owns it.
    box.enterModalState (true,
                         juce::ModalCallbackFunction::create (closing ([open, chosen] (int result)
                                                                       {
                                                                           // lock() fails once these dialogs are destroyed or a
                                                                           // later launch has replaced the chooser. Holding `c`
                                                                           // keeps the browser alive while the result is read.
                                                                           if (const auto c = open.lock(); c != nullptr && chosen)
                                                                               chosen (c->result (result));
                                                                       })),
                         false);
}
} // namespace Vexoran::Editor
