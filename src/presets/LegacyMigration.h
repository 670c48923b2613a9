#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Vexoran
{
namespace LegacyMigration
{
inline constexpr const char* hostPresetExtension = ".aupreset";
inline constexpr const char* markerFolderName = ".vexoran-au-migration";
inline constexpr const char* legacyNamePrefix = " (Legacy ";

inline constexpr size_t maximumEntriesVisited = 10000;
inline constexpr int maximumFolderDepth = 15;
inline constexpr size_t maximumFileBytes = 2097152;
inline constexpr size_t maximumTotalBytes = 33554432;

/** Where host presets accumulate: the user data folder of the library. */
juce::File sourceFolder (const juce::File& applicationDataFolder);

/** Where the host looks for this plug-in's presets; the copies go here. */
juce::File destinationFolder (const juce::File& applicationDataFolder);
} // namespace LegacyMigration

/** Copies every host preset of this plug-in found in the user data folder (a ".aupreset"
    property list with our type, subtype, manufacturer, version 0 and data) into the legacy
    host folder, keeping relative paths. Nothing is ever overwritten or deleted; a marker per
    copied file makes later runs cheap. Silent: every failure skips a file or ends the run.
*/
void migrateLegacyPresets (const juce::File& applicationDataFolder);

/** migrateLegacyPresets for the user's application-data folder, at most once per process.
    The library calls this before it first touches the user data folder.
*/
void migrateLegacyPresetsOnce();
} // namespace Vexoran
