/*
 * Checks the property list reader against both encodings: XML text, and the binary format written
 * by BinaryPropertyList. Each case turns bytes into one PropertyListValue through parse. It then
 * either inspects the tree through kind, find, items, keys and data, or only asks isValid. Refusal
 * cases cover malformed structure, out-of-range numbers, depth and value-count limits, and shared
 * binary objects that describe far more than the file holds; several are timed or run in a bounded
 * child so refusing stays cheap. Sharing checks compare storage addresses, so a shared binary
 * object must come back as one copy.
 */
#include "platform/BoundedChild.h"
#include "platform/PropertyListWriter.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>

using Vexoran::Platform::parsePropertyList;
using Vexoran::Platform::PropertyListValue;
using Vexoran::Testing::BinaryPropertyList;
using Kind = PropertyListValue::Kind;

namespace
{
// Passes the string's bytes with their exact length, so zero bytes inside binary cases reach the
// reader.
PropertyListValue parse (const std::string& bytes)
{
    return parsePropertyList (bytes.data(), bytes.size());
}

// Copies the block into a std::string so its bytes, zeros included, can be compared with
// EXPECT_EQ.
std::string bytesOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Wraps a body in the XML declaration, the document type line and the plist root, so cases write
// only the value inside.
std::string xmlPlist (const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           + body + "\n</plist>\n";
}

// Repeats open depth times, then inner, then close depth times: nested ("<array>", "</array>", 2,
// "") gives <array><array></array></array>. An empty close turns this into plain repetition of
// open.
std::string nested (const std::string& open, const std::string& close, int depth, const std::string& inner)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}
} // namespace

