/*
 * Checks a crash-report body by streaming it through nlohmann's SAX parser into ReportReader,
 * without building a JSON tree. The reader tracks the nesting depth and the current top-level key.
 * It keeps only the string fields named in reportTextRules() and the "after_crash" boolean, and
 * drops everything else. Any handler that returns false stops the parse, and fail() keeps only the
 * first reason, so the client is told the earliest problem found. validateReport runs the parse
 * and then asks result() for either the report or that reason.
 */
#include "CrashReport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace Vexoran::Backend
{
namespace
{
// The top-level object counts as depth 1, so a container opened at depth 32 would make 33 and is
// refused.
constexpr std::size_t maxNesting = 32;
constexpr std::string_view afterCrashKey = "after_crash";

const ReportTextRule* findRule (std::string_view name)
{
    for (const auto& rule : reportTextRules())
        if (rule.name == name)
            return &rule;
    return nullptr;
}

// Example: "é" is the bytes 0xC3 0xA9; 0xA9 & 0xC0 is 0x80, so only 0xC3 is counted, giving 1.
std::size_t countCharacters (const std::string& utf8)
{
    // The parser has already refused anything that is not UTF-8, so every byte that is not a
    // continuation byte starts a character.
    return static_cast<std::size_t> (std::count_if (utf8.begin(), utf8.end(), [] (char c)
                                                    { return (static_cast<unsigned char> (c) & 0xc0) != 0x80; }));
}

std::string quoted (std::string_view name)
{
    return "\"" + std::string (name) + "\"";
}

/** Walks the parser's events and keeps the top-level fields it knows. Returning false from any
    event stops the parse; `error` then says why. */
class ReportReader
{
public:
    using json = nlohmann::json;

    bool null() { return scalar ("null"); }
    bool boolean (bool value)
    {
        if (! insideTopObject())
            return scalar ("a boolean");

        if (currentKey == afterCrashKey)
        {
            report.afterCrash = value;
            hasAfterCrash = true;
            return true;
        }
        return scalar ("a boolean");
    }
    bool number_integer (json::number_integer_t) { return scalar ("a number"); }
    bool number_unsigned (json::number_unsigned_t) { return scalar ("a number"); }
    bool number_float (json::number_float_t, const json::string_t&) { return scalar ("a number"); }
    bool binary (json::binary_t&) { return scalar ("binary"); }

    bool string (json::string_t& value)
    {
        if (! insideTopObject())
            return scalar ("a string");

        // A linear search over the eleven rules; keys without a rule fall through to scalar(),
        // which accepts them.
        const auto* rule = findRule (currentKey);
        if (rule == nullptr)
            return scalar ("a string");

        // Example: a user_note of 2000 two-byte characters is 4000 bytes and still passes, while
        // breadcrumbs are measured by size() in bytes.
        const auto length = rule->countsCharacters ? countCharacters (value) : value.size();
        if (length > rule->maxLength)
            return fail (quoted (rule->name) + " is longer than " + std::to_string (rule->maxLength)
                         + (rule->countsCharacters ? " characters" : " bytes"));

        // The rule's enum value is the slot index, so each field lands in the slot that text()
        // reads.
        report.texts[static_cast<std::size_t> (rule->field)] = std::move (value);
        return true;
    }

    bool start_object (std::size_t)
    {
        if (! checkContainerPlace())
            return false;
        ++depth;
        return true;
    }
    bool end_object()
    {
        // The parser only reports balanced containers, so depth cannot go below zero here.
        --depth;
        return true;
    }
    bool start_array (std::size_t)
    {
        // At depth 0 an array would be the whole body, which must be an object.
        if (depth == 0)
            return fail ("the report must be a JSON object");
        if (! checkContainerPlace())
            return false;
        ++depth;
        return true;
    }
    bool end_array()
    {
        --depth;
        return true;
    }

    bool key (json::string_t& name)
    {
        // Keys of nested objects are ignored; currentKey keeps the top-level key the nested value
        // belongs to.
        if (depth != 1)
            return true;

        // The set holds unknown keys too, so a repeated unknown key is refused as well.
        if (! seenKeys.insert (name).second)
            return fail ("duplicate key in the report");

        if (name == afterCrashKey || findRule (name) != nullptr)
            report.keyOrder.push_back (name);

        currentKey = std::move (name);
        return true;
    }

    // The parser's own message is replaced by a fixed one; an empty body, bad UTF-8 and trailing
    // data all end up here.
    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return fail ("the body is not valid JSON");
    }

    ReportValidation result() &&
    {
        ReportValidation validation;
        // A parse error outranks a missing "after_crash", because a parse that stopped early may
        // not have reached that key.
        if (! error.empty())
            validation.error = error;
        else if (! hasAfterCrash)
            validation.error = quoted (afterCrashKey) + " is required";
        else
            validation.report = std::move (report);
        return validation;
    }

private:
    bool insideTopObject() const { return depth == 1; }

    // A value that is not a container: at the top level the body is not an object; inside the
    // object a known field has the wrong type; deeper, or for unknown keys, it is ignored.
    bool scalar (const char* kind)
    {
        if (depth == 0)
            return fail ("the report must be a JSON object");

        if (insideTopObject())
            return checkKnownFieldType (kind);

        return true;
    }

    bool checkContainerPlace()
    {
        if (depth + 1 > maxNesting)
            return fail ("the report is nested too deeply");

        if (insideTopObject())
            return checkKnownFieldType ("a container");

        return true;
    }

    bool checkKnownFieldType (const char* kind)
    {
        if (currentKey == afterCrashKey)
            return fail (quoted (afterCrashKey) + " must be a boolean, not " + kind);

        if (const auto* rule = findRule (currentKey))
            return fail (quoted (rule->name) + " must be a string, not " + kind);

        return true;
    }

    bool fail (std::string reason)
    {
        // Later failures come from handlers running after the first refusal and must not hide its
        // reason.
        if (error.empty())
            error = std::move (reason);
        return false;
    }

    CrashReport report;
    bool hasAfterCrash = false;
    std::size_t depth = 0;
    std::string currentKey;
    std::set<std::string> seenKeys; // all top-level keys, known or not: a set, as a body may hold very many
    std::string error;
};
} // namespace

const std::array<ReportTextRule, numReportTexts>& reportTextRules()
{
    // Built once on first call. The entries follow the enum's order, and each entry's field is the
    // slot it fills.
    static const std::array<ReportTextRule, numReportTexts> rules { {
        { ReportText::appVersion, "app_version", 512, true },
        { ReportText::host, "host", 512, true },
        { ReportText::os, "os", 512, true },
        { ReportText::cpu, "cpu", 512, true },
        { ReportText::fingerprint, "fingerprint", 512, true },
        { ReportText::email, "email", 512, true },
        { ReportText::breadcrumbs, "breadcrumbs", 512 * 1024, false },
        { ReportText::userNote, "user_note", 2000, true },
        { ReportText::clientId, "client_id", 512, true },
        { ReportText::productId, "product_id", 512, true },
        { ReportText::platform, "platform", 512, true },
    } };
    return rules;
}

ReportValidation validateReport (std::string_view body)
{
    ReportReader reader;
    // strict = true makes any content after the JSON value an error; false turns off comment
    // skipping, so comments are invalid JSON.
    nlohmann::json::sax_parse (body.begin(), body.end(), &reader, nlohmann::json::input_format_t::json, true, false);
    // result() takes the reader as an rvalue so that the report can be moved out.
    return std::move (reader).result();
}
} // namespace Vexoran::Backend
