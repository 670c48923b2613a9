// Every art resource the editor can ask for must be in each built bundle's art folder
// and decode: the bundles are what users install, and a missing file shows as a hole.
// vexoran-render draws the editor too (--snapshot), so it carries the same folder.

#include "editor/art/ArtTable.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
struct BundleArt
{
    const char* format;
    juce::File folder;
};

std::vector<BundleArt> bundleArtFolders()
{
    using namespace Vexoran::HostTesting;
    const juce::File vst3 (vst3Bundle()), lv2 (lv2Bundle());
    return {
        { "VST3", vst3.getChildFile ("Contents/Resources/art") },
        { "LV2", lv2.getChildFile ("Resources/art") },
        { "Standalone", programArtFolder (juce::File (standaloneProgram())) },
        { "vexoran-render", programArtFolder (juce::File (renderTool())) },
    };
}
} // namespace

TEST (ArtBundles, EveryResourceIsInEachBundleAndDecodes)
{
    for (const auto& bundle : bundleArtFolders())
    {
        SCOPED_TRACE (bundle.format);
        ASSERT_TRUE (bundle.folder.isDirectory()) << bundle.folder.getFullPathName();

        for (const auto& entry : Vexoran::Art::resourceTable)
        {
            const auto file = bundle.folder.getChildFile (entry.file);
            ASSERT_TRUE (file.existsAsFile()) << entry.name << " -> " << file.getFullPathName();

            const auto image = juce::ImageFileFormat::loadFrom (file);
            EXPECT_TRUE (image.isValid()) << entry.file;
        }
    }
}

TEST (ArtBundles, LayersHaveTheSizeOfTheirArtRectangles)
{
    // Full-size art is one pixel per design unit; a layer of another size would still be
    // stretched into place but would be sharp at a different window size than the rest.
    const auto folder = bundleArtFolders().front().folder;
    for (const auto& placement : Vexoran::Art::stackPlacements)
    {
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (placement.file));
        EXPECT_EQ (image.getWidth(), juce::roundToInt (placement.art.w)) << placement.file;
        EXPECT_EQ (image.getHeight(), juce::roundToInt (placement.art.h)) << placement.file;
    }
}
