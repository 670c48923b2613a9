/*
 * Checks the art layer from its resource table down to file lookups. The table tests show that
 * every entry's name follows from its file name and is unique, that each group has its expected
 * count, and that every placement names a table file. Further tests cover how computeArtScale
 * picks a step scale, how ArtEnvironment::parse reads its switches through an injected lookup, and
 * how cache keys line up with the framework's image cache. The rest cover the size, caching and
 * null results of the loaders, the art folder found from an executable path, and ArtSource lookups
 * that record only their first miss.
 */
#include "editor/art/ArtConstants.h"
#include "editor/art/ArtResources.h"
#include "editor/ArtTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

using namespace Vexoran::Art;
using Vexoran::Testing::ArtFolder;
using Vexoran::Testing::BreadcrumbLog;

namespace
{
// Recomputes the naming rule on its own: each '.' becomes '_', each '-' is dropped, and a leading
// digit gets an '_' prefix, so "75.png" gives "_75_png" and "reel-07.png" gives "reel07_png".
juce::String expectedResourceName (juce::String file)
{
    auto name = file.replaceCharacter ('.', '_').removeCharacters ("-");
    // The digit check runs after the replacements, so "-9.png" becomes "9_png" first and then gets
    // the prefix, giving "_9_png".
    if (juce::CharacterFunctions::isDigit (name[0]))
        name = "_" + name;
    return name;
}
} // namespace

TEST (ArtTable, NamesFollowTheFileNameRuleAndGroupsHaveTheirSizes)
{
    // insert().second is false when the name or file was already present, which is how duplicates
    // are caught.
    std::set<juce::String> names, files;
    // operator[] starts an unseen group at 0, so a group missing from the table reads as 0 below
    // and fails its count.
    std::map<ArtGroup, int> groupSizes;
    for (const auto& entry : resourceTable)
    {
        EXPECT_EQ (juce::String (entry.name), expectedResourceName (entry.file)) << entry.file;
        EXPECT_TRUE (names.insert (entry.name).second) << "duplicate " << entry.name;
        EXPECT_TRUE (files.insert (entry.file).second) << "duplicate " << entry.file;
        ++groupSizes[entry.group];
    }

    // The stack and reel counts come from the constants, while the other groups are pinned here,
    // so adding a control, preset or settings picture means changing its number in this test too.
    EXPECT_EQ (groupSizes[ArtGroup::sharedControls], 5);
    EXPECT_EQ (groupSizes[ArtGroup::staticStack], (int) numStackLayers);
    EXPECT_EQ (groupSizes[ArtGroup::dynamic], 17);
    EXPECT_EQ (groupSizes[ArtGroup::reelFrames], numReelFrames);
    EXPECT_EQ (groupSizes[ArtGroup::presetBrowser], 13);
    EXPECT_EQ (groupSizes[ArtGroup::savePopup], 3);
    EXPECT_EQ (groupSizes[ArtGroup::settings], 18);

    // Placements refer to files of the table, so lookups by placement cannot miss.
    for (const auto& p : stackPlacements)
        EXPECT_TRUE (files.count (p.file) == 1) << p.file;
    for (const auto& p : dynamicPlacements)
        EXPECT_TRUE (files.count (p.file) == 1) << p.file;
    for (const auto& p : presetBrowserPlacements)
        EXPECT_TRUE (files.count (p.file) == 1) << p.file;
    // nameForFile is the runtime form of the rule; these two cases cover a plain name and the
    // leading-digit prefix.
    EXPECT_EQ (ArtSource::nameForFile ("reel_07.png"), "reel_07_png");
    EXPECT_EQ (ArtSource::nameForFile ("75.png"), "_75_png");
}

TEST (ArtTier, FollowsTheWindowInFivePercentStepsOrTheForcedTier)
{
    // NaN and infinite widths are expected to give full size, 1.0, instead of passing through.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int tier;
        float width, displayScale, expected;
    };
    // In automatic mode (tier 0), width times display scale is divided by 1800 and rounded up to
    // the next 0.05, then clamped to [0.35, 1.0]. A non-zero tier is read as a percent and clamped
    // to the same range, with the window ignored.
    const Case cases[] = {
        { 0, 600, 2, 0.70f },   // 1200 / 1800 = 0.667 -> next step up
        { 0, 600, 1, 0.35f },   // 0.333 -> 0.35, which is also the floor
        { 0, 450, 1, 0.35f },   // below the floor
        { 0, 900, 1, 0.50f },   // an exact step stays on it
        { 0, 1200, 1, 0.70f },
        { 0, 1200, 2, 1.00f },  // clamped at full size
        { 50, 600, 2, 0.50f },  // forced
        { 50, 1200, 4, 0.50f },
        { 150, 600, 1, 1.00f }, // forced above full size
        { 1, 600, 1, 0.35f },   // forced below the floor
        { 0, nan, 1, 1.00f },
        { 0, inf, 1, 1.00f },
    };

    // EXPECT_FLOAT_EQ allows a few units in the last place, so step values reached by float
    // arithmetic still match literals such as 0.35f.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (computeArtScale (c.tier, c.width, c.displayScale), c.expected)
            << "tier " << c.tier << " width " << c.width << " scale " << c.displayScale;
}

