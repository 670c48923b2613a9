/*
 * Checks the plain-text diagnostics report in three parts. buildReportText has an exact layout:
 * "-" for an empty version or host, a note section only when a note is given, and the log's length
 * counted in characters. replaceHomeFolder swaps the home folder for "~" regardless of case.
 * buildReportInfo reads the log file, drops NUL bytes, hides the home folder, keeps only the
 * newest whole lines within 65536 bytes, and gives an empty log for a missing file, a pipe or a
 * symbolic link.
 */
#include "diagnostics/DiagnosticsTestSupport.h"
#include "diagnostics/ReportText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Vexoran::Diagnostics;

namespace
{
// The log holds one two-byte and one four-byte UTF-8 character, so a byte count and a character
// count differ.
ReportInfo fixedReport()
{
    ReportInfo info;
    info.version = "1.1.4";
    info.host = "Bitwig Studio";
    info.system = "Linux Debian GNU/Linux 12 (bookworm)";
    info.cpu = "Intel(R) Xeon(R)";
    info.log = juce::String::fromUTF8 ("T  SESSION OPEN\nT  caf\xc3\xa9 \xf0\x9d\x84\x9e\n");
    info.afterCrash = true;
    return info;
}
} // namespace

// The count is 16 for "T  SESSION OPEN\n" plus 10 for the second line, where the accented letter
// and the clef are one character each.
TEST (DiagnosticsReportText, HasTheExactLines)
{
    // 26 characters: the two-byte é and the four-byte clef count as one each.
    EXPECT_EQ (buildReportText (fixedReport()),
               juce::String::fromUTF8 ("Version: 1.1.4\n"
                                       "Host: Bitwig Studio\n"
                                       "System: Linux Debian GNU/Linux 12 (bookworm)  Intel(R) Xeon(R)\n"
                                       "Reason: sent after a crash was detected\n"
                                       "\n"
                                       "Activity log (26 characters):\n"
                                       "T  SESSION OPEN\nT  caf\xc3\xa9 \xf0\x9d\x84\x9e\n"));
}

// An empty cpu still leaves the two separating spaces after the system. An empty log prints
// "(empty)" with no trailing newline.
TEST (DiagnosticsReportText, NoteAndEmptyFields)
{
    auto info = fixedReport();
    info.note = "It crackled, then stopped.";
    info.log = {};
    info.version = {};
    info.host = {};
    info.cpu = {};
    info.afterCrash = false;

    EXPECT_EQ (buildReportText (info),
               "Version: -\n"
               "Host: -\n"
               "System: Linux Debian GNU/Linux 12 (bookworm)  \n"
               "Reason: sent manually by you\n"
               "\n"
               "Your note:\n"
               "It crackled, then stopped.\n"
               "\n"
               "Activity log (0 characters):\n"
               "(empty)");
}

// In these cases the home is matched in any case and replaced at every occurrence, and another
// user's folder is left alone. A three-character home is not replaced but a four-character one is,
// and an empty home changes nothing.
TEST (DiagnosticsReportText, HomeFolderBecomesATildeIgnoringCase)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "/home/Alice/.config/x and /HOME/alice/y", "/home/alice", "~/.config/x and ~/y" },
        { "/home/alice/x", "/home/bob", "/home/alice/x" },
        { "/ab/x /ab/y", "/ab", "/ab/x /ab/y" }, // three characters: left alone
        { "/abc/x", "/abc", "~/x" },
        { "/x", "", "/x" },
    };

    for (const auto& [text, home, expected] : cases)
        EXPECT_EQ (replaceHomeFolder (text, home), expected) << text;
}

TEST (DiagnosticsReportText, InfoCarriesTheLogWithTheHomeHidden)
{
    Vexoran::Testing::TemporaryFolder folder;
    const auto log = folder / "diagnostics.log";
    // A crash can leave NUL bytes behind; the lines after them still belong in the report.
    const char bytes[] = "a /Users/Alice/x\n\0\0b /users/alice/y\n";
    // Subtracting one drops only the array's final terminator. The two embedded NULs stay, because
    // the string is built from pointer and length.
    Vexoran::Testing::writeBytes (log, std::string (bytes, sizeof (bytes) - 1));

    // The home is given as "/Users/Alice" and must also hide "/users/alice".
    const auto info = buildReportInfo (true, log, "/Users/Alice");
    EXPECT_EQ (info.log, "a ~/x\nb ~/y\n");
    EXPECT_EQ (info.version, "1.1.4");
    EXPECT_TRUE (info.system.startsWith ("Linux "));
    EXPECT_EQ (info.host, "Unknown");
    EXPECT_TRUE (info.note.isEmpty());
    EXPECT_TRUE (info.afterCrash);

    // A missing file and a default-constructed File both give an empty log rather than an error.
    EXPECT_TRUE (buildReportInfo (false, folder / "missing.log", "/Users/Alice").log.isEmpty());
    EXPECT_TRUE (buildReportInfo (false, juce::File(), "/Users/Alice").log.isEmpty());
}

// Writes numbered lines until the file passes 200000 bytes. The report's log must then come to
// between 60000 and 65536 bytes, start at a line and equal the file's tail byte for byte.
TEST (DiagnosticsReportText, TheReportCarriesOnlyTheLogsNewestLinesAndNeverAPipeOrLink)
{
    Vexoran::Testing::TemporaryFolder folder;
    const auto log = folder / "diagnostics.log";
    std::string bytes;
    for (int i = 0; bytes.size() < 200000; ++i)
        bytes += "line " + std::to_string (i) + "\n";
    Vexoran::Testing::writeBytes (log, bytes);

    const auto text = buildReportInfo (true, log, "/home/nobody").log;
    EXPECT_LE (text.getNumBytesAsUTF8(), 65536u);
    EXPECT_GT (text.getNumBytesAsUTF8(), 60000u);
    EXPECT_TRUE (text.startsWith ("line ")) << "starts at a whole line";
    // The kept text must be exactly the file's last bytes, so nothing is reordered or rewritten
    // apart from the cut.
    EXPECT_TRUE (bytes.size() >= text.getNumBytesAsUTF8() && bytes.compare (bytes.size() - text.getNumBytesAsUTF8(), std::string::npos, text.toStdString()) == 0);

    const auto pipe = folder / "pipe.log";
    // Reading a FIFO with no writer could block, so the report must give an empty log instead.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (buildReportInfo (true, pipe, "/home/nobody").log.isEmpty());

    const auto outside = folder / "outside.txt";
    Vexoran::Testing::writeBytes (outside, "secret\n");
    const auto link = folder / "link.log";
    // The link points at a file outside, whose contents must not reach the report.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    EXPECT_TRUE (buildReportInfo (true, link, "/home/nobody").log.isEmpty());
}
