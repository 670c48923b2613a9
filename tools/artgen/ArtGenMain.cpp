// vexoran-artgen: draws every art file of the editor and its windows.
//
//   vexoran-artgen --out <folder> [--stamp <file>]
//   vexoran-artgen --icons <folder>
//
// Writes the files into <folder> (PNG, and JPEG for the background), then touches the
// stamp file so the build knows the folder is complete. --icons writes the program's icon
// instead, as <folder>/<size>/vexoran.png for each size the desktop's icon theme takes.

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

int writeIcons (const juce::File& folder)
{
    for (const int size : { 48, 128, 256 })
    {
        const auto sizeFolder = folder.getChildFile (juce::String (size) + "x" + juce::String (size));
        const auto file = sizeFolder.getChildFile ("vexoran.png");
        if (! sizeFolder.createDirectory() || ! writeImage (file, Vexoran::ArtGen::drawAppIcon (size)))
        {
            std::cerr << "vexoran-artgen: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}

int usage()
{
    std::cerr << "usage: vexoran-artgen --out <folder> [--stamp <file>]\n"
                 "       vexoran-artgen --icons <folder>\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String outPath, stampPath, iconPath;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            outPath = argv[++i];
        else if (arg == "--stamp" && i + 1 < argc)
            stampPath = argv[++i];
        else if (arg == "--icons" && i + 1 < argc)
            iconPath = argv[++i];
        else
            return usage();
    }
    if (iconPath.isNotEmpty())
        return writeIcons (juce::File::getCurrentWorkingDirectory().getChildFile (iconPath));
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
