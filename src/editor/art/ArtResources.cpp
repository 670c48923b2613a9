/*
 * Finds, decodes and caches the artwork images and reads the art-related environment switches.
 * ArtSource resolves a resource name to a file in the art folder beside the executable, falling
 * back to data embedded in the binary. loadFull and loadScaled decode through juce::ImageCache,
 * keyed by the resource's identity and, for reduced copies, the scale percentage. Every decode is
 * timed and counted against the thread it ran on. ArtEnvironment turns the switches into a scale
 * tier, a paint-cache limit and two on/off flags.
 */
#include "editor/art/ArtResources.h"

#include "editor/art/ArtConstants.h"
#include "diagnostics/SessionLog.h"

#include <BinaryData.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace Vexoran::Art
{
namespace
{
std::optional<juce::String> readEnvironmentVariable (const char* name)
{
    // An unset variable gives nullopt; isSet also treats an empty value as unset.
    if (const char* value = std::getenv (name))
        return juce::String::fromUTF8 (value);
    return std::nullopt;
}

bool isSet (const std::optional<juce::String>& value)
{
    return value.has_value() && value->isNotEmpty();
}

/** The leading integer of the text, as the C library reads it; nullopt when there is none. */
std::optional<int64_t> leadingInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    // strtoll reads only the leading digits: "12abc" gives 12, while "abc" or an empty text gives
    // nullopt.
    const auto value = std::strtoll (start, &end, 10);
    if (end == start)
        return std::nullopt;
    return (int64_t) value;
}

int64_t descriptorIdentity (const ResourceDescriptor& descriptor) noexcept
{
    // Files are identified by a hash of their full path and embedded data by its address, so
    // repeated loads of one resource share cache keys.
    if (descriptor.isFile())
        return pathHash (descriptor.file.getFullPathName());
    return (int64_t) (juce::pointer_sized_int) descriptor.data;
}

std::unique_ptr<juce::InputStream> openStream (const ResourceDescriptor& descriptor)
{
    if (descriptor.isFile())
    {
        auto stream = std::make_unique<juce::FileInputStream> (descriptor.file);
        if (stream->openedOk())
            return stream;
        return {};
    }
    if (descriptor.isEmbedded())
        return std::make_unique<juce::MemoryInputStream> (descriptor.data, descriptor.size, false);
    return {};
}

/** Adds the time of one decode (with its resampling) to the figures of the thread it ran on. */
class DecodeTimer
{
public:
    // Timing runs from construction to destruction, so one object placed at the top of a function
    // covers everything done in it.
    DecodeTimer() : start (juce::Time::getHighResolutionTicks()) {}

    ~DecodeTimer()
    {
        const auto ns = (int64_t) (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e9);
        auto& stats = decodeStats();
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            stats.messageThreadNs += ns;
            ++stats.messageThreadDecodes;
        }
        else
        {
            stats.workerNs += ns;
            ++stats.workerDecodes;
        }
    }

private:
    const juce::int64 start;
};

// Kept apart from decode so that decodeScaled can time the decode and the resampling under a
// single timer.
juce::Image decodeUntimed (const ResourceDescriptor& descriptor)
{
    if (auto stream = openStream (descriptor))
        return juce::ImageFileFormat::loadFrom (*stream);
    return {};
}

juce::Image decode (const ResourceDescriptor& descriptor)
{
    const DecodeTimer timer;
    return decodeUntimed (descriptor);
}
} // namespace

ArtEnvironment ArtEnvironment::parse (const Reader& read)
{
    ArtEnvironment env;

    // A set tier that is not a number counts as 0, which selects the width-based scale in
    // computeArtScale.
    if (const auto tier = read (Switches::artTier); isSet (tier))
        env.tier = (int) juce::jlimit<int64_t> (std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max(),
                                                 leadingInteger (*tier).value_or (0));

    // A limit that is set but not a number counts as 0; a negative one keeps the default.
    if (const auto limit = read (Switches::maxPaintCacheBytes); isSet (limit))
    {
        const auto value = leadingInteger (*limit).value_or (0);
        if (value >= 0)
            env.maxPaintCacheBytes = value;
    }

    // Any non-empty value turns these off, even "0".
    env.paintCacheEnabled = ! isSet (read (Switches::noPaintCache));
    env.artReleaseEnabled = ! isSet (read (Switches::noArtRelease));
    return env;
}

