// vexoran-artgen: draws every art file of the editor and its windows.
//
//   vexoran-artgen --out <folder> [--stamp <file>]
//
// Writes the files into <folder> (PNG, and JPEG for the background), then touches the
// stamp file so the build knows the folder is complete.

#include "ArtKit.h"

#include <iostream>

namespace
{
bool writeImage (const juce::File& file, const juce::Image& image)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return false;

    if (file.hasFileExtension ("jpg"))
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.9f);
        return jpeg.writeImageToStream (image, stream);
    }

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

int usage()
{
    std::cerr << "usage: vexoran-artgen --out <folder> [--stamp <file>]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String outPath, stampPath;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            outPath = argv[++i];
        else if (arg == "--stamp" && i + 1 < argc)
            stampPath = argv[++i];
        else
            return usage();
    }
    if (outPath.isEmpty())
        return usage();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const juce::File outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
    if (! outFolder.createDirectory())
    {
        std::cerr << "vexoran-artgen: cannot create " << outFolder.getFullPathName() << "\n";
        return 1;
    }

    Vexoran::ArtGen::ArtSet art;
    Vexoran::ArtGen::drawEditorPieces (art);
    Vexoran::ArtGen::drawWindowPieces (art);

    int64_t totalBytes = 0;
    for (const auto& [name, image] : art)
    {
        const auto file = outFolder.getChildFile (name);
        if (! writeImage (file, image))
        {
            std::cerr << "vexoran-artgen: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        totalBytes += file.getSize();
    }

    // Every file the table names must exist, or the bundles would ship with holes in them.
    int missing = 0;
    for (const auto& entry : Vexoran::Art::resourceTable)
        if (art.count (entry.file) == 0)
        {
            std::cerr << "vexoran-artgen: nothing drew " << entry.file << "\n";
            ++missing;
        }

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    std::cout << "vexoran-artgen: " << art.size() << " files, " << (totalBytes / 1024) << " KiB in "
              << juce::String (seconds, 2) << " s\n";

    if (missing > 0)
        return 1;

    if (stampPath.isNotEmpty())
        juce::File::getCurrentWorkingDirectory().getChildFile (stampPath).replaceWithText (juce::String (art.size()) + "\n");
    return 0;
}
