/*
 * Tests interpretVersionAnswer, which reads a JSON version record against the installed version.
 * It returns a status line, flags for an available update, a known issue and a refused answer, the
 * latest version and a link. versionQueryUrl, which builds the query address, is also tested. Each
 * table case pairs a response body with everything the result must hold when the installed version
 * is 1.1.4.
 */
#include "update/UpdateCheck.h"

#include <gtest/gtest.h>

using namespace Vexoran::Update;

TEST (UpdateAnswer, ReadsTheVersionRecordAgainstTheInstalledVersion)
{
    struct Case
    {
        const char* body;
        const char* status;
        bool available, knownIssue, refused;
        const char* url;
    };
    // 1.1.10 is newer than 1.1.4 because pieces compare as numbers, a pre-release of the installed
    // version counts as up to date, and a numeric JSON version is read as text. A
    // min_supported_version above 1.1.4 reports a known issue with no update offered, and a link
    // is returned only alongside an available update.
    const Case cases[] = {
        { R"({"version":"1.2.0","url":"https://vexoran.audio/get","notes":"n"})", "1.2.0 available", true, false, false, "https://vexoran.audio/get" },
        { R"({"version":"  v1.1.5 \n"})", "v1.1.5 available", true, false, false, "" },
        { R"({"version":"1.1.4","url":"https://vexoran.audio/get"})", "Up to date", false, false, false, "" },
        { R"({"version":"1.1.3"})", "Up to date", false, false, false, "" },
        { R"({"version":"1.1.4","min_supported_version":"1.2.0"})", "Known issue - update needed", false, true, false, "" },
        { R"({"version":"1.1.10"})", "1.1.10 available", true, false, false, "" },
        { R"({"version":"1.1.4-beta.2"})", "Up to date", false, false, false, "" },
        { R"({"version":1.2})", "1.2 available", true, false, false, "" },
        // Anything that is not a version is refused whole: it is never shown or logged.
        { R"({"version":"1.2.0\n!! forged log line"})", "Couldn't check", false, false, true, "" },
        { R"({"version":"1.2.0","min_supported_version":"<b>1</b>"})", "Couldn't check", false, false, true, "" },
        { R"({"version":"99999999999999999999999.0"})", "99999999999999999999999.0 available", true, false, false, "" },
        { R"({"version":""})", "Couldn't check", false, false, false, "" },
        { R"({"notes":"no version"})", "Couldn't check", false, false, false, "" },
        { R"(["1.2.0"])", "Couldn't check", false, false, false, "" },
        { "", "Couldn't check", false, false, false, "" },
        { "not json", "Couldn't check", false, false, false, "" },
    };

    for (const auto& c : cases)
    {
        const auto result = interpretVersionAnswer (c.body, "1.1.4");
        EXPECT_EQ (result.status, c.status) << c.body;
        EXPECT_EQ (result.updateAvailable, c.available) << c.body;
        EXPECT_EQ (result.knownIssue, c.knownIssue) << c.body;
        EXPECT_EQ (result.answerRefused, c.refused) << c.body;
        EXPECT_EQ (result.url, c.url) << c.body;
        // Only a version field holding text that is not plain version text sets answerRefused;
        // empty, missing or non-JSON bodies just fail the check. A refused answer must also leave
        // latest empty.
        if (c.refused)
        {
            EXPECT_TRUE (result.latest.isEmpty());
        }
    }
}

TEST (UpdateAnswer, TheQueryNamesProductVersionAndThisPlatform)
{
    // toString (true) keeps the query parameters, so the product, the installed version and the
    // platform all appear in the address.
    const auto url = versionQueryUrl ("https://api.example.org", "1.1.4").toString (true);
    EXPECT_EQ (url, "https://api.example.org/functions/v1/version?product_id=vexoran&version=1.1.4&platform=linux");
}