TEST (PropertyListXml, ReadsEveryValueKind)
{
    // One document mixes a comment, whitespace around numbers, entity and character references,
    // CDATA, an empty string element and an empty dictionary, so every kind is read in one pass.
    const auto value = parse (xmlPlist (R"(<!-- written by hand -->
<dict>
    <key>text</key>
    <string>a &lt;b&gt; &amp; &#x263A; &#65;<![CDATA[ <raw> ]]></string>
    <key>negative</key> <integer> -42 </integer>
    <key>huge</key> <integer>18446744073709551615</integer>
    <key>real</key> <real>-2.5e3</real>
    <key>yes</key> <true/>
    <key>no</key> <false></false>
    <key>when</key> <date>2001-01-02T00:00:01Z</date>
    <key>bytes</key>
    <data>
        AAEC
        /w==
    </data>
    <key>list</key>
    <array><string/><dict/></array>
</dict>)"));

    ASSERT_EQ (value.kind, Kind::dictionary);
    // Keys come back in document order, not sorted.
    EXPECT_EQ (value.keys().joinIntoString (","), "text,negative,huge,real,yes,no,when,bytes,list");
    // &#x263A; becomes U+263A and &#65; becomes A, while the CDATA section is kept verbatim,
    // spaces included.
    EXPECT_EQ (value.find ("text")->string, juce::String::fromUTF8 ("a <b> & \xe2\x98\xba A <raw> "));
    EXPECT_TRUE (value.find ("negative")->isNumberEqualTo (-42));
    // 2^64 − 1 does not fit int64, so it is flagged unsigned; the next line checks it is not
    // mistaken for −1, which has the same 64-bit pattern.
    EXPECT_TRUE (value.find ("huge")->isUnsigned64);
    EXPECT_FALSE (value.find ("huge")->isNumberEqualTo (-1));
    // -2.5e3 is −2500; isNumberEqualTo accepts it, yet the kind stays real.
    EXPECT_TRUE (value.find ("real")->isNumberEqualTo (-2500));
    EXPECT_EQ (value.find ("real")->kind, Kind::real);
    EXPECT_TRUE (value.find ("yes")->boolean);
    EXPECT_EQ (value.find ("no")->kind, Kind::boolean);
    EXPECT_FALSE (value.find ("no")->boolean);
    EXPECT_EQ (value.find ("when")->kind, Kind::date);
    // 86401 is 24 × 3600 + 1: dates are held as seconds, and this one is a day and a second past
    // the reader's zero point.
    EXPECT_DOUBLE_EQ (value.find ("when")->real, 86401.0);
    // The whitespace and line break inside <data> are skipped, and both base64 lines join into
    // four bytes.
    EXPECT_EQ (bytesOf (value.find ("bytes")->data()), std::string ("\x00\x01\x02\xff", 4));
    ASSERT_EQ (value.find ("list")->items().size(), 2u);
    EXPECT_EQ (value.find ("list")->items()[0].kind, Kind::string);
    EXPECT_EQ (value.find ("list")->items()[1].kind, Kind::dictionary);
    // An absent key gives a null pointer rather than an invalid value.
    EXPECT_EQ (value.find ("missing"), nullptr);
}

TEST (PropertyListXml, ReadsRealsWithExponentsPastEveryDouble)
{
    // Exponents far beyond any double overflow to signed infinity or underflow to zero instead of
    // being refused, however many digits they have. Leading zeros in an exponent, as in the second
    // case, still give e300.
    const std::pair<const char*, double> cases[] = {
        { "1e3000000014462268301510", std::numeric_limits<double>::infinity() },
        { "-0.5e00000000000000000000000000000300", -0.5e300 },
        { "-000000000000000484360870.5e3000000014462268301510", -std::numeric_limits<double>::infinity() },
        { "7e-99999999999999999999", 0.0 },
        { "1234567890123456789012345678901234567890e-9999999999", 0.0 },
    };

    for (const auto& [text, expected] : cases)
    {
        const auto value = parse (xmlPlist (std::string ("<real>") + text + "</real>"));
        ASSERT_EQ (value.kind, Kind::real) << text;
        // Exact comparison, since infinity and zero must come out exactly.
        EXPECT_EQ (value.real, expected) << text;
    }
}

TEST (PropertyListXml, RefusesMalformedOrHostileDocuments)
{
    // Each named document must come back invalid. The internal-subset case defines an entity that
    // refers to itself twice and is refused as a whole. The last case holds
    // maximumPropertyListValues true values plus the array itself, one value over the limit.
    const std::pair<const char*, std::string> cases[] = {
        { "no plist root", "<dict/>" },
        { "empty plist", "<plist/>" },
        { "unclosed dict", "<plist><dict><key>a</key><true/></plist>" },
        { "mismatched end tag", xmlPlist ("<array></dict>") },
        { "text between dictionary entries", xmlPlist ("<dict>stray<key>a</key><true/></dict>") },
        { "key without a value", xmlPlist ("<dict><key>a</key></dict>") },
        { "value without a key", xmlPlist ("<dict><true/></dict>") },
        { "repeated key", xmlPlist ("<dict><key>type</key><integer>1</integer><key>type</key><integer>2</integer></dict>") },
        { "element inside a string", xmlPlist ("<string>a<b/>c</string>") },
        { "unknown element", xmlPlist ("<float>1</float>") },
        { "two top values", xmlPlist ("<true/><false/>") },
        { "junk after the document", xmlPlist ("<true/>") + "<x/>" },
        { "internal document type subset", "<!DOCTYPE plist [<!ENTITY a \"&a;&a;\">]><plist><string>&a;</string></plist>" },
        { "unknown entity", xmlPlist ("<string>&nbsp;</string>") },
        { "character reference to nothing", xmlPlist ("<string>&#0;</string>") },
        { "character reference to a surrogate", xmlPlist ("<string>&#xD800;</string>") },
        { "integer with junk", xmlPlist ("<integer>12x</integer>") },
        { "integer past 64 bits", xmlPlist ("<integer>18446744073709551616</integer>") },
        { "integer below int64", xmlPlist ("<integer>-9223372036854775809</integer>") },
        { "real with junk", xmlPlist ("<real>1.5.2</real>") },
        { "empty real", xmlPlist ("<real> </real>") },
        { "date in another form", xmlPlist ("<date>2001-01-02 00:00:01</date>") },
        { "data that is not base64", xmlPlist ("<data>AA*=</data>") },
        { "data with a broken length", xmlPlist ("<data>AAE</data>") },
        { "invalid UTF-8", xmlPlist ("<string>\xc3\x28</string>") },
        { "unterminated comment", xmlPlist ("<!-- <true/>") },
        { "nested deeper than the limit", xmlPlist (nested ("<array>", "</array>", Vexoran::Platform::maximumPropertyListDepth + 2, "")) },
        { "more values than the limit", xmlPlist ("<array>" + nested ("<true/>", "", static_cast<int> (Vexoran::Platform::maximumPropertyListValues), "") + "</array>") },
    };

    for (const auto& [name, text] : cases)
        EXPECT_FALSE (parse (text).isValid()) << name;

    // Exactly maximumPropertyListDepth nested arrays is accepted; with the limit + 2 case above,
    // this brackets where the depth limit lies.
    EXPECT_TRUE (parse (xmlPlist (nested ("<array>", "</array>", Vexoran::Platform::maximumPropertyListDepth, ""))).isValid());
}

TEST (PropertyListBinary, ReadsEveryValueKind)
{
    BinaryPropertyList plist;
    // 300 bytes push the data count past one byte, so it is written as a two-byte count integer
    // after the marker.
    const std::string longData (300, '\x7f');
    // Covers each width the reader must decode: 1, 2, 4 and 8-byte integers, a 128-bit unsigned,
    // 64 and 32-bit reals, an ASCII string longer than 15 characters whose count follows as an
    // integer, UTF-16 with a surrogate pair, and a uid written raw.
    const auto top = plist.dictionaryOf ({
        { "one byte", plist.integer (200) },
        { "two bytes", plist.integer (0xfffe) },
        { "four bytes", plist.integer (0x61756678) },
        { "negative", plist.integer (-5) },
        { "unsigned", plist.unsigned128 (0, 0xffffffffffffffffULL) },
        { "real", plist.real (0.25) },
        { "real32", plist.real32 (-1.5f) },
        { "yes", plist.boolean (true) },
        { "ascii", plist.ascii ("a long ascii string, past fifteen") },
        { "utf16", plist.utf16 (u"\u00e9\U0001F941") },
        { "data", plist.data (longData) },
        { "uid", plist.raw (BinaryPropertyList::marker (0x80, 1) + BinaryPropertyList::bigEndian (513, 2)) },
        { "list", plist.array ({ plist.boolean (false), plist.array ({}) }) },
    });

    const auto value = parse (plist.build (top));

    ASSERT_EQ (value.kind, Kind::dictionary);
    EXPECT_TRUE (value.find ("one byte")->isNumberEqualTo (200));
    EXPECT_TRUE (value.find ("two bytes")->isNumberEqualTo (0xfffe));
    EXPECT_TRUE (value.find ("four bytes")->isNumberEqualTo (1635083896));
    EXPECT_TRUE (value.find ("negative")->isNumberEqualTo (-5));
    // A high half of zero lets the 128-bit integer be read as unsigned 64-bit, and its all-ones
    // value must not compare equal to −1.
    EXPECT_TRUE (value.find ("unsigned")->isUnsigned64);
    EXPECT_FALSE (value.find ("unsigned")->isNumberEqualTo (-1));
    EXPECT_DOUBLE_EQ (value.find ("real")->real, 0.25);
    // The 32-bit real widens to double without loss, since −1.5 is exact in both.
    EXPECT_DOUBLE_EQ (value.find ("real32")->real, -1.5);
    EXPECT_TRUE (value.find ("yes")->boolean);
    EXPECT_EQ (value.find ("ascii")->string, "a long ascii string, past fifteen");
    // U+1F941 is stored as a surrogate pair and must be joined into one code point, four UTF-8
    // bytes.
    EXPECT_EQ (value.find ("utf16")->string, juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\xa5\x81"));
    EXPECT_EQ (bytesOf (value.find ("data")->data()), longData);
    EXPECT_EQ (value.find ("uid")->kind, Kind::uid);
    // The uid's two bytes 0x02 0x01, read big-endian, give 2 × 256 + 1 = 513.
    EXPECT_EQ (value.find ("uid")->integer, 513);
    ASSERT_EQ (value.find ("list")->items().size(), 2u);
    EXPECT_EQ (value.find ("list")->items()[1].kind, Kind::array);
}

TEST (PropertyListBinary, RefusesMalformedOrHostileFiles)
{
    using P = BinaryPropertyList;

    // A minimal valid file: an array holding the integer 1, two objects in 46 bytes (8 header, 2
    // integer, 2 array, 2 offset table, 32 trailer).
    const auto valid = [] {
        P p;
        return p.build (p.array ({ p.integer (1) }));
    }();

    // Overwrites the byte fromEnd places before the end. In the 32-byte trailer, 26 from the end
    // is the offset width, 25 the reference width, 17 the low byte of the object count, 9 the low
    // byte of the top index and 1 the low byte of the offset-table position.
    const auto withTrailerByte = [&] (size_t fromEnd, char value) {
        auto bytes = valid;
        bytes[bytes.size() - fromEnd] = value;
        return bytes;
    };

    // Builds a file whose only object, index 0 and so the top, is the given raw bytes.
    const auto single = [] (const std::string& object) {
        P p;
        return p.build (p.raw (object));
    };

    // Worked values: the top index becomes 5 with two objects, and the table position becomes 100
    // in a 46-byte file. Marker 0x10 with low nibble 5 asks for a 2^5 = 32-byte integer. The lying
    // data count is 15 followed by an 8-byte integer of all ones. The self-containing array refers
    // to index 0, itself, and the next case refers to index 7 when only one object exists.
    std::vector<std::pair<std::string, std::string>> cases = {
        { "another version", "bplist01" + valid.substr (8) },
        { "truncated trailer", valid.substr (0, valid.size() - 1) },
        { "offset size 0", withTrailerByte (26, 0) },
        { "reference size 9", withTrailerByte (25, 9) },
        { "top object out of range", withTrailerByte (9, 5) },
        { "no objects", withTrailerByte (17, 0) },
        { "offset table past the trailer", withTrailerByte (1, 100) },
        { "null marker", single (std::string (1, '\0')) },
        { "set", single (P::marker (0xc0, 0)) },
        { "integer of 32 bytes", single (P::marker (0x10, 5) + std::string (32, '\0')) },
        { "128-bit integer with a bad upper half", single (P::marker (0x10, 4) + P::bigEndian (1, 8) + P::bigEndian (1, 8)) },
        { "string running into the offset table", single (P::marker (0x50, 14) + "abc") },
        { "data with a count that lies", single (P::marker (0x40, 15) + P::marker (0x10, 3) + P::bigEndian (~0ULL, 8)) },
        { "non-ASCII byte in an ASCII string", single (P::marker (0x50, 1) + "\xe9") },
        { "unpaired surrogate", single (P::marker (0x60, 1) + P::bigEndian (0xd800, 2)) },
        { "array that contains itself", single (P::marker (0xa0, 1) + P::bigEndian (0, 1)) },
        { "reference past the last object", single (P::marker (0xa0, 1) + P::bigEndian (7, 1)) },
    };

    {
        P p;
        // Integer objects serve as keys here, so dictionary is called directly, since dictionaryOf
        // makes only ASCII keys.
        cases.emplace_back ("number as a dictionary key", p.build (p.dictionary (std::vector<std::pair<int, int>> { { p.integer (1), p.integer (2) } })));
    }
    {
        P p;
        // dictionaryOf adds a separate ASCII object for each key, so the two "type" keys are
        // distinct objects and the repetition shows only in their contents.
        cases.emplace_back ("repeated key", p.build (p.dictionaryOf ({ { "type", p.integer (1) }, { "type", p.integer (2) } })));
    }
    {
        P p;
        // One empty array wrapped maximumPropertyListDepth + 1 times gives limit + 2 levels.
        auto inner = p.array ({});
        for (int i = 0; i <= Vexoran::Platform::maximumPropertyListDepth; ++i)
            inner = p.array ({ inner });
        cases.emplace_back ("nested deeper than the limit", p.build (inner));
    }
    {
        // Read first where it fits, then reached again further down, where it does not.
        P p;
        // deep is 201 levels. Directly under the top array its innermost level is 202, but inside
        // chain, 100 wrappers further down, the same object reaches 302, so a depth check cannot
        // be settled at its first visit.
        auto deep = p.array ({});
        for (int i = 0; i < 200; ++i)
            deep = p.array ({ deep });
        auto chain = deep;
        for (int i = 0; i < 100; ++i)
            chain = p.array ({ chain });
        cases.emplace_back ("shared object nested deeper than the limit where it appears again", p.build (p.array ({ deep, chain })));
    }
    {
        // Shared, so built once, yet counted wherever it appears: 101 x 1001 values.
        P p;
        // One boolean object is referred to 1000 times and thousand itself 101 times, so only
        // three objects are written.
        const auto thousand = p.array (std::vector<int> (1000, p.boolean (true)));
        cases.emplace_back ("shared object whose references pass the value limit", p.build (p.array (std::vector<int> (101, thousand))));
    }
    {
        // Each level holds the one below twice: 2^60 values from a file of a few hundred bytes.
        P p;
        // Sixty wrappings of the previous array keep the file at 61 objects.
        auto shared = p.array ({});
        for (int i = 0; i < 60; ++i)
            shared = p.array ({ shared, shared });
        cases.emplace_back ("shared objects expanding past the value limit", p.build (shared));
    }

    for (const auto& [name, bytes] : cases)
    {
        // Each refusal must also finish within two seconds, so a shared structure has to be
        // refused without walking its expansion.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE (parse (bytes).isValid()) << name;
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2)) << name;
    }

    // The untouched file still reads, so each refusal comes from its edit and not from the
    // builder.
    EXPECT_TRUE (parse (valid).isValid());
}

