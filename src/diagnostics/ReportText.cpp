#include "diagnostics/ReportText.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/FileContent.h"
#include "diagnostics/LogTrim.h"
#include "diagnostics/SessionLog.h"
#include "platform/SystemInfo.h"

#include <algorithm>

namespace Vexoran::Diagnostics
{
namespace
{
constexpr auto reportLogLimit = static_cast<size_t> (LogLimits::trimAbove);

juce::String orDash (const juce::String& text)
{
    return text.isEmpty() ? juce::String ("-") : text;
}

juce::String readLogText (const juce::File& logFile)
{
    // Only the newest part: the log is cut back past this size anyway, and a report must never
    // carry (or wait for) a file that grew without bound or is not a plain file at all.
    // A crash can leave NUL bytes in the file, and a string would end at the first one,
    // losing the newest lines: the very ones the report is for.
    auto bytes = readFileTail (logFile, reportLogLimit);
    bytes.erase (std::remove (bytes.begin(), bytes.end(), '\0'), bytes.end());
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}
} // namespace

juce::String replaceHomeFolder (const juce::String& text, const juce::String& homeFolder)
{
    if (homeFolder.length() <= 3)
        return text;

    return text.replace (homeFolder, "~", true);
}

ReportInfo buildReportInfo (bool afterCrash, const juce::File& logFile, const juce::String& homeFolder)
{
    ReportInfo info;
    info.version = Texts::productVersion;
    info.host = Platform::hostDescription();
    info.system = Platform::systemDescription();
    info.cpu = Platform::cpuDescription();
    info.log = replaceHomeFolder (readLogText (logFile), homeFolder);
    info.afterCrash = afterCrash;
    return info;
}

ReportInfo buildReportInfo (bool afterCrash)
{
    return buildReportInfo (afterCrash,
                            SessionLog::getInstance().getFile(),
                            juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
}

juce::String buildReportText (const ReportInfo& info)
{
    juce::String text;
    text << "Version: " << orDash (info.version) << "\n"
         << "Host: " << orDash (info.host) << "\n"
         << "System: " << info.system << "  " << info.cpu << "\n"
         << "Reason: " << (info.afterCrash ? "sent after a crash was detected" : "sent manually by you") << "\n";

    if (info.note.isNotEmpty())
        text << "\nYour note:\n" << info.note << "\n";

    text << "\nActivity log (" << info.log.length() << " characters):\n"
         << (info.log.isEmpty() ? juce::String ("(empty)") : info.log);
    return text;
}
} // namespace Vexoran::Diagnostics