const ArtEnvironment& ArtEnvironment::process()
{
    // Read once for the whole process, on first use.
    static const ArtEnvironment env = parse (readEnvironmentVariable);
    return env;
}

ArtEnvironment ArtEnvironment::forEditor()
{
    // The two flags are read again for each editor, while the tier and the cache limit stay as the
    // process first read them.
    auto env = parse (readEnvironmentVariable);
    env.tier = process().tier;
    env.maxPaintCacheBytes = process().maxPaintCacheBytes;
    return env;
}

float computeArtScale (int tier, float componentWidth, float displayScale) noexcept
{
    // A tier of 1 or more fixes the scale in percent; otherwise the scale follows the drawn width
    // on the display against the canvas width.
    auto s = tier >= 1 ? (float) tier / 100.0f
                       : componentWidth * displayScale / editorCanvas.w;

    // The small bias keeps an exact step (0.70000001 after float rounding) on its own step.
    s = std::isfinite (s) ? std::ceil (s * Limits::tierStep - 0.0001f) / Limits::tierStep : 1.0f;
    // Rounded up to 5 % steps and clamped: tier 73 gives 0.75, tier 10 gives 0.35, tier 200 gives
    // 1.0, and a non-finite scale gives 1.0.
    return juce::jlimit (Limits::minTierScale, Limits::maxTierScale, s);
}

float artScale (float componentWidth, float displayScale) noexcept
{
    return computeArtScale (ArtEnvironment::process().tier, componentWidth, displayScale);
}

float sanitiseDisplayScale (float scale) noexcept
{
    // NaN, zero and negative scales become 1, then the result is clamped to 0.5 through 4.
    if (! std::isfinite (scale) || scale <= 0.0f)
        scale = 1.0f;
    return juce::jlimit (Limits::minDisplayScale, Limits::maxDisplayScale, scale);
}

int64_t pathHash (const juce::String& path) noexcept
{
    uint64_t hash = 0;
    // A base-101 polynomial hash over the code points, wrapping in unsigned arithmetic.
    for (auto t = path.getCharPointer(); ! t.isEmpty();)
        hash = 101u * hash + (uint64_t) t.getAndAdvance();
    return (int64_t) hash;
}

int64_t fullImageKey (const ResourceDescriptor& descriptor) noexcept
{
    return descriptorIdentity (descriptor);
}

int64_t scaledImageKey (const ResourceDescriptor& descriptor, int percent) noexcept
{
    // Unsigned arithmetic: the product wraps like the hash itself instead of overflowing.
    const auto identity = (uint64_t) descriptorIdentity (descriptor);
    // percent is 1 to 99, so 2 × percent + 1 stays below 256 and is odd; the percentages of one
    // identity never share a key.
    return (int64_t) (identity * 256u + 2u * (uint64_t) percent + 1u);
}

int scalePercent (float scale) noexcept
{
    // 99 at most: scales from 0.995 upwards never reach here.
    return juce::jlimit (1, 99, (int) std::lround (scale * 100.0f));
}

juce::Rectangle<int> scaledSize (int width, int height, int percent) noexcept
{
    const auto factor = percent / 100.0;
    // Each side is at least 1 pixel; 1000 x 600 at 35 % becomes 350 x 210.
    return { std::max (1, (int) std::lround (width * factor)), std::max (1, (int) std::lround (height * factor)) };
}

juce::Image loadFull (const ResourceDescriptor& descriptor)
{
    if (descriptor.isEmpty())
        return {};

    const auto key = fullImageKey (descriptor);
    auto image = juce::ImageCache::getFromHashCode (key);
    // Only valid images are cached, so a failed decode is tried again on the next call.
    if (image.isNull())
    {
        image = decode (descriptor);
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
    }
    return image;
}

juce::Image decodeScaled (const ResourceDescriptor& descriptor, float scale)
{
    if (descriptor.isEmpty())
        return {};
    // A full-size decode carries no originalImageHadAlpha property.
    if (scale >= Limits::fullScaleThreshold)
        return decode (descriptor);

    // There is no thumbnail decoder here: decode with the framework and resample. The full
    // bitmap is only transient.
    const DecodeTimer timer;
    const auto source = decodeUntimed (descriptor);
    if (source.isNull())
        return {};

    const auto size = scaledSize (source.getWidth(), source.getHeight(), scalePercent (scale));
    auto argb = source.getFormat() == juce::Image::ARGB ? source : source.convertedToFormat (juce::Image::ARGB);
    auto result = argb.rescaled (size.getWidth(), size.getHeight(), juce::Graphics::highResamplingQuality);
    if (result.isNull())
        return source;

    // The property records whether the source had alpha, and it also marks the image as truly
    // reduced, which loadScaled checks.
    result.getProperties()->set (Texts::originalImageHadAlpha, source.hasAlphaChannel());
    return result;
}

