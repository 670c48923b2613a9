/*
 * Checks three parts of the upload side. SendJob::buildBody turns a report into a JSON object
 * whose keys come in a fixed order, with empty text fields left out and after_crash always
 * present. SendJob::referenceFrom picks the server's reference from reference, report_id, then id,
 * accepting only one-line printable text cut to 64 characters. toJsonLine writes the JSON on one
 * line with control characters escaped.
 */
#include "diagnostics/JsonText.h"
#include "diagnostics/SendJob.h"

#include <gtest/gtest.h>

using namespace Vexoran::Diagnostics;

namespace
{
// Returns property names in the object's own order. The var must hold an object, because
// getDynamicObject() is dereferenced without a check.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    return keys;
}
} // namespace

TEST (ReportUpload, TheBodyHoldsTheNonEmptyFieldsInOrderAndAlwaysAfterCrash)
{
    ReportInfo report;
    report.version = "1.1.4";
    report.host = "Bitwig";
    report.system = "Linux Debian";
    report.cpu = "";
    report.log = "line";
    report.afterCrash = true;
    // cpu is an empty string and fingerprint, email and note were never set, so all four are
    // absent.
    EXPECT_EQ (keysOf (SendJob::buildBody (report)).joinIntoString (","), "app_version,host,os,breadcrumbs,after_crash");

    report.cpu = "x86";
    report.fingerprint = "f";
    report.email = "e@x";
    report.note = "n";
    report.afterCrash = false;
    const auto body = SendJob::buildBody (report);
    EXPECT_EQ (keysOf (body).joinIntoString (","), "app_version,host,os,cpu,fingerprint,email,breadcrumbs,user_note,after_crash");
    EXPECT_EQ (body["after_crash"], juce::var (false));
}

TEST (ReportUpload, TheReferenceIsPrintableOneLineTextOfAtMost64Characters)
{
    const juce::String seventy = juce::String::repeatedString ("R", 70);
    // A numeric report_id becomes "42", and an empty reference falls through to id. A newline or
    // bell character empties the reference rather than cleaning it, and a reply that is not an
    // object gives nothing.
    const std::pair<const char*, juce::String> cases[] = {
        { R"({"reference":"VX-1"})", "VX-1" },
        { R"({"report_id":42})", "42" },
        { R"({"reference":"","id":"abc"})", "abc" },
        { R"({"reference":"a","report_id":"b","id":"c"})", "a" },
        { R"({"reference":"VX-1\n!! forged"})", "" },
        { R"({"reference":"VX\u0007"})", "" },
        { R"({"other":1})", "" },
        { R"("VX-1")", "" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (SendJob::referenceFrom (juce::JSON::parse (text)), expected) << text;

    // Seventy characters are cut to the first 64 rather than rejected.
    EXPECT_EQ (SendJob::referenceFrom (juce::JSON::parse ("{\"reference\":\"" + seventy + "\"}")), seventy.substring (0, 64));
}

TEST (ReportUpload, JsonTextIsStrictOneLineUtf8)
{
    const juce::var value (new juce::DynamicObject());
    auto* object = value.getDynamicObject();
    object->setProperty ("log", juce::String::fromUTF8 ("bell\x07 tab\t line\n caf\xc3\xa9 \"q\" \\"));
    object->setProperty ("after_crash", true);
    object->setProperty ("n", 3);
    const auto text = toJsonLine (value);

    EXPECT_EQ (text, juce::String::fromUTF8 (R"({"log":"bell\u0007 tab\t line\n caf)" "\xc3\xa9" R"( \"q\" \\","after_crash":true,"n":3})"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_EQ (juce::JSON::parse (text)["log"].toString(), object->getProperty ("log").toString());
}
