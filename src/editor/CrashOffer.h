#pragma once

#include "diagnostics/CrashReporter.h"
#include "editor/windows/CrashReportPrompt.h"

#include <functional>
#include <memory>

namespace Vexoran::Editor
{
/** The crash-report prompt and the worker behind it: offered once per process after an unclean
    session the user has not refused, or opened by hand from the settings; its buttons send,
    dismiss or refuse for good. The window polls it on its timer. */
class CrashOffer
{
public:
    struct Window
    {
        std::function<void (juce::Component&)> showOver; // the prompt over the whole window
        std::function<void (CrashReportPrompt&)> giveArt;
    };

    CrashOffer (juce::Component& parent, Window window);

    /** Once per window: offers a report when the previous session ended uncleanly. */
    void offerIfDue();
    /** A diagnostics report the user asked for. */
    void openManual();
    /** Follows the send worker into the prompt's state. */
    void poll();
    void teardown (int waitMs) { reporter.teardown (waitMs); }

    /** Judges the previous session as given instead of by the activity log. */
    void setPreviousSession (bool unclean, bool idle) { judged = { true, unclean, idle }; }

    CrashReportPrompt& getPrompt() noexcept { return *prompt; }
    bool isShowing() const { return prompt->isVisible(); }

private:
    void open (bool afterCrash);
    void send (const juce::String& note);
    void dismiss();

    struct JudgedSession
    {
        bool given = false, unclean = false, idle = false;
    };

    Window window;
    std::unique_ptr<CrashReportPrompt> prompt;
    Diagnostics::CrashReporter reporter;
    Diagnostics::ReportInfo pendingReport;
    Diagnostics::SendState shownState = Diagnostics::SendState::idle;
    JudgedSession judged;
    bool afterCrash = false, decided = false;
};
} // namespace Vexoran::Editor
