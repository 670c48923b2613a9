#include "diagnostics/Consent.h"
#include "diagnostics/DiagnosticsTestSupport.h"

#include <gtest/gtest.h>

using namespace Vexoran::Diagnostics;
using namespace Vexoran::Testing;

TEST (DiagnosticsConsent, ReadsTheTrimmedWordInAnyCase)
{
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
    file.getChildFile ("never").createDirectory();
    EXPECT_EQ (readConsent (file), ConsentChoice::ask);
}