TEST (ArtEnvironmentSwitches, ParseAsTheirDocumentationSays)
{
    // Feeds parse a lookup over a map, which returns nullopt for any name the case does not list,
    // the same answer as for an unset variable.
    const auto parse = [] (std::map<std::string, std::string> vars)
    {
        return ArtEnvironment::parse ([vars] (const char* name) -> std::optional<juce::String>
                                      {
                                          if (auto it = vars.find (name); it != vars.end())
                                              return juce::String (it->second);
                                          return std::nullopt;
                                      });
    };

    // With nothing set: tier 0, the default cache limit, and both the paint cache and art release
    // on.
    const auto none = parse ({});
    EXPECT_EQ (none.tier, 0);
    EXPECT_EQ (none.maxPaintCacheBytes, Limits::defaultMaxPaintCacheBytes);
    EXPECT_TRUE (none.paintCacheEnabled);
    EXPECT_TRUE (none.artReleaseEnabled);

    EXPECT_EQ (parse ({ { "VEXORAN_ART_TIER", "50" } }).tier, 50);
    // An empty or non-numeric tier falls back to 0, the automatic tier.
    EXPECT_EQ (parse ({ { "VEXORAN_ART_TIER", "" } }).tier, 0);
    EXPECT_EQ (parse ({ { "VEXORAN_ART_TIER", "fast" } }).tier, 0);

    // Non-numeric text parses as 0 and does replace the default. Negative numbers and empty text
    // keep the default.
    const std::pair<const char*, int64_t> limits[] = {
        { "0", 0 },
        { "1000", 1000 },
        { "lots", 0 },                                     // not a number counts as 0
        { "-5", Limits::defaultMaxPaintCacheBytes },       // only numbers >= 0 replace the default
        { "", Limits::defaultMaxPaintCacheBytes },         // empty is unset
    };
    for (const auto& [text, expected] : limits)
        EXPECT_EQ (parse ({ { "VEXORAN_MAX_PAINT_CACHE_BYTES", text } }).maxPaintCacheBytes, expected) << text;

    // The NO_ switches turn their feature off for the non-empty values "1" and "yes", and an empty
    // value leaves it on.
    EXPECT_FALSE (parse ({ { "VEXORAN_NO_PAINT_CACHE", "1" } }).paintCacheEnabled);
    EXPECT_TRUE (parse ({ { "VEXORAN_NO_PAINT_CACHE", "" } }).paintCacheEnabled);
    EXPECT_FALSE (parse ({ { "VEXORAN_NO_ART_RELEASE", "yes" } }).artReleaseEnabled);
}

TEST (ArtCacheKeys, FilesAreKeyedLikeTheFrameworkAndScaledCopiesApart)
{
    // The same hash the framework's own ImageCache::getFromFile uses.
    EXPECT_EQ (pathHash ("ab"), 97 * 101 + 98);
    // pathHash("ab") being 97 * 101 + 98 shows that the hash multiplies by 101 and adds each
    // character code. This longer path checks that it agrees with hashCode64.
    const juce::String path ("/some/where/art/background.jpg");
    EXPECT_EQ (pathHash (path), path.hashCode64());

    // A file descriptor's full key is its path hash. Its scaled key is that hash times 256 plus
    // twice the percent plus one, so 35 % adds 71 and 99 % adds 199.
    const ResourceDescriptor file { juce::File (path) };
    EXPECT_EQ (fullImageKey (file), path.hashCode64());
    EXPECT_EQ ((uint64_t) scaledImageKey (file, 35), (uint64_t) path.hashCode64() * 256u + 71u);

    static const char bytes[] = "x";
    // An embedded resource has no file and is keyed by the address of its data, so descriptors
    // over the same bytes share cache entries.
    const ResourceDescriptor embedded { {}, bytes, 1 };
    EXPECT_EQ (fullImageKey (embedded), (int64_t) (juce::pointer_sized_int) bytes);
    EXPECT_EQ (scaledImageKey (embedded, 99), (int64_t) (juce::pointer_sized_int) bytes * 256 + 199);

    // scalePercent rounds to the nearest whole percent (0.704 gives 70, 0.994 gives 99), but 0.001
    // is held at 1 instead of rounding to 0.
    const std::pair<float, int> percents[] = { { 0.35f, 35 }, { 0.704f, 70 }, { 0.001f, 1 }, { 0.994f, 99 } };
    for (const auto& [scale, percent] : percents)
        EXPECT_EQ (scalePercent (scale), percent) << scale;
}

