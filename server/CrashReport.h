#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vexoran::Backend
{
/** The text fields a crash report may carry, in the order the table's columns have them. */
enum class ReportText
{
    appVersion,
    host,
    os,
    cpu,
    fingerprint,
    email,
    breadcrumbs,
    userNote,
    clientId,
    productId,
    platform
};

constexpr std::size_t numReportTexts = 11;

/** How a text field is named on the wire (and in the table) and how long it may be. */
struct ReportTextRule
{
    ReportText field;
    std::string_view name;
    std::size_t maxLength;
    bool countsCharacters; // false: maxLength counts UTF-8 bytes
};

/** Every text field with its limit. The log is measured in bytes, as it is capped by size on the
    client too; the note in characters, as the user typed it. */
const std::array<ReportTextRule, numReportTexts>& reportTextRules();

/** One accepted crash report: only the known fields, in their JSON types. */
struct CrashReport
{
    std::array<std::optional<std::string>, numReportTexts> texts;
    bool afterCrash = false;
    std::vector<std::string> keyOrder; // the known keys in the order the client sent them

    const std::optional<std::string>& text (ReportText field) const { return texts[static_cast<std::size_t> (field)]; }
};

/** Either a report or the reason it was refused, worded for the client. */
struct ReportValidation
{
    std::optional<CrashReport> report;
    std::string error;
};

/** Checks a request body as a crash report: strict JSON (RFC 8259, UTF-8, no duplicate keys,
    nesting at most 32 deep), an object whose known fields have their types and lengths and
    whose "after_crash" is present. Unknown keys are allowed and dropped. */
ReportValidation validateReport (std::string_view body);
} // namespace Vexoran::Backend
