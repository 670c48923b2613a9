#pragma once

#include "editor/art/ArtConstants.h"
#include "editor/art/ArtTable.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace Vexoran::Art
{
/** Where a resource's bytes are: a file in the art folder, bytes compiled into the
    program, or nowhere.
*/
struct ResourceDescriptor
{
    juce::File file;
    const void* data = nullptr;
    size_t size = 0;

    bool isFile() const noexcept { return file != juce::File(); }
    bool isEmbedded() const noexcept { return data != nullptr && size > 0; }
    bool isEmpty() const noexcept { return ! isFile() && ! isEmbedded(); }
};

/** The environment switches of the art layer, as parsed values. */
struct ArtEnvironment
{
    int tier = 0;                                                  // VEXORAN_ART_TIER: 0 = follow the window
    int64_t maxPaintCacheBytes = Limits::defaultMaxPaintCacheBytes; // VEXORAN_MAX_PAINT_CACHE_BYTES
    bool paintCacheEnabled = true;                                 // off under VEXORAN_NO_PAINT_CACHE
    bool artReleaseEnabled = true;                                 // off under VEXORAN_NO_ART_RELEASE

    using Reader = std::function<std::optional<juce::String> (const char* name)>;

    /** Parses the switches from any source of variables (unset = std::nullopt). */
    static ArtEnvironment parse (const Reader& read);

    /** Tier and cache limit as read once for the process; the two editor switches read now,
        as each editor does at construction.
    */
    static ArtEnvironment forEditor();

    /** The process's values, read from the environment on first use. */
    static const ArtEnvironment& process();
};

/** The tier scale for a window: a forced tier in percent when tier >= 1, otherwise the
    window's physical width over the canvas width, rounded up to a 5 % step and kept
    within 0.35..1.
*/
float computeArtScale (int tier, float componentWidth, float displayScale) noexcept;

/** computeArtScale with the process's VEXORAN_ART_TIER. */
float artScale (float componentWidth, float displayScale) noexcept;

/** The graphics context's physical pixel scale, made safe for sizing: 1 when not finite or
    not positive, then kept within 0.5..4.
*/
float sanitiseDisplayScale (float scale) noexcept;

/** The 64-bit text hash the image cache keys files by (times 101 plus each code point). */
int64_t pathHash (const juce::String& path) noexcept;

/** The shared image cache's key for a resource at full size, and at `percent` (1..99). */
int64_t fullImageKey (const ResourceDescriptor& descriptor) noexcept;
int64_t scaledImageKey (const ResourceDescriptor& descriptor, int percent) noexcept;

/** The percentage a reduced decode uses: round(scale x 100) kept within 1..99. */
int scalePercent (float scale) noexcept;

/** Pixel size of a reduced decode of a width x height image at `percent`. */
juce::Rectangle<int> scaledSize (int width, int height, int percent) noexcept;

/** Decodes at full resolution through the shared image cache; a null image on failure. */
juce::Image loadFull (const ResourceDescriptor& descriptor);

/** Decodes at `scale` (0..1] without the shared image cache, for a worker thread: the same
    pixels as loadScaled. Full size at 0.995 and more, or when a reduced decode fails.
*/
juce::Image decodeScaled (const ResourceDescriptor& descriptor, float scale);

/** Decodes at `scale` (0..1] through the shared image cache. Scales of 0.995 and more, and
    resources that cannot be decoded reduced, come back at full size.
*/
juce::Image loadScaled (const ResourceDescriptor& descriptor, float scale);

/** Time spent decoding and resampling art, split by thread: what a benchmark reads to tell
    the message thread's share from a worker's. */
struct DecodeStats
{
    std::atomic<int64_t> messageThreadNs { 0 }, workerNs { 0 };
    std::atomic<int> messageThreadDecodes { 0 }, workerDecodes { 0 };
};

/** The process's decode figures. */
DecodeStats& decodeStats();

/** The art folder of a program whose executable is `executable`. Inside a bundle with a
    "Contents" folder (VST3, macOS bundles) it is Contents/Resources/art; beside anything
    else (the LV2 bundle's library, the Standalone, the tools) it is Resources/art next to
    the executable. An installed program in PREFIX/bin takes PREFIX/share/vexoran/art.
*/
juce::File artFolderForExecutable (const juce::File& executable);

/** The running program's art folder, found once. Console tools started through PATH can
    be given a wrong executable path by the framework, so /proc/self/exe stands in for it.
*/
const juce::File& processArtFolder();

/** Resolves resource names against one art folder, and records the first missing one. */
class ArtSource
{
public:
    using Breadcrumb = std::function<void (const char* text, double a, double b, double c, double d)>;

    ArtSource (juce::File artFolder, Breadcrumb breadcrumb);

    /** The process's source: its art folder and the diagnostics breadcrumbs. */
    static ArtSource& getDefault();

    /** The file for a known name when it exists in the art folder; otherwise (after
        recording the first miss of this source's life) the bytes compiled into the program
        under that name, or an empty descriptor.
    */
    ResourceDescriptor lookup (const juce::String& resourceName);

    /** The resource name of a file name in the table, or an empty string. */
    static juce::String nameForFile (const juce::String& fileName);

    void record (const char* text, double a = 0.0, double b = 0.0, double c = 0.0, double d = 0.0) const;

    const juce::File& getArtFolder() const noexcept { return artFolder; }

private:
    const juce::File artFolder;
    const Breadcrumb breadcrumb;
    std::atomic<bool> missingRecorded { false };
};

/** The embedded display face, or nullptr when the program was built without it. */
juce::Typeface::Ptr displayTypeface();
} // namespace Vexoran::Art
