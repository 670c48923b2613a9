#pragma once

#include "editor/windows/UpdatePrompt.h"
#include "update/UpdateCheck.h"

#include <functional>
#include <memory>

namespace Vexoran::Editor
{
/** What the window last learned from an update check. */
struct UpdateInfo
{
    juce::String status, trustedUrl, latest, notes;
    bool updateAvailable = false, knownIssue = false;
};

/** The update check and its prompt: the check on its thread, what it found, and the prompt
    offered once per process for a newer version that was not skipped. The window polls it on
    its timer. */
class UpdateFlow
{
public:
    struct Window
    {
        std::function<void (juce::Component&)> showOver;
        std::function<void (const juce::String&)> openLink;
        std::function<void (bool resultArrived)> infoChanged;
        std::function<bool()> isBusy; // another overlay is up: the prompt waits
    };

    UpdateFlow (juce::Component& parent, Window window);

    /** Starts a check unless one runs; a manual one never opens the prompt. */
    void start (bool manual);
    void collectResult();
    void openPromptIfDue();
    void stop (int waitMs);

    const UpdateInfo& getInfo() const noexcept { return info; }
    UpdatePrompt& getPrompt() noexcept { return *prompt; }

private:
    void skip();

    Window window;
    std::unique_ptr<UpdatePrompt> prompt;
    UpdateInfo info;
    bool promptHandled = false, skipFileRead = false;
    juce::String skippedVersion;
    std::shared_ptr<Update::UpdateCheckContext> context;
    std::unique_ptr<Update::UpdateCheckThread> thread;
};
} // namespace Vexoran::Editor
