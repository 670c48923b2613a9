#include "presets/ImportJob.h"

#include "presets/PresetConstants.h"
#include "presets/PresetFiles.h"

namespace Vexoran
{
namespace
{
/** Splits at every "/", keeping empty components so that "a//b" and "/a" can be refused. */
juce::StringArray splitPath (const juce::String& path)
{
    juce::StringArray components;
    int start = 0;
    for (;;)
    {
        const auto slash = path.indexOfChar (start, '/');
        if (slash < 0)
        {
            components.add (path.substring (start));
            return components;
        }
        components.add (path.substring (start, slash));
        start = slash + 1;
    }
}

/** Names that are not UTF-8, or hold control characters, do not come back from the disk as the
    same text: the library would not find the preset it was told was imported. */
bool isPlainText (const juce::String& name)
{
    const auto* bytes = name.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (name.getNumBytesAsUTF8())))
        return false;

    for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c)
        if (*c < 0x20 || *c == 0x7f)
            return false;
    return true;
}

bool isPresetEntryName (const juce::String& name) { return name.endsWithIgnoreCase (Presets::presetExtension); }

bool usesPacksLayout (const juce::String& name)
{
    return isPresetEntryName (name) && name.startsWithIgnoreCase (juce::String (Presets::packsFolderName) + "/");
}
} // namespace

bool isSafePathComponent (const juce::String& component)
{
    return component.isNotEmpty()
        && isPlainText (component)
        && component == component.trim()
        && ! component.startsWithChar ('.')
        && ! component.endsWithChar ('.')
        && ! component.contains ("..")
        && ! component.containsChar ('/')
        && ! component.containsChar ('\\')
        && juce::File::createLegalFileName (component) == component;
}

PresetManager::ImportJob::ImportJob (const juce::File& sourceToImport, const juce::File& stagingFolder)
    : juce::Thread (Presets::importThreadName), source (sourceToImport), staging (stagingFolder)
{
}

PresetManager::ImportJob::~ImportJob()
{
    if (staging.getFullPathName().isNotEmpty() && staging.isDirectory())
        staging.deleteRecursively();
}

void PresetManager::ImportJob::run()
{
    stagingPath = staging.getFullPathName();
    name = source.getFileNameWithoutExtension();
    isPresetFile = source.hasFileExtension ("preset");
    ok = false;
    packFolders.clear();

    if (source.getFullPathName().isEmpty() || ! source.exists())
        return;
    if (! staging.createDirectory())
        return;

    filesWritten = 0;
    bytesWritten = 0;
    usedKeys.clear();

    bool passed = false;
    if (source.isDirectory())
    {
        name = source.getFileName();
        isPresetFile = false;
        passed = importFolder();
    }
    else if (isPresetFile)
    {
        passed = importSingleFile (source);
    }
    else
    {
        passed = importArchive();
    }

    if (passed && filesWritten > 0 && ! isCancelled())
        ok = true;
    else
        staging.deleteRecursively();
}

bool PresetManager::ImportJob::importFolder()
{
    for (const auto& entry : juce::RangedDirectoryIterator (source, false, Presets::presetWildcard, juce::File::findFiles))
    {
        if (isCancelled() || filesWritten >= Presets::maxImportedPresets)
            return false;
        if (! importSingleFile (entry.getFile()))
            return false;
    }
    return true;
}

bool PresetManager::ImportJob::importSingleFile (const juce::File& file)
{
    if (file.getSize() > static_cast<juce::int64> (Presets::maxDocumentBytes))
        return false;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return false;

    juce::String text;
    if (! readPresetText (stream, text, &cancelled))
        return false;

    return writeImportedPreset (file.getFileName(), text, {});
}

bool PresetManager::ImportJob::importArchive()
{
    if (! source.hasFileExtension ("zip") || source.getSize() > Presets::maxImportArchiveBytes)
        return false;

    juce::ZipFile archive (source);
    const auto count = archive.getNumEntries();
    if (count > Presets::maxImportArchiveEntries)
        return false;

    const auto entryName = [&archive] (int index) { return archive.getEntry (index)->filename.replaceCharacter ('\\', '/'); };

    auto packsLayout = false;
    for (int i = 0; i < count; ++i)
    {
        if (isCancelled())
            return false;
        packsLayout = packsLayout || usesPacksLayout (entryName (i));
    }

    for (int i = 0; i < count; ++i)
    {
        if (isCancelled())
            return false;

        const auto entryPath = entryName (i);
        if (! isPresetEntryName (entryPath))
            continue;
        if (archive.getEntry (i)->uncompressedSize > static_cast<juce::int64> (Presets::maxDocumentBytes))
            return false;

        const auto components = splitPath (entryPath);
        for (const auto& component : components)
            if (! isSafePathComponent (component))
                return false;
        if (packsLayout && (components.size() != 3 || ! components[0].equalsIgnoreCase (Presets::packsFolderName)))
            return false;

        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (i));
        if (stream == nullptr)
            return false;

        juce::String text;
        if (! readPresetText (*stream, text, &cancelled))
            return false;

        if (! writeImportedPreset (components[components.size() - 1], text, packsLayout ? components[1] : juce::String()))
            return false;
    }
    return true;
}

bool PresetManager::ImportJob::writeImportedPreset (const juce::String& fileName, const juce::String& text, const juce::String& packFolder)
{
    const auto file = fileName.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);

    if (isCancelled() || ! isSafePathComponent (file))
        return false;
    if (packFolder.isNotEmpty() && ! isSafePathComponent (packFolder))
        return false;

    const auto key = (packFolder + "/" + file).toLowerCase();
    if (! usedKeys.insert (key).second)
        return false;

    const auto alreadyWritten = filesWritten;
    bytesWritten += static_cast<juce::int64> (text.getNumBytesAsUTF8());
    ++filesWritten;
    if (alreadyWritten >= Presets::maxImportedPresets || bytesWritten > Presets::maxImportedTextBytes)
        return false;

    const auto folder = packFolder.isEmpty() ? staging : staging.getChildFile (packFolder);
    if (! folder.createDirectory())
        return false;

    if (packFolder.isNotEmpty() && ! packFolders.contains (packFolder))
    {
        if (packFolders.contains (packFolder, true))
            return false; // one pack folder in two letter cases
        packFolders.add (packFolder);
    }

    return folder.getChildFile (file).replaceWithText (text, false, false, "\r\n");
}
} // namespace Vexoran