// Every truncation and many single-byte corruptions of a real file: refused or read, never a crash.
TEST (PropertyListBinary, SurvivesTruncationAndCorruption)
{
    // A host preset dictionary with 40 bytes of data is the file that is cut and corrupted.
    const auto valid = Vexoran::Testing::binaryHostPreset (1635083896, 1450734190, 1450734177, 0, std::string (40, 'd'));
    ASSERT_EQ (parse (valid).kind, Kind::dictionary);

    // Every strict prefix, from zero bytes up to one byte short, must be refused.
    for (size_t length = 0; length < valid.size(); ++length)
        EXPECT_FALSE (parse (valid.substr (0, length)).isValid()) << length;

    // Starting at 8 keeps the header, so each corruption reaches the objects, offset table or
    // trailer. Results are ignored because reading and refusing are both allowed; only completing
    // matters.
    for (size_t i = 8; i < valid.size(); ++i)
    {
        for (const unsigned char replacement : { 0x00, 0x0f, 0x7f, 0xaf, 0xdf, 0xff })
        {
            auto corrupt = valid;
            corrupt[i] = static_cast<char> (replacement);
            parse (corrupt);
        }
    }
}

TEST (PropertyListXml, RefusesEveryTruncation)
{
    // CDATA placed straight in an array rather than in a string must be refused before the
    // truncation loop uses the valid form.
    const auto text = xmlPlist ("<dict><key>a &amp; b</key><array><data>AAEC</data><real>1e3</real><![CDATA[x]]></array></dict>");
    ASSERT_FALSE (parse (text).isValid()); // CDATA outside a string
    const auto valid = xmlPlist ("<dict><key>a &amp; b</key><array><data>AAEC</data><real>1e3</real><string><![CDATA[x]]></string></array></dict>");
    ASSERT_TRUE (parse (valid).isValid());

    // Everything before the final end tag is complete is refused.
    for (size_t length = 0; length < valid.rfind ('>'); ++length)
        EXPECT_FALSE (parse (valid.substr (0, length)).isValid()) << length;
}

