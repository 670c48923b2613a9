#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Vexoran::Editor
{
/** The message boxes and file choosers of the preset flows. All are asynchronous: the answer
    arrives through the callback, possibly after the list of presets has changed. */
class Dialogs
{
public:
    enum class Icon
    {
        info,
        warning
    };

    virtual ~Dialogs() = default;

    /** Called after any box or chooser has closed, whatever the answer and after the answer
        itself, so whoever opened it can take the keyboard focus back. May be empty. */
    std::function<void()> onClosed;

    virtual void showMessage (Icon icon, const juce::String& title, const juce::String& text) = 0;
    /** An OK / Cancel question; `answer` gets true for OK. */
    virtual void askOkCancel (const juce::String& title, const juce::String& text, std::function<void (bool)> answer) = 0;
    /** A file, or a folder, to import; an empty file when cancelled. */
    virtual void chooseImportSource (std::function<void (const juce::File&)> chosen) = 0;
    /** Where to write an exported pack; an empty file when cancelled. */
    virtual void chooseExportTarget (std::function<void (const juce::File&)> chosen) = 0;
};

/** The framework's asynchronous alert windows and file choosers, attached to a component and
    drawn in its look-and-feel. The system's own file dialog is used where there is one; the
    framework's chooser dialog, in the window's palette, where there is none. */
class WindowDialogs : public Dialogs
{
public:
    enum class Choosers
    {
        systemWhereAvailable,
        framework
    };

    explicit WindowDialogs (juce::Component& parent, Choosers choosers = Choosers::systemWhereAvailable);
    ~WindowDialogs() override;

    void showMessage (Icon icon, const juce::String& title, const juce::String& text) override;
    void askOkCancel (const juce::String& title, const juce::String& text, std::function<void (bool)> answer) override;
    void chooseImportSource (std::function<void (const juce::File&)> chosen) override;
    void chooseExportTarget (std::function<void (const juce::File&)> chosen) override;

    /** The framework chooser dialog while one is open or since the last one closed; else null. */
    juce::Component* getFrameworkChooserWindow() const noexcept;

private:
    struct FrameworkChooser;

    void launch (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                 std::function<void (const juce::File&)> chosen);
    /** The callback for a closing window: the answer first, then onClosed, both only while
        these dialogs still exist (a box can outlive the editor that opened it). */
    template <typename Answer>
    auto closing (Answer answer);

    juce::Component& owner;
    const bool useSystemChooser;
    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<FrameworkChooser> frameworkChooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace Vexoran::Editor
