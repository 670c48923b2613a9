/*
 * Tests the checks a preset document passes before it becomes parameter state. First a UTF-8 and
 * size gate runs on the raw bytes. Then a markup scan refuses constructs and excess nesting before
 * JUCE's XML parser runs. The schema check inside parseGuardedXml follows, and finally
 * sanitiseState turns the PARAM children into a complete, snapped value tree. The anonymous
 * helpers wrap both gates so each table row is a plain std::string, and they build repeated or
 * nested markup for the limit tests. The PresetSanitising fixture owns a processor whose
 * parameters give sanitiseState its ids, ranges, steps and defaults.
 */
#include "engine/ParameterIDs.h"
#include "presets/PresetDocument.h"
#include "PresetTestSupport.h"

#include <string>

using namespace Vexoran;

namespace
{
// Prepended to every body given to parseGuardedXml here, so schema and sanitising cases are whole
// documents that start with a declaration.
const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// Passes the string's full size, so embedded zero bytes reach the gate. The decoded text is copied
// out whenever a destination is given, on failure as well as success.
bool textGate (const std::string& bytes, juce::String* text = nullptr)
{
    juce::String out;
    const auto ok = isWellFormedUtf8 (bytes.data(), bytes.size(), out);
    if (text != nullptr)
        *text = out;
    return ok;
}

// Passes the bytes with an explicit length rather than relying on a terminator, so the scan sees
// exactly the test's text.
bool markupGate (const std::string& text) { return passesMarkupGate (text.data(), text.size()); }

// Concatenates n copies of s; an n of zero or less gives an empty string.
std::string repeat (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Opening tags are appended and closing tags prepended so they pair up, e.g. depth 2 gives
// <e><e></e></e>.
std::string nested (int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<e>";
        close = "</e>" + close;
    }
    return open + close;
}
} // namespace