TEST (PropertyListBinary, SharedObjectsAreBuiltOnceAndReadAlike)
{
    // Each shared object is added once and referred to from several places: the 3000-byte data
    // from first, second and both uses of inner, the UTF-16 text from inner and label.
    BinaryPropertyList plist;
    const auto bytes = plist.data (std::string (3000, '\x5a'));
    const auto text = plist.utf16 (u"shared text \u00e9, past fifteen units");
    const auto inner = plist.dictionaryOf ({ { "bytes", bytes }, { "text", text } });
    const auto top = plist.dictionaryOf ({
        { "first", bytes },
        { "second", bytes },
        { "pair", plist.array ({ inner, inner }) },
        { "label", text },
    });

    const auto value = parse (plist.build (top));

    ASSERT_EQ (value.kind, Kind::dictionary);
    const auto& first = value.find ("first")->data();
    EXPECT_EQ (bytesOf (first), std::string (3000, '\x5a'));
    EXPECT_EQ (value.find ("second")->data(), first);
    // Equal data pointers show that both references share one buffer rather than holding two equal
    // copies.
    EXPECT_EQ (value.find ("second")->data().getData(), first.getData()) << "one copy of the bytes";

    const auto& pair = value.find ("pair")->items();
    ASSERT_EQ (pair.size(), 2u);
    for (const auto& element : pair)
    {
        ASSERT_EQ (element.kind, Kind::dictionary);
        EXPECT_EQ (element.keys(), juce::StringArray ({ "bytes", "text" }));
        EXPECT_EQ (element.find ("bytes")->data().getData(), first.getData());
        EXPECT_EQ (element.find ("text")->string, value.find ("label")->string);
    }
    // Both elements refer to the same inner dictionary object, so even their item vectors are one
    // and the same.
    EXPECT_EQ (&pair[0].items(), &pair[1].items());
    EXPECT_EQ (value.find ("label")->string, juce::String (juce::CharPointer_UTF8 ("shared text \xc3\xa9, past fifteen units")));
}

