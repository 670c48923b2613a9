#pragma once

#include <optional>
#include <string>

namespace Vexoran::Backend
{
/** The release clients are told about. Only the version is required. */
struct VersionRecord
{
    std::string version;
    std::optional<std::string> minSupportedVersion;
    std::optional<std::string> url;
    std::optional<std::string> notes;
};

/** Either a record or why the file was refused. */
struct VersionRecordLoad
{
    std::optional<VersionRecord> record;
    std::string error;
};

/** Reads a JSON object {"version", "min_supported_version", "url", "notes"}: all strings, the
    version present and not empty, other keys ignored; files over 64 KiB are refused unread. */
VersionRecordLoad loadVersionRecord (const std::string& file);

/** The record as the JSON object the version endpoint answers with. */
std::string toJson (const VersionRecord& record);
} // namespace Vexoran::Backend
