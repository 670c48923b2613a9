/*
 * Checks how the diagnostics consent choice is kept in a small text file. parseConsent accepts
 * only the words never and declined, in any case and with whitespace around them, and treats
 * anything else as ask. writeConsent writes the bare word, and removes the file when the choice is
 * ask. The forms that take several folders read across the support folders and, when set to ask,
 * clear the file from each one. Anything other than a plain file at the path reads as ask.
 */
#include "diagnostics/Consent.h"
#include "diagnostics/DiagnosticsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Vexoran::Diagnostics;
using namespace Vexoran::Testing;

TEST (DiagnosticsConsent, ReadsTheTrimmedWordInAnyCase)
{
    // A word with other text around it, such as never again, falls back to ask, and so does empty
    // input.
    const std::pair<const char*, ConsentChoice> cases[] = {
        { "never", ConsentChoice::never },
        { "  NEVER \r\n", ConsentChoice::never },
        { "\tNever\n", ConsentChoice::never },
        { "declined", ConsentChoice::declined },
        { "Declined\r\n", ConsentChoice::declined },
        { "no", ConsentChoice::ask },
        { "never again", ConsentChoice::ask },
        { "", ConsentChoice::ask },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (parseConsent (text), expected) << text;
}

TEST (DiagnosticsConsent, WritesTheBareWordAndAskRemovesTheFile)
{
    TemporaryFolder folder;
    const auto file = folder / "diagnostics-consent.txt";
    // A file that does not exist reads as ask.
    EXPECT_EQ (readConsent (file), ConsentChoice::ask);

    ASSERT_TRUE (writeConsent (file, ConsentChoice::never));
    EXPECT_EQ (readBytes (file), "never");
    EXPECT_EQ (readConsent (file), ConsentChoice::never);

    ASSERT_TRUE (writeConsent (file, ConsentChoice::declined));
    EXPECT_EQ (readBytes (file), "declined");
    EXPECT_EQ (readConsent (file), ConsentChoice::declined);

    ASSERT_TRUE (writeConsent (file, ConsentChoice::ask));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (readConsent (file), ConsentChoice::ask);

    // No temporary files are left beside it.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST (DiagnosticsConsent, AFolderInThePlaceOfTheFileMeansAsk)
{
    TemporaryFolder folder;
    const auto file = folder / "diagnostics-consent.txt";
    // Creating a child named never makes the consent path a folder; the name of its child must not
    // be taken as its content.
    file.getChildFile ("never").createDirectory();
    EXPECT_EQ (readConsent (file), ConsentChoice::ask);
}

TEST (DiagnosticsConsent, SwitchingReportsBackOnClearsEverySupportFolder)
{
    TemporaryFolder root;
    const juce::Array<juce::File> folders { root / "first", root / "second", root / "third" };
    for (const auto& f : folders)
        f.createDirectory();

    // An old "never" in a later folder and a newer "declined" in the first one.
    writeBytes (folders[2].getChildFile ("diagnostics-consent.txt"), "never");
    // Backdating the third folder's file by two hours makes the first folder's declined the newer
    // choice, and that is the one the read returns.
    folders[2].getChildFile ("diagnostics-consent.txt").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2));
    writeBytes (folders[0].getChildFile ("diagnostics-consent.txt"), "declined");
    EXPECT_EQ (readConsent (folders), ConsentChoice::declined);

    // Setting ask removes the file from every folder, not only from the one whose choice was read.
    ASSERT_TRUE (writeConsent (ConsentChoice::ask, folders));
    EXPECT_EQ (readConsent (folders), ConsentChoice::ask);
    for (const auto& f : folders)
        EXPECT_FALSE (f.getChildFile ("diagnostics-consent.txt").exists()) << f.getFullPathName();

    ASSERT_TRUE (writeConsent (ConsentChoice::never, folders));
    EXPECT_EQ (readConsent (folders), ConsentChoice::never);
}

TEST (DiagnosticsConsent, APipeOrALinkInThePlaceOfTheFileReadsAsAskAtOnce)
{
    TemporaryFolder folder;
    const auto pipe = folder / "pipe";
    // Opening a FIFO that has no writer would block; the read must return ask at once instead.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (readConsent (pipe), ConsentChoice::ask);

    const auto target = folder / "elsewhere.txt";
    writeBytes (target, "never");
    const auto link = folder / "diagnostics-consent.txt";
    // The link reads as ask even though its target says never, so a link at the path is not
    // followed.
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    EXPECT_EQ (readConsent (link), ConsentChoice::ask);
}
