#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Diagnostics
{
/** The fields of one crash or diagnostics report. */
struct ReportInfo
{
    juce::String version;
    juce::String host;
    juce::String system;
    juce::String cpu;
    juce::String fingerprint; // optional device identification; empty when not supplied
    juce::String email;       // optional contact address; empty when not supplied
    juce::String log;         // the activity log, with the home folder shown as "~"
    juce::String note;        // the user's note; empty when built
    bool afterCrash = false;  // offered after an unclean shutdown, rather than opened by the user
};

/** A report on this machine with the given log file's text. Message thread. */
ReportInfo buildReportInfo (bool afterCrash, const juce::File& logFile, const juce::String& homeFolder);

/** A report with the process-wide log and the user's home folder. */
ReportInfo buildReportInfo (bool afterCrash);

/** The text the user previews and copies, exactly as sent. */
juce::String buildReportText (const ReportInfo& info);

/** Replaces every occurrence of the home folder, in any case, with "~" so the report does not
    carry the user's account name. A home of three characters or fewer ("/", "/x") is left alone:
    replacing it would mangle every path.
*/
juce::String replaceHomeFolder (const juce::String& text, const juce::String& homeFolder);
} // namespace Vexoran::Diagnostics