TEST (PropertyListBinary, BuildsNoMoreThanAFewTimesTheFile)
{
    using P = BinaryPropertyList;

    // Under the value limit, and the shared bytes are built once: what refuses it is 90,000 slots
    // from a file of 90 KB.
    {
        P p;
        const auto shared = p.data (std::string (16, 'x'));
        EXPECT_FALSE (parse (p.build (p.array (std::vector<int> (90000, shared)))).isValid());
    }

    // What presets hold is read whole: a large data value, a few hundred small values.
    const auto large = std::string (1500000, '\x11');
    // 1.5 MB of data in the preset layout shows that the limits do not refuse a single large
    // value.
    const auto preset = parse (Vexoran::Testing::binaryHostPreset (1635083896, 1450734190, 1450734177, 0, large));
    ASSERT_EQ (preset.kind, Kind::dictionary);
    EXPECT_EQ (bytesOf (preset.find ("data")->data()), large);

    P p;
    std::vector<int> numbers;
    // 501 objects exceed 255, so the builder writes two-byte references. The values run from 0 to
    // 499,000, needing 1, 2 and 4-byte integers.
    for (int i = 0; i < 500; ++i)
        numbers.push_back (p.integer (i * 1000));
    const auto list = parse (p.build (p.array (numbers)));
    ASSERT_EQ (list.items().size(), 500u);
    EXPECT_TRUE (list.items()[499].isNumberEqualTo (499000));
}

