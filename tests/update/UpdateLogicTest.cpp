/*
 * Tests the update helpers. compareVersions orders version strings piece by piece, isVersionText
 * accepts only plain version text, isTrustedLink opens only https links to a given domain, and the
 * skip file stores one skipped version. The version table is checked both ways round, so each case
 * also proves that swapping the arguments negates the result. The skip file test uses a temporary
 * folder and tries missing files, oversized or malformed content, a folder, a named pipe and a
 * symbolic link in place of the file.
 */
#include "support/TestEnvironment.h"
#include "update/SkipFile.h"
#include "update/TrustedLinks.h"
#include "update/Versions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Vexoran::Update;

TEST (Versions, OrderNumbersPieceByPieceWithPreReleasesFirst)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // Examples: 1.2 equals v1.2.0 because a leading v and missing trailing pieces do not count,
    // 1.10 beats 1.9 because 10 > 9, and a pre-release sorts before its release, with beta.2
    // before beta.10.
    const Case cases[] = {
        { "1.2", "v1.2.0", 0 },
        { "1.10", "1.9", 1 },
        { "1.2.0-beta.2", "1.2.0", -1 },
        { "1.2.0-beta.2", "1.2.0-beta.10", -1 },
        { "1.1.4", "1.1.5", -1 },
        { " 2.0 ", "1.99.99", 1 },
        { "1.x.3", "1.0.3", 0 },                          // a piece that is not a number counts 0
        { "99999999999999999999999.0", "1.0", 1 },         // no overflow: saturates
        { "99999999999999999999999.1", "99999999999999999999998.0", 1 },
        { "", "0", 0 },
    };
    for (const auto& c : cases)
    {
        // Swapping the arguments must negate the result.
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST (Versions, OnlyPlainVersionTextIsAcceptedFromOutside)
{
    // Accepted text is numbered pieces joined by single dots, with an optional leading v and a
    // hyphenated pre-release suffix. Empty pieces, whitespace, markup, a leading minus and a
    // fifteen-piece version are refused.
    for (auto* good : { "1.1.5", "v2.0", "1.2.0-beta.2", "10.0.0-rc1", "1" })
        EXPECT_TRUE (isVersionText (good)) << good;
    for (auto* bad : { "", "1.2\n1.3", "1.2 ", "<b>1.2</b>", "1..2", ".1", "1.2.", "1.2-", "1.2-be ta", "-1",
                       "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15" })
        EXPECT_FALSE (isVersionText (bad)) << bad;
}

TEST (TrustedLinks, OnlyHttpsLinksToTheMakersDomainAreOpened)
{
    const juce::String domain = "vexoran.audio";
    // Refused links cover plain http, look-alike domains, a port, user info, bracketed hosts,
    // spaces, backslashes, non-ASCII bytes, a missing host, a 2048-character path and other
    // schemes. The scheme and host match whatever their letter case, and subdomains such as www
    // are allowed.
    const std::pair<juce::String, bool> cases[] = {
        { "https://vexoran.audio/download", true },
        { "HTTPS://VEXORAN.AUDIO/download?x=1#a", true },
        { "https://www.vexoran.audio/", true },
        { "https://vexoran.audio", true },
        { "http://vexoran.audio/download", false },
        { "https://evilvexoran.audio/", false },           // ends with the letters, not the domain
        { "https://vexoran.audio.evil.com/", false },
        { "https://vexoran.audio:8443/", false },          // port
        { "https://user@vexoran.audio/", false },          // user name
        { "https://[::1]/", false },                       // bracketed address
        { "https://vexoran.audio/a b", false },            // space
        { "https://vexoran.audio\\@evil.com/", false },    // backslash
        { "https://vexoran.audio/\xc3\xa9", false },       // not ASCII
        { "https:///path", false },                        // no host
        { "https://vexoran.audio/" + juce::String::repeatedString ("a", 2048), false },
        { "javascript:alert(1)", false },
    };
    for (const auto& [url, trusted] : cases)
        EXPECT_EQ (isTrustedLink (url, domain), trusted) << url;
    // An empty domain trusts no link.
    EXPECT_FALSE (isTrustedLink ("https://vexoran.audio/", {}));
}

TEST (SkipFile, ReadsOnlyAPlainVersionAndWritesItWhole)
{
    const auto folder = juce::File (juce::String (Vexoran::Testing::temporaryHome())).getNonexistentChildFile ("skip", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("update-skip.txt");

    // A missing file reads as an empty string.
    EXPECT_EQ (readSkippedVersion (file), "") << "missing";
    // Writing trims the surrounding spaces before saving, and a version made only of spaces is
    // refused.
    ASSERT_TRUE (writeSkippedVersion (file, "  1.1.5 "));
    EXPECT_EQ (file.loadFileAsString(), "1.1.5");
    EXPECT_EQ (readSkippedVersion (file), "1.1.5");
    EXPECT_FALSE (writeSkippedVersion (file, "   "));

    // Reading drops a trailing newline and accepts up to four pieces; five pieces, a leading dot,
    // a pre-release suffix, other text or a second line all read as empty.
    const std::pair<const char*, const char*> contents[] = {
        { "v1.2\n", "v1.2" }, { "1.2.3.4", "1.2.3.4" }, { "1.2.3.4.5", "" }, { ".1", "" }, { "1.2-beta", "" },
        { "abc", "" },        { "", "" },               { "1.2\n3", "" },
    };
    for (auto [text, expected] : contents)
    {
        file.replaceWithText (text);
        EXPECT_EQ (readSkippedVersion (file), juce::String (expected)) << text;
    }

    // A single run of digits is still refused, on its length alone.
    file.replaceWithText (juce::String::repeatedString ("1", 65));
    EXPECT_EQ (readSkippedVersion (file), "") << "65 bytes or more";
    file.deleteFile();
    file.createDirectory();
    EXPECT_EQ (readSkippedVersion (file), "") << "a folder";
    file.deleteRecursively();

    // A pipe does not block, and a link is not followed.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (readSkippedVersion (file), "") << "a pipe";
    file.deleteFile();
    const auto elsewhere = folder.getChildFile ("elsewhere.txt");
    elsewhere.replaceWithText ("1.9.9");
    // The file becomes a symbolic link to another file that holds a valid version, and the reader
    // must still return empty.
    ASSERT_TRUE (elsewhere.createSymbolicLink (file, true));
    EXPECT_EQ (readSkippedVersion (file), "") << "a link";
    // The write then replaces the link with a plain file holding 2.0.0.
    ASSERT_TRUE (writeSkippedVersion (file, "2.0.0"));
    EXPECT_EQ (elsewhere.loadFileAsString(), "1.9.9") << "the write replaces the link, never writes through it";
    EXPECT_EQ (readSkippedVersion (file), "2.0.0");
    folder.deleteRecursively();
}