// Each row pairs a byte sequence with whether the gate must accept it. The description is streamed
// into the failure message so a failing row names itself. An empty range is refused outright,
// unlike the lone trailing zero tested below.
TEST (PresetTextGate, AcceptsWellFormedUtf8AndRefusesEveryMalformedSequence)
{
    const struct
    {
        const char* what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        { "plain ASCII", "<a/>", true },
        { "two-, three- and four-byte forms", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", true },
        { "highest code point U+10FFFF", "\xF4\x8F\xBF\xBF", true },
        { "overlong two-byte form of '/'", "\xC0\xAF", false },
        { "lead byte 0xC1", "\xC1\xBF", false },
        { "overlong three-byte form", "\xE0\x80\xAF", false },
        { "encoded surrogate U+D800", "\xED\xA0\x80", false },
        { "overlong four-byte form", "\xF0\x80\x80\xAF", false },
        { "above U+10FFFF", "\xF4\x90\x80\x80", false },
        { "lead byte 0xF5", "\xF5\x80\x80\x80", false },
        { "stray continuation byte", "a\x80", false },
        { "bad continuation byte", "\xC3\x28", false },
        { "sequence cut off by the end", "ab\xE2\x82", false },
        { std::string ("zero byte inside").c_str(), std::string ("a\0b", 3), false },
        { "empty range", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textGate (c.bytes), c.accepted) << c.what;
}

// A zero as the final byte acts as a terminator: it is accepted and stripped from the text,
// whereas a zero anywhere earlier is refused in the table above.
TEST (PresetTextGate, AZeroInTheLastPlaceEndsTheTextAndTheSizeIsBounded)
{
    juce::String text;
    EXPECT_TRUE (textGate (std::string ("<a/>\0", 5), &text));
    EXPECT_EQ (text, "<a/>");

    EXPECT_TRUE (textGate (std::string ("\0", 1), &text)); // empty text: passes here, fails the markup gate
    EXPECT_TRUE (text.isEmpty());

    // 262144 bytes is the largest accepted input; one byte more is refused whatever the content.
    EXPECT_TRUE (textGate (std::string (262144, 'a')));
    EXPECT_FALSE (textGate (std::string (262145, 'a')));

    // A null pointer is refused without assigning to the output, so the caller's string keeps its
    // earlier value.
    juce::String untouched ("kept");
    EXPECT_FALSE (isWellFormedUtf8 (nullptr, 4, untouched));
    EXPECT_EQ (untouched, "kept");
}

// Each row is a whole text and whether the scan accepts it. The rows cover nesting depth (8
// passes, 9 fails), declarations and data sections the scan forbids, unbalanced or unterminated
// tags, and references. The references in the accepted row pass, including the upper-case &LT;,
// while unknown, broken or bare ones fail.
TEST (PresetMarkupGate, RefusesHostileMarkupBeforeParsing)
{
    const struct
    {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        { "a simple document", "<?xml version=\"1.0\"?> <Vexoran><PARAM id=\"a\" value=\"1\"/></Vexoran>", true },
        { "a closed comment", "<Vexoran><!-- a <b> c --></Vexoran>", true },
        { "'>' inside quotes", "<Vexoran a=\"x>y\" b='>'/>", true },
        { "depth 8", nested (8), true },
        { "depth 9", nested (9), false },
        { "a document type declaration", "<!DOCTYPE Vexoran [<!ENTITY x \"y\">]><Vexoran/>", false },
        { "a character data section", "<Vexoran><![CDATA[x]]></Vexoran>", false },
        { "an unterminated comment", "<Vexoran><!-- </Vexoran>", false },
        { "a tag never closed", "<Vexoran a=\"x></Vexoran>", false },
        { "an element left open", "<Vexoran>", false },
        { "a closing tag first", "</Vexoran><Vexoran>", false },
        { "character references", "<Vexoran a=\"&amp;&LT;&#65;&#x41;\">&gt;&quot;&apos;</Vexoran>", true },
        { "a bare '&' in a comment", "<Vexoran><!-- & --></Vexoran>", true },
        // JUCE's parser reads these differently from the scan; each could hide nesting from it.
        { "a '<' inside a processing instruction", "<?p <e> ?><Vexoran/>", false },
        { "a processing instruction inside an element", "<Vexoran><?p?>x</Vexoran>", false }, // JUCE's parser never returns
        { "elements behind a quoted '?>'", "<?p '?>" + nested (9) + "'?><Vexoran/>", false }, // it ends there
        { "elements inside a closing tag", "<Vexoran><e></e '>" + nested (2) + "'></Vexoran>", false },
        { "a '<' inside an attribute value", "<Vexoran a=\"<\"/>", false },
        { "a broken number reference", "<Vexoran><e>&#x</e></Vexoran>", false },
        { "an unknown entity", "<Vexoran>&e;</Vexoran>", false },
        { "a bare '&'", "<Vexoran a=\"&\"/>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (markupGate (c.text), c.accepted) << c.what;
}

TEST (PresetMarkupGate, CountsAtMost1024Openings)
{
    // 1,024 openings at depth 8: 8 nested elements (16 tags) plus 1,008 empty ones inside.
    const auto atLimit = "<a><a><a><a><a><a><a><a>" + repeat ("<b/>", 1008) + "</a></a></a></a></a></a></a></a>";
    // Every tag counts once, closing tags included: 16 tags for the <a> chain plus 1,008
    // self-closing <b/> make exactly 1,024.
    EXPECT_TRUE (markupGate (atLimit));
    // One more self-closing tag makes 1,025, which is refused.
    EXPECT_FALSE (markupGate ("<c/>" + atLimit));

    // The same limits through the whole reader: declaration + root open/close + 1,021 PARAMs.
    const auto params = [] (int n) { return repeat ("<PARAM id=\"x\" value=\"1\"/>", n); };
    // The declaration counts as well: 1 + 2 root tags + 1,021 PARAMs = 1,024 is accepted, while
    // 1,022 PARAMs make 1,025 and the whole reader returns nullptr.
    EXPECT_NE (parseGuardedXml (declaration + "<Vexoran>" + params (1021) + "</Vexoran>"), nullptr);
    EXPECT_EQ (parseGuardedXml (declaration + "<Vexoran>" + params (1022) + "</Vexoran>"), nullptr);
}

// The root and PARAM names are accepted in either case shown, but any other root name, any child
// other than a childless PARAM, loose text and XML the parser rejects all give nullptr.
TEST (PresetSchema, AcceptsOnlyAVexoranRootWithParamChildren)
{
    const struct
    {
        const char* what;
        const char* body;
        bool accepted;
    } cases[] = {
        { "lower-case root", "<vexoran><PARAM id=\"magnitude\" value=\"5\"/></vexoran>", true },
        { "lower-case PARAM", "<Vexoran><param id=\"magnitude\" value=\"5\"/></Vexoran>", true },
        { "empty root", "<Vexoran/>", true },
        { "another root", "<Vexoranx/>", false },
        { "a foreign child", "<Vexoran><PARAM id=\"a\" value=\"1\"/><Other/></Vexoran>", false },
        { "a PARAM with a child", "<Vexoran><PARAM id=\"a\" value=\"1\"><PARAM/></PARAM></Vexoran>", false },
        { "text inside the root", "<Vexoran>loose text</Vexoran>", false },
        { "malformed XML", "<Vexoran><PARAM id=\"a\" value=1/></Vexoran>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseGuardedXml (declaration + c.body) != nullptr, c.accepted) << c.what;

    // Empty text is refused, and so is a document whose single attribute alone takes it past
    // 262144 bytes, the size limit shown for the byte gate.
    EXPECT_EQ (parseGuardedXml (""), nullptr);
    EXPECT_EQ (parseGuardedXml ("<Vexoran a=\"" + juce::String::repeatedString ("x", 262144) + "\"/>"), nullptr);
}

// The three texts are parsed on a thread whose stack is only 64 KiB. The test passes only if every
// text is refused and the thread finishes within ten seconds.
TEST (PresetMarkupGate, KeepsTheParsersNestingWithinASmallThreadStack)
{
    // Texts that JUCE's parser reads as hundreds of nested elements while a plain tag count sees
    // depth 1 or 2. Host threads may have small stacks; the gate must stop these before parsing.
    struct Parse : juce::Thread
    {
        // The second argument is the stack size in bytes, 64 * 1024 = 65,536.
        Parse() : juce::Thread ("parse", 64 * 1024) {}
        void run() override
        {
            // A broken number reference, a quoted '?>' inside a processing instruction, and an
            // unknown entity each hide the repeated <e> tags from a plain tag count, as the rows
            // for these constructs in the scan table show.
            for (const auto& text : { "<Vexoran>" + repeat ("<e>&#x</e>", 500) + "</Vexoran>",
                                      "<?p '?>" + repeat ("<e>", 1000) + "'?><Vexoran/>",
                                      "<Vexoran>" + repeat ("<e>&bad</e>;", 500) + "</Vexoran>" })
                accepted += parseGuardedXml (juce::String (text)) != nullptr ? 1 : 0;
        }
        // Written only on the worker thread and read only after the thread has been waited for.
        int accepted = 0;
    } parse;

    ASSERT_TRUE (parse.startThread());
    // ASSERT ends the test if the thread is still running after 10,000 ms, so accepted is never
    // read while the parse may still write it.
    ASSERT_TRUE (parse.waitForThreadToExit (10000));
    EXPECT_EQ (parse.accepted, 0);
}

// Each test gets a fresh processor whose parameters supply the id list, ranges, steps and defaults
// that sanitiseState applies.
class PresetSanitising : public ::testing::Test
{
protected:
    VexoranAudioProcessor processor;

    // Wraps body in a root element, with rootAttributes inserted verbatim after the tag name, then
    // parses and sanitises it. A parse failure is recorded as a test failure and returns an empty
    // ValueTree.
    juce::ValueTree sanitise (const juce::String& body, const juce::String& rootAttributes = {})
    {
        const auto xml = parseGuardedXml (declaration + "<Vexoran" + rootAttributes + ">" + body + "</Vexoran>");
        EXPECT_NE (xml, nullptr) << body;
        return xml != nullptr ? sanitiseState (*xml, processor.getParameters()) : juce::ValueTree();
    }

    // Reads the value property of the first child whose id matches, converted to float.
    static float valueOf (const juce::ValueTree& tree, const char* id)
    {
        return static_cast<float> (tree.getChildWithProperty ("id", id).getProperty ("value"));
    }

    // The value is inserted verbatim, so tests can pass malformed number texts.
    static juce::String param (const char* id, const juce::String& value)
    {
        return "<PARAM id=\"" + juce::String (id) + "\" value=\"" + value + "\"/>";
    }
};

// The rows show the number grammar. Surrounding whitespace, a leading '+', a missing integer or
// fraction part, and an exponent are all accepted. Units, words such as nan or inf, hex, 1e39
// (beyond float range), separators and doubled signs all give the default 0. Valid numbers are
// then clamped to 0..100 and snapped to 0.01, so 12.344 becomes 12.34 and 12.346 becomes 12.35.
TEST_F (PresetSanitising, ValueTextsThatAreNotPlainFiniteNumbersGiveTheDefault)
{
    // compAmount: 0 .. 100 in steps of 0.01, default 0.
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        { " 0.5 ", 0.5f }, { "\t25\n", 25.0f }, { "+7", 7.0f }, { ".5", 0.5f }, { "5.", 5.0f }, { "1e1", 10.0f }, { "2.5E+1", 25.0f },
        { "0.5dB", 0.0f }, { "nan", 0.0f }, { "inf", 0.0f }, { "-inf", 0.0f }, { "0x10", 0.0f }, { "1e39", 0.0f },
        { "", 0.0f }, { ".", 0.0f }, { "e5", 0.0f }, { "1e", 0.0f }, { "1,5", 0.0f }, { "5 5", 0.0f }, { "--5", 0.0f },
        { "150", 100.0f }, { "-3", 0.0f }, { "12.344", 12.34f }, { "12.346", 12.35f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (valueOf (sanitise (param (ParamID::compAmount, c.text)), ParamID::compAmount), c.expected, 1e-4f) << '"' << c.text << '"';
}

// A huge positive exponent overflows to infinity, which is not finite and so gives the default
// 100. A huge negative one underflows to 0. With 300 zeros after the point and exponent 302 the
// result is still 55, so digits and exponent are combined before overflow or underflow is judged.
TEST_F (PresetSanitising, ExponentsOfAnyLengthSaturateLikeADouble)
{
    // magnitude: 0 .. 100, default 100.
    EXPECT_EQ (valueOf (sanitise (param (ParamID::magnitude, "1e4294967297")), ParamID::magnitude), 100.0f); // infinite
    EXPECT_EQ (valueOf (sanitise (param (ParamID::magnitude, "1e-4294967297")), ParamID::magnitude), 0.0f);  // zero
    EXPECT_EQ (valueOf (sanitise (param (ParamID::magnitude, "0." + juce::String::repeatedString ("0", 300) + "55e302")), ParamID::magnitude), 55.0f);
}

TEST_F (PresetSanitising, SnapsToEachParameterKindsSteps)
{
    const auto tree = sanitise (param (ParamID::compRelease, "80.04") + param (ParamID::distMode, "1.4")
                                + param (ParamID::compEnabled, "0.7") + param (ParamID::eqHpfFreq, "5"));
    EXPECT_NEAR (valueOf (tree, ParamID::compRelease), 80.0f, 1e-4f); // 0.1 ms steps
    EXPECT_EQ (valueOf (tree, ParamID::distMode), 1.0f);
    EXPECT_EQ (valueOf (tree, ParamID::compEnabled), 1.0f);
    EXPECT_EQ (valueOf (tree, ParamID::eqHpfFreq), 20.0f);   // below the start gives the start
}

// Only the last PARAM with a given id counts, even when its text is invalid; an invalid last text
// gives the default, not the earlier 10.
TEST_F (PresetSanitising, TheLastMatchingDuplicateDecidesAndUnknownIdsAreDropped)
{
    EXPECT_EQ (valueOf (sanitise (param (ParamID::tapeSat, "10") + param (ParamID::tapeSat, "20")), ParamID::tapeSat), 20.0f);
    EXPECT_EQ (valueOf (sanitise (param (ParamID::tapeSat, "10") + param (ParamID::tapeSat, "bad")), ParamID::tapeSat), 0.0f);
    EXPECT_EQ (valueOf (sanitise (param ("TapeSat", "10")), ParamID::tapeSat), 0.0f); // ids match case-sensitively

    // The output holds exactly one PARAM per entry of parameterSpecs, in that order. A PARAM with
    // no id and an unknown id are dropped, every parameter not given gets its default, and the
    // root attributes pass through unchanged.
    const auto tree = sanitise ("<PARAM value=\"3\"/>" + param ("noSuchParameter", "1") + param (ParamID::stereoWidth, "150"),
                                " vexoranPresetName=\"Glue Bus\" extra=\"kept\"");
    const auto& specs = parameterSpecs();
    ASSERT_EQ (tree.getNumChildren(), static_cast<int> (specs.size()));
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getProperty ("id").toString(), specs[static_cast<size_t> (i)].id);
        if (child.getProperty ("id").toString() != ParamID::stereoWidth)
        {
            EXPECT_EQ (static_cast<float> (child.getProperty ("value")), specs[static_cast<size_t> (i)].defaultValue) << specs[static_cast<size_t> (i)].id;
        }
    }
    EXPECT_EQ (valueOf (tree, ParamID::stereoWidth), 150.0f);
    EXPECT_EQ (tree.getProperty ("extra").toString(), "kept");
    EXPECT_EQ (tree.getProperty ("vexoranPresetName").toString(), "Glue Bus");
}
