#pragma once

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

inline constexpr const char* presetExtension = ".preset";
inline constexpr const char* presetWildcard = "*.preset";
inline constexpr const char* packsFolderName = "Packs";
inline constexpr const char* favouritesFileName = "favorites.txt";
inline constexpr const char* startupFileName = "startup.txt";
inline constexpr const char* userPresetsGroup = "User Presets";
inline constexpr const char* initPresetName = "Init";
inline constexpr const char* copySuffix = " Copy";

namespace Texts
{
inline constexpr const char* saveFailedTitle = "Preset could not be saved";
inline constexpr const char* saveFailedText = "The preset couldn't be written. Try a different name.";
inline constexpr const char* renameFailedTitle = "Preset could not be renamed";
inline constexpr const char* renameFailedText = "That name can't be used. Try a different one.";
inline constexpr const char* loadFailedTitle = "Preset could not be loaded";
inline constexpr const char* loadFailedText = "The preset is invalid, too large, or unavailable. Your current sound is unchanged.";
inline constexpr const char* removePresetTitle = "Remove preset";
inline constexpr const char* removePresetsTitle = "Remove presets";
inline constexpr const char* nothingSelectedTitle = "Nothing selected";
inline constexpr const char* nothingSelectedText = "Tick a group or some presets first, then tap Delete.";
} // namespace Texts
} // namespace Vexoran::Presets
