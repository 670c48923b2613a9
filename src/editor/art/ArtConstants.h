#pragma once

#include <cstdint>

// The art layer's fixed texts, switches and limits. Breadcrumb texts are read back out of
// users' logs, so they keep their wording; the ring keeps only the pointer, so they must
// live as long as the process.
namespace Vexoran::Art::Texts
{
inline constexpr const char* resourceMissing = "art resource missing";
inline constexpr const char* stackLoaded = "stack art loaded";
inline constexpr const char* stackLoadFailed = "stack art load failed";
inline constexpr const char* stackReleased = "stack art released";
inline constexpr const char* dynamicLoaded = "dynamic art loaded";
inline constexpr const char* dynamicLoadFailed = "dynamic art load failed";
inline constexpr const char* settingsReleased = "settings art released";
inline constexpr const char* cacheAllocFailed = "static-stack cache alloc failed";

inline constexpr const char* artFolderName = "art";
inline constexpr const char* resourcesFolderName = "Resources";
inline constexpr const char* installedProgramFolderName = "bin";
inline constexpr const char* installedDataFolderName = "share";
inline constexpr const char* installedArtFolder = "vexoran/art";
inline constexpr const char* bundleContentsFolderName = "Contents";
inline constexpr const char* originalImageHadAlpha = "originalImageHadAlpha";
} // namespace Vexoran::Art::Texts

namespace Vexoran::Art::Switches
{
inline constexpr const char* artTier = "VEXORAN_ART_TIER";
inline constexpr const char* maxPaintCacheBytes = "VEXORAN_MAX_PAINT_CACHE_BYTES";
inline constexpr const char* noPaintCache = "VEXORAN_NO_PAINT_CACHE";
inline constexpr const char* noArtRelease = "VEXORAN_NO_ART_RELEASE";
} // namespace Vexoran::Art::Switches

namespace Vexoran::Art::Limits
{
inline constexpr float minTierScale = 0.35f;
inline constexpr float maxTierScale = 1.0f;
inline constexpr float tierStep = 20.0f; // steps per unit scale: 5 %
inline constexpr float fullScaleThreshold = 0.995f;
inline constexpr int64_t defaultMaxPaintCacheBytes = 67108864; // 64 MiB
inline constexpr int maxCacheFailuresBeforeGivingUp = 2;       // builds stop after the third failure
inline constexpr int idleTicksBeforeRelease = 1200;            // about 19 s of 16 ms ticks
inline constexpr float minDisplayScale = 0.5f;
inline constexpr float maxDisplayScale = 4.0f;
} // namespace Vexoran::Art::Limits

namespace Vexoran::Art::Palette
{
inline constexpr uint32_t cream = 0xFFF5E6C8;
inline constexpr uint32_t lightCream = 0xFFFCF3DA;
inline constexpr uint32_t tan = 0xFFE8D4A8;
inline constexpr uint32_t darkBrown = 0xFF23120A;
inline constexpr uint32_t brown = 0xFF3D2614;
inline constexpr uint32_t amber = 0xFFF5B832;
inline constexpr uint32_t red = 0xFFAA2818;
} // namespace Vexoran::Art::Palette
