#pragma once

#include "editor/art/ArtResources.h"
#include "editor/art/EditorArt.h"
#include "support/TestEnvironment.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace Vexoran::Testing
{
/** Breadcrumbs the art layer recorded, in order. */
struct BreadcrumbLog
{
    struct Entry
    {
        std::string text;
        double a, b, c, d;
    };
    std::vector<Entry> entries;

    Art::ArtSource::Breadcrumb sink()
    {
        return [this] (const char* text, double a, double b, double c, double d) { entries.push_back ({ text, a, b, c, d }); };
    }

    int count (const std::string& text) const
    {
        int n = 0;
        for (const auto& e : entries)
            n += e.text == text ? 1 : 0;
        return n;
    }
};

/** A throw-away art folder. Every test gets a new path, so the process-wide image cache
    never hands one test another test's pictures.
*/
struct ArtFolder
{
    // A counter, not just the first free name: a folder deleted by the previous test would be
    // handed out again, and the image cache, keyed by path, would serve that test's pictures.
    ArtFolder()
        : folder (juce::File (juce::String (Vexoran::Testing::temporaryHome()))
                      .getChildFile ("vexoran-art-" + juce::String (nextNumber()))
                      .getNonexistentSibling())
    {
        folder.createDirectory();
    }

    ~ArtFolder() { folder.deleteRecursively(); }

    static int nextNumber()
    {
        static int number = 0;
        return ++number;
    }

    juce::File write (const juce::String& fileName, const juce::Image& image) const
    {
        const auto file = folder.getChildFile (fileName);
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png; // a .jpg name holding PNG bytes still decodes: the decoder sniffs the data
        png.writeImageToStream (image, stream);
        return file;
    }

    static juce::Image solid (int width, int height, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    juce::File folder;
};
} // namespace Vexoran::Testing