TEST (ArtLoading, ScaledImagesHaveTheTierSizeAndLiveInTheSharedCache)
{
    ArtFolder folder;
    const auto file = folder.write ("dial.png", ArtFolder::solid (200, 100, juce::Colours::red));
    const ResourceDescriptor descriptor { file };

    // The 200 x 100 picture at 0.35 is expected at 70 x 35, in ARGB, with the
    // originalImageHadAlpha property set, and found in the shared cache under
    // scaledImageKey(descriptor, 35).
    const auto scaled = loadScaled (descriptor, 0.35f);
    ASSERT_TRUE (scaled.isValid());
    EXPECT_EQ (scaled.getWidth(), 70);
    EXPECT_EQ (scaled.getHeight(), 35);
    EXPECT_EQ (scaled.getFormat(), juce::Image::ARGB);
    EXPECT_TRUE ((bool) scaled.getProperties()->getWithDefault (Texts::originalImageHadAlpha, false));
    EXPECT_EQ (juce::ImageCache::getFromHashCode (scaledImageKey (descriptor, 35)), scaled);
    EXPECT_EQ (loadScaled (descriptor, 0.35f), scaled); // a second load is the cached image

    // A reduced size never shrinks below one pixel.
    EXPECT_EQ (scaledSize (200, 1, 35), juce::Rectangle<int> (70, 1));

    // At 0.995 and above, the full image under the framework's own key.
    const auto full = loadScaled (descriptor, 0.995f);
    EXPECT_EQ (full.getWidth(), 200);
    // The full image sits under the key getFromFile uses, so code that loads the file through the
    // framework call gets this same image.
    EXPECT_EQ (juce::ImageCache::getFromFile (file), full);
    EXPECT_EQ (loadFull (descriptor), full);
}

TEST (ArtLoading, UndecodableAndEmptyResourcesGiveNullImages)
{
    ArtFolder folder;
    // Plain text under an image file name: the loaders must find the content undecodable whatever
    // the extension says.
    const auto junk = folder.folder.getChildFile ("VU.png");
    junk.replaceWithText ("not an image");

    EXPECT_TRUE (loadScaled ({ junk }, 0.5f).isNull());
    EXPECT_TRUE (loadFull ({ junk }).isNull());
    // A default descriptor has neither a file nor data, and both loaders give a null image for it.
    EXPECT_TRUE (loadScaled ({}, 0.5f).isNull());
    EXPECT_TRUE (loadFull ({}).isNull());
}

TEST (ArtFolderRule, FoundFromTheExecutableForEachKindOfProgram)
{
    // Inside a bundle with a Contents folder the art sits at Contents/Resources/art. Other
    // programs use a Resources/art folder beside themselves, and programs in bin use
    // share/vexoran/art beside bin.
    const juce::File root ("/opt/build/Release");
    const std::pair<const char*, const char*> cases[] = {
        { "VST3/Vexoran.vst3/Contents/x86_64-linux/Vexoran.so", "VST3/Vexoran.vst3/Contents/Resources/art" },
        { "Vexoran.app/Contents/MacOS/Vexoran", "Vexoran.app/Contents/Resources/art" },
        { "LV2/Vexoran.lv2/libVexoran.so", "LV2/Vexoran.lv2/Resources/art" },
        { "Standalone/Vexoran", "Standalone/Resources/art" },
        { "tools/vexoran-artpreview", "tools/Resources/art" },
        { "bin/vexoran", "share/vexoran/art" },
        { "bin/vexoran-render", "share/vexoran/art" },
    };
    for (const auto& [executable, folder] : cases)
        EXPECT_EQ (artFolderForExecutable (root.getChildFile (executable)), root.getChildFile (folder)) << executable;
}

TEST (ArtLookup, FilesFromTheFolderFontFromTheProgramAndOneMissingRecord)
{
    ArtFolder folder;
    folder.write ("VU.png", ArtFolder::solid (8, 8, juce::Colours::green));
    BreadcrumbLog log;
    // The source reads the test folder and sends its breadcrumbs to the log, so misses can be
    // counted.
    ArtSource source (folder.folder, log.sink());

    const auto vu = source.lookup ("VU_png");
    EXPECT_EQ (vu.file, folder.folder.getChildFile ("VU.png"));

    // Two different missing files, yet the log expects a single resourceMissing record.
    EXPECT_TRUE (source.lookup ("background_jpg").isEmpty());
    EXPECT_TRUE (source.lookup ("dial_png").isEmpty());
    EXPECT_EQ (log.count (Texts::resourceMissing), 1); // only the first miss is recorded

    // Names outside the table are no art file, so asking for them is no miss.
    BreadcrumbLog fontLog;
    // A fresh source and log, so the miss recorded above cannot hide a miss here.
    ArtSource fontSource (folder.folder, fontLog.sink());
    // The font name resolves to embedded data even though the folder holds no font file.
    const auto font = fontSource.lookup (fontResourceName);
    ASSERT_TRUE (font.isEmbedded());
    EXPECT_TRUE (fontSource.lookup ("no_such_png").isEmpty());
    EXPECT_EQ (fontLog.count (Texts::resourceMissing), 0);

    // Building a typeface from the embedded bytes proves they are a usable font, and
    // displayTypeface is expected to give the same family.
    const auto face = juce::Typeface::createSystemTypefaceFor (font.data, font.size);
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Bangers");
    EXPECT_EQ (displayTypeface()->getName(), "Bangers");
}
