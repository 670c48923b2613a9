#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The limits and fixed texts of the preset subsystem, kept in one place.
namespace Vexoran::Presets
{
inline constexpr size_t maxDocumentBytes = 262144;   // a preset document as UTF-8, and a .preset file on disk
inline constexpr int maxMarkupOpenings = 1024;
inline constexpr int maxElementDepth = 8;
inline constexpr int maxPresetNameBytes = 200;
inline constexpr int readChunkBytes = 8192;

inline constexpr size_t stateHeaderBytes = 8;        // magic and length
inline constexpr size_t minStateBlockBytes = 9;
inline constexpr size_t maxStateBlockBytes = maxDocumentBytes + minStateBlockBytes;

inline constexpr const char* rootTag = "Vexoran";
inline constexpr const char* paramTag = "PARAM";
inline constexpr const char* idAttribute = "id";
inline constexpr const char* valueAttribute = "value";
inline constexpr const char* presetNameAttribute = "vexoranPresetName";
inline constexpr const char* presetDirtyAttribute = "vexoranPresetDirty";
// The A/B compare in the state block: root attributes, since a reader accepts only PARAM
// children but carries any root attribute along unread. The live letter ("A" or "B"), and the
// setting put aside: its preset name and changed mark, and its values as "id=value" pairs
// separated by spaces.
inline constexpr const char* abActiveAttribute = "vexoranAbActive";
inline constexpr const char* abPresetAttribute = "vexoranAbPreset";
inline constexpr const char* abPresetDirtyAttribute = "vexoranAbPresetDirty";
inline constexpr const char* abValuesAttribute = "vexoranAbValues";

inline constexpr const char* presetExtension = ".preset";
inline constexpr const char* presetWildcard = "*.preset";
inline constexpr const char* packsFolderName = "Packs";
inline constexpr const char* favouritesFileName = "favorites.txt";
inline constexpr const char* startupFileName = "startup.txt";
inline constexpr size_t maxListFileBytes = 262144; // "favorites.txt": a name per line; larger is ignored whole
inline constexpr size_t maxNameFileBytes = 4096;   // "startup.txt": one name
inline constexpr const char* userPresetsGroup = "User Presets";
inline constexpr const char* initPresetName = "Init";
inline constexpr const char* copySuffix = " Copy";

// Pack import and export.
inline constexpr juce::int64 maxImportArchiveBytes = 16777216;
inline constexpr int maxImportArchiveEntries = 1024;
inline constexpr int maxImportedPresets = 1024;
inline constexpr juce::int64 maxImportedTextBytes = 16777216;
inline constexpr const char* importThreadName = "Vexoran preset import";
inline constexpr const char* stagingPrefix = ".import-";
inline constexpr int stopImportWaitMs = 150;
inline constexpr const char* archiveExtension = ".zip";
inline constexpr const char* importedPackFallbackName = "Imported";
inline constexpr const char* exportedPresetFallbackName = "Preset";
inline constexpr const char* allPresetsGroup = "All Presets";
/** The browser's filter of the presets marked with a star, listed after "All Presets". */
inline constexpr const char* favouritesGroup = "Favourites";
inline constexpr int exportCompressionLevel = 9;
inline constexpr int exportWriteBufferBytes = 16384;
inline constexpr const char* importChooserTitle = "Import preset pack";
inline constexpr const char* importChooserPatterns = "*.zip;*.preset";
inline constexpr const char* exportChooserTitle = "Export preset pack";
inline constexpr const char* exportProposedFileName = "Vexoran Presets.zip";
inline constexpr const char* exportChooserPattern = "*.zip";

namespace Texts
{
inline constexpr const char* saveFailedTitle = "Preset could not be saved";
inline constexpr const char* saveFailedText = "The preset couldn't be written. Try a different name.";
inline constexpr const char* renameFailedTitle = "Preset could not be renamed";
inline constexpr const char* renameFailedText = "That name can't be used. Try a different one.";
inline constexpr const char* nameTakenText = "That name already exists.";
inline constexpr const char* nameUnusableText = "That name can't be used for a preset.";
inline constexpr const char* loadFailedTitle = "Preset could not be loaded";
inline constexpr const char* loadFailedText = "The preset is invalid, too large, or unavailable. Your current sound is unchanged.";
inline constexpr const char* removePresetTitle = "Remove preset";
inline constexpr const char* removePresetsTitle = "Remove presets";
inline constexpr const char* nothingSelectedTitle = "Nothing selected";
inline constexpr const char* nothingSelectedText = "Tick a group or some presets first, then tap Delete.";
inline constexpr const char* nothingSelectedExportText = "Tick a group or some presets first, then tap Export.";
inline constexpr const char* importFailedTitle = "Import failed";
inline constexpr const char* importFailedText = "The pack is invalid, exceeds the import limits, or could not be saved. Your current preset is unchanged.";
inline constexpr const char* exportCompleteTitle = "Export complete";
inline constexpr const char* exportFailedTitle = "Export failed";
inline constexpr const char* exportFailedText = "Couldn't write the pack.";
} // namespace Texts
} // namespace Vexoran::Presets