juce::Image loadScaled (const ResourceDescriptor& descriptor, float scale)
{
    if (descriptor.isEmpty())
        return {};
    if (scale >= Limits::fullScaleThreshold)
        return loadFull (descriptor);

    const auto key = scaledImageKey (descriptor, scalePercent (scale));
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    auto result = decodeScaled (descriptor, scale);
    // Without the property the image is full size, so it is cached under its full key rather than
    // a scaled one.
    if (result.isNull() || ! result.getProperties()->contains (Texts::originalImageHadAlpha))
        return loadFull (descriptor); // nothing decoded, or only at full size

    juce::ImageCache::addImageToCache (result, key);
    return result;
}

DecodeStats& decodeStats()
{
    static DecodeStats stats;
    return stats;
}

juce::File artFolderForExecutable (const juce::File& executable)
{
    const auto parent = executable.getParentDirectory();
    // PREFIX/bin/program gives PREFIX/share/vexoran/art. Inside a Contents folder the Resources
    // folder sits beside the executable's folder; otherwise it sits inside that folder.
    const auto grandParent = parent.getParentDirectory();
    // An installed program sits in PREFIX/bin, where a folder of its own would not belong.
    if (parent.getFileName() == Texts::installedProgramFolderName)
        return grandParent.getChildFile (Texts::installedDataFolderName).getChildFile (Texts::installedArtFolder);
    const auto base = grandParent.getFileName() == Texts::bundleContentsFolderName ? grandParent : parent;
    return base.getChildFile (Texts::resourcesFolderName).getChildFile (Texts::artFolderName);
}

const juce::File& processArtFolder()
{
    static const juce::File folder = []
    {
        auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        // Falls back to the link target of /proc/self/exe when the reported executable is not a
        // file.
        if (! executable.existsAsFile())
            executable = juce::File ("/proc/self/exe").getLinkedTarget();
        return artFolderForExecutable (executable);
    }();
    return folder;
}

ArtSource::ArtSource (juce::File folder, Breadcrumb crumb)
    : artFolder (std::move (folder)), breadcrumb (std::move (crumb))
{
}

ArtSource& ArtSource::getDefault()
{
    // One source for the whole process, with breadcrumbs sent to the session log.
    static ArtSource source (processArtFolder(), [] (const char* text, double a, double b, double c, double d)
                             { Diagnostics::breadcrumb (text, a, b, c, d); });
    return source;
}

juce::String ArtSource::nameForFile (const juce::String& fileName)
{
    // A linear scan of the resource table; an unknown file name gives an empty name.
    for (const auto& entry : resourceTable)
        if (fileName == entry.file)
            return entry.name;
    return {};
}

ResourceDescriptor ArtSource::lookup (const juce::String& resourceName)
{
    for (const auto& entry : resourceTable)
    {
        if (resourceName != entry.name)
            continue;

        const auto path = artFolder.getChildFile (entry.file);
        // A file in the art folder takes precedence over embedded data.
        if (path.existsAsFile())
            return { path };

        // Only the first missing file of this source is recorded; the lookup then falls back to
        // the embedded copy.
        if (! missingRecorded.exchange (true))
            record (Texts::resourceMissing);
        break;
    }

    int size = 0;
    // Names that are not in the table are looked up in the embedded data directly. An empty
    // descriptor results when neither source has the resource.
    if (const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size); data != nullptr && size > 0)
        return { {}, data, (size_t) size };
    return {};
}

void ArtSource::record (const char* text, double a, double b, double c, double d) const
{
    // Without a breadcrumb callback, nothing is recorded.
    if (breadcrumb)
        breadcrumb (text, a, b, c, d);
}

juce::Typeface::Ptr displayTypeface()
{
    static std::once_flag once;
    static juce::Typeface::Ptr face;
    // Built once, even when called from several threads. The result is a null pointer when the
    // font resource is missing.
    std::call_once (once, []
    {
        int size = 0;
        if (const auto* data = BinaryData::getNamedResource (fontResourceName, size); data != nullptr && size > 0)
            face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    });
    return face;
}
} // namespace Vexoran::Art