TEST (PropertyListXml, ReadsALargeDataValue)
{
    const auto decoded = std::string (1500000, '\x11');
    // 1.5 MB of bytes becomes about 2 MB of base64 text inside <data>.
    const auto value = parse (xmlPlist ("<dict><key>data</key><data>"
                                        + juce::Base64::toBase64 (decoded.data(), decoded.size()).toStdString()
                                        + "</data></dict>"));
    ASSERT_EQ (value.kind, Kind::dictionary);
    EXPECT_EQ (bytesOf (value.find ("data")->data()), decoded);
}

// A file at the migration's 2 MiB size limit with one object referred to 99,000 times describes
// about 190 GB when every reference gets its own copy. Read in a child under an address-space
// limit, it must either be refused or be held once.
TEST (PropertyListBinary, HostileSharingStaysWithinMemory)
{
    constexpr size_t fileLimit = 2097152;
    constexpr int references = 99000;

    // Builds a file whose array refers 99,000 times to one object, as data or as an ASCII string,
    // with the payload filling the rest.
    const auto hostileFile = [&] (bool asData) {
        const auto build = [&] (size_t payload) {
            BinaryPropertyList p;
            const auto shared = asData ? p.data (std::string (payload, 'x')) : p.ascii (std::string (payload, 'x'));
            return p.build (p.array (std::vector<int> (references, shared)));
        };
        // A payload this large already has the count and offset widths of the final one.
        const auto overhead = build (size_t (1) << 17).size() - (size_t (1) << 17);
        // Overhead is everything except the payload, measured with 2^17 = 131,072 payload bytes.
        // Taking it from fileLimit makes the final file exactly fileLimit bytes, which the
        // assertion below checks.
        return build (fileLimit - overhead);
    };

    for (const bool asData : { true, false })
    {
        const auto file = hostileFile (asData);
        ASSERT_EQ (file.size(), fileLimit);

        // The parse runs in a child given 60 seconds and 512 MiB (512 << 20) of address space. The
        // lambda returns an empty string when the file is refused or when all 99,000 items share
        // the first item's storage, and a message otherwise.
        const auto child = Vexoran::Testing::runBoundedChild (
            [&]() -> std::string {
                const auto value = parse (file);
                if (! value.isValid())
                    return {};

                const auto& items = value.items();
                const auto sameAsFirst = [&] (const PropertyListValue& v) {
                    // Storage is compared by address: the buffer for data, the character pointer
                    // for strings.
                    return asData ? v.data().getData() == items[0].data().getData()
                                  : v.string.getCharPointer() == items[0].string.getCharPointer();
                };
                if (items.size() != references || ! std::all_of (items.begin(), items.end(), sameAsFirst))
                    return "read, but not as one shared object";
                return {};
            },
            std::chrono::seconds (60),
            512ull << 20);

        EXPECT_TRUE (child.succeeded()) << (asData ? "data: " : "string: ") << child.describe();
        // Peak growth must stay under 64 MiB (64 << 20), about 32 times the file, so one held
        // payload passes and a copy per reference does not.
        EXPECT_LT (child.peakGrowthBytes, 64ull << 20) << (asData ? "data" : "string");
    }
}
