/*
 * Loads the release record from a small JSON file and turns it back into the text the version
 * endpoint answers with. loadVersionRecord reads the file through readSmallFile and parses it
 * without exceptions. It requires a non-empty "version" and accepts the other three keys only as
 * strings. Each failure returns a VersionRecordLoad with no record and a message that names the
 * file. toJson writes the keys in a fixed order and leaves out absent optional fields.
 */
#include "VersionRecord.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Vexoran::Backend
{
namespace
{
constexpr std::uintmax_t maxFileBytes = 64 * 1024;

std::optional<std::string> readSmallFile (const std::string& file, std::string& error)
{
    std::error_code code;
    // The size is checked before the file is opened, so an oversized file is refused unread; a
    // missing file reports the system's message.
    const auto size = std::filesystem::file_size (file, code);
    if (code)
    {
        error = "cannot read " + file + ": " + code.message();
        return std::nullopt;
    }
    if (size > maxFileBytes)
    {
        error = file + " is larger than " + std::to_string (maxFileBytes) + " bytes";
        return std::nullopt;
    }

    std::ifstream stream (file, std::ios::binary);
    std::string text ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
    // A file that failed to open leaves failbit set without eofbit, so it is refused here.
    if (! stream.good() && ! stream.eof())
    {
        error = "cannot read " + file;
        return std::nullopt;
    }
    return text;
}

// Returns false when the key is present but not a string.
bool readOptionalText (const nlohmann::json& object, const char* key, std::optional<std::string>& into)
{
    // A missing key leaves `into` untouched and counts as success, so that optional field stays
    // nullopt.
    const auto found = object.find (key);
    if (found == object.end())
        return true;
    if (! found->is_string())
        return false;
    into = found->get<std::string>();
    return true;
}

VersionRecordLoad refuse (std::string error)
{
    return { std::nullopt, std::move (error) };
}
} // namespace

VersionRecordLoad loadVersionRecord (const std::string& file)
{
    std::string error;
    const auto text = readSmallFile (file, error);
    if (! text)
        return refuse (error);

    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    const auto parsed = nlohmann::json::parse (*text, nullptr, false);
    if (parsed.is_discarded() || ! parsed.is_object())
        return refuse (file + " is not a JSON object");

    VersionRecord record;
    std::optional<std::string> version;
    // The version passes the same string check and must then also be present and non-empty: both
    // {} and {"version": ""} are refused.
    if (! readOptionalText (parsed, "version", version) || ! version || version->empty())
        return refuse (file + ": \"version\" must be a non-empty string");
    record.version = *version;

    // Each optional key is paired with the field it fills, so the first non-string value among
    // them, such as "url": 5, refuses the whole file.
    for (const auto& [key, field] : { std::pair { "min_supported_version", &record.minSupportedVersion },
                                      std::pair { "url", &record.url },
                                      std::pair { "notes", &record.notes } })
        if (! readOptionalText (parsed, key, *field))
            return refuse (file + ": \"" + key + "\" must be a string");

    return { record, {} };
}

std::string toJson (const VersionRecord& record)
{
    // ordered_json keeps insertion order, so "version" always comes first.
    auto object = nlohmann::ordered_json::object();
    object["version"] = record.version;

    if (record.minSupportedVersion)
        object["min_supported_version"] = *record.minSupportedVersion;
    if (record.url)
        object["url"] = *record.url;
    if (record.notes)
        object["notes"] = *record.notes;

    return object.dump();
}
} // namespace Vexoran::Backend
