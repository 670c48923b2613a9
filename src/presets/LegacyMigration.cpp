#include "presets/LegacyMigration.h"

#include "platform/PropertyList.h"
#include "platform/SafeFiles.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Vexoran
{
namespace LegacyMigration
{
juce::File sourceFolder (const juce::File& applicationDataFolder)
{
    return applicationDataFolder.getChildFile ("Audio").getChildFile ("Presets").getChildFile ("Vexoran Audio").getChildFile ("Vexoran");
}

juce::File destinationFolder (const juce::File& applicationDataFolder)
{
    return applicationDataFolder.getChildFile ("Audio").getChildFile ("Presets").getChildFile ("Orvane").getChildFile ("Vexoran");
}
} // namespace LegacyMigration

namespace
{
using namespace Platform;
using namespace LegacyMigration;

// A marker holds a relative path and a digest; anything far larger is not one of ours.
constexpr size_t maximumMarkerBytes = 65536;

constexpr std::int64_t fourCharCode (const char (&code)[5])
{
    return (static_cast<std::int64_t> (static_cast<unsigned char> (code[0])) << 24)
           | (static_cast<std::int64_t> (static_cast<unsigned char> (code[1])) << 16)
           | (static_cast<std::int64_t> (static_cast<unsigned char> (code[2])) << 8)
           | static_cast<std::int64_t> (static_cast<unsigned char> (code[3]));
}

bool isHostPresetOfThisPlugin (const juce::MemoryBlock& bytes)
{
    const auto plist = parsePropertyList (bytes.getData(), bytes.getSize());
    if (plist.kind != PropertyListValue::Kind::dictionary)
        return false;

    const auto numberIs = [&] (const char* key, std::int64_t expected) {
        const auto* value = plist.find (key);
        return value != nullptr && value->isNumberEqualTo (expected);
    };

    const auto* data = plist.find ("data");
    return numberIs ("type", fourCharCode ("aufx")) && numberIs ("subtype", fourCharCode ("Vxrn"))
           && numberIs ("manufacturer", fourCharCode ("Vxra")) && numberIs ("version", 0)
           && data != nullptr && data->kind == PropertyListValue::Kind::data;
}

bool hasExtension (const std::string& name)
{
    const auto length = std::strlen (hostPresetExtension);
    return name.size() > length && name.compare (name.size() - length, length, hostPresetExtension) == 0;
}

bool holdsBytes (const FolderHandle& folder, const std::string& name, const void* bytes, size_t numBytes)
{
    juce::MemoryBlock existing;
    return readSmallFile (folder, name, std::max (numBytes, size_t (1)), existing)
           && existing.getSize() == numBytes && std::memcmp (existing.getData(), bytes, numBytes) == 0;
}

class Migration
{
public:
    explicit Migration (const juce::File& applicationDataFolder)
        : source (LegacyMigration::sourceFolder (applicationDataFolder)),
          destination (LegacyMigration::destinationFolder (applicationDataFolder))
    {
    }

    void run()
    {
        const auto folder = openFolder (source, FolderCreation::openOnly);
        if (! folder.isOpen())
            return;

        std::vector<std::string> relativeFolder;
        walk (folder, relativeFolder, 0);
    }

private:
    // Depth first, names in byte order, so that where the limits cut a run is repeatable.
    void walk (const FolderHandle& folder, std::vector<std::string>& relativeFolder, int depth)
    {
        std::vector<std::string> names;
        if (! listFolder (folder, maximumEntriesVisited - visited + 1, names))
        {
            stopped = true;
            return;
        }

        std::sort (names.begin(), names.end());

        for (const auto& name : names)
        {
            if (stopped)
                return;

            if (visited == maximumEntriesVisited)
            {
                stopped = true;
                return;
            }

            ++visited;
            const auto type = getEntryType (folder, name);

            if (type == EntryType::folder && depth < maximumFolderDepth)
            {
                const auto child = openFolder (folder, { name }, FolderCreation::openOnly);
                if (! child.isOpen())
                    continue;

                relativeFolder.push_back (name);
                walk (child, relativeFolder, depth + 1);
                relativeFolder.pop_back();
            }
            else if (type == EntryType::regularFile && hasExtension (name))
            {
                migrateFile (folder, relativeFolder, name);
            }
        }
    }

    void migrateFile (const FolderHandle& folder, const std::vector<std::string>& relativeFolder, const std::string& name)
    {
        juce::MemoryBlock bytes;
        if (! readSmallFile (folder, name, maximumFileBytes, bytes))
            return;

        totalBytes += bytes.getSize();
        if (totalBytes > maximumTotalBytes)
        {
            stopped = true;
            return;
        }

        if (! isHostPresetOfThisPlugin (bytes))
            return;

        std::string relativePath;
        for (const auto& part : relativeFolder)
            relativePath += part + "/";
        relativePath += name;

        const auto digest = sha256Hex (bytes.getData(), bytes.getSize());
        const auto key = relativePath + "\n" + digest;
        const auto markerName = sha256Hex (key.data(), key.size()) + ".done";

        const auto markers = openFolder (destination.getChildFile (markerFolderName), FolderCreation::createMissing);
        if (! markers.isOpen())
            return;

        juce::MemoryBlock marker;
        if (readSmallFile (markers, markerName, maximumMarkerBytes, marker) && marker.getSize() == key.size()
            && std::memcmp (marker.getData(), key.data(), key.size()) == 0)
            return;

        const auto target = openFolder (openFolder (destination, FolderCreation::createMissing), relativeFolder, FolderCreation::createMissing);
        if (! target.isOpen())
            return;

        const auto writeMarker = [&] { writeNewFile (markers, markerName, key.data(), key.size()); };
        const auto* data = bytes.getData();
        const auto size = bytes.getSize();

        // Publication is exclusive, so each name is settled by one of three outcomes: it already
        // holds these bytes, we publish them, or another process published them first. Checking
        // again after a failed publish closes the window in which a racing process wrote the file.
        const auto settle = [&] (const std::string& candidate) {
            return holdsBytes (target, candidate, data, size) || writeNewFile (target, candidate, data, size)
                   || holdsBytes (target, candidate, data, size);
        };

        // The stem with a digest prefix: the same source bytes always land on the same name.
        const auto stem = name.substr (0, name.size() - std::strlen (hostPresetExtension));
        const auto legacyName = stem + legacyNamePrefix + digest.substr (0, 16) + ")" + hostPresetExtension;

        if (settle (name) || settle (legacyName))
            writeMarker();
    }

    const juce::File source, destination;
    size_t visited = 0;
    size_t totalBytes = 0;
    bool stopped = false;
};
} // namespace

void migrateLegacyPresets (const juce::File& applicationDataFolder)
{
    // Runs inside a host's plug-in construction: even running out of memory must not escape.
    try
    {
        // The folder the system names may itself be reached through links (a home under
        // /var/home, a ~/.config kept with other dot files); only what lies below it is
        // walked without following links.
        Migration (Platform::resolvedFolder (applicationDataFolder)).run();
    }
    catch (...)
    {
    }
}

void migrateLegacyPresetsOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { migrateLegacyPresets (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)); });
}
} // namespace Vexoran
