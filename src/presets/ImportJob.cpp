#include "presets/ImportJob.h"

#include "diagnostics/FileContent.h"
#include "platform/FolderListing.h"
#include "platform/Utf8.h"
#include "presets/PresetConstants.h"
#include "presets/PresetFiles.h"

#include <cctype>
#include <cstring>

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

/** True when the stored bytes end in ".preset" in any letter case. Judged on the bytes, because
    the name may not be text yet. */
bool hasPresetExtension (const juce::String& storedName)
{
    const auto* bytes = storedName.toRawUTF8();
    const auto size = std::strlen (bytes);
    const auto extension = std::strlen (Presets::presetExtension);
    if (size < extension)
        return false;
    for (size_t i = 0; i < extension; ++i)
        if (std::tolower (static_cast<unsigned char> (bytes[size - extension + i])) != Presets::presetExtension[i])
            return false;
    return true;
}

/** An archive entry's name as text, with backslashes as slashes, only when its bytes are
    well-formed UTF-8. JUCE's string functions are not safe on anything else: a stray
    continuation byte decodes as the end of the text, and copying such a string writes past
    its buffer. So nothing but this touches a name before it has passed. */
bool entryPath (const juce::String& storedName, juce::String& path)
{
    const auto* bytes = storedName.toRawUTF8();
    const auto size = std::strlen (bytes);
    if (! Platform::isWellFormedUtf8 (bytes, size))
        return false;
    path = juce::String::fromUTF8 (bytes, static_cast<int> (size)).replaceCharacter ('\\', '/');
    return true;
}

bool hasNoControlCharacters (const juce::String& name)
{
    for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c)
        if (*c < 0x20 || *c == 0x7f)
            return false;
    return true;
}

bool usesPacksLayout (const juce::String& path) { return path.startsWithIgnoreCase (juce::String (Presets::packsFolderName) + "/"); }

constexpr size_t stagingDigits = 32;
// How long a new import waits for a library that is sweeping the user data folder; after that it
// goes on without the guard.
constexpr int sweepWaitMs = 2000;
} // namespace

bool isStagingFolderName (const std::string& name)
{
    const std::string prefix (Presets::stagingPrefix);
    if (name.size() != prefix.size() + stagingDigits || name.compare (0, prefix.size(), prefix) != 0)
        return false;

    for (auto i = prefix.size(); i < name.size(); ++i)
        if (const auto c = name[i]; ! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool isSafePathComponent (const juce::String& component)
{
    return component.isNotEmpty()
        && Platform::isWellFormedUtf8 (component.toRawUTF8(), component.getNumBytesAsUTF8())
        && hasNoControlCharacters (component)
        && component == component.trim()
        && ! component.startsWithChar ('.')
        && ! component.endsWithChar ('.')
        && ! component.contains ("..")
        && ! component.containsChar ('/')
        && ! component.containsChar ('\\')
        && juce::File::createLegalFileName (component) == component;
}

PresetManager::ImportJob::ImportJob (const juce::File& sourceToImport, const juce::File& stagingToMake)
    : juce::Thread (Presets::importThreadName), source (sourceToImport), staging (stagingToMake)
{
}

PresetManager::ImportJob::~ImportJob()
{
    // Only a folder this job made: the handle is open exactly then.
    if (stagingFolder.isOpen())
        Platform::deleteFolderTree (staging);
}

bool PresetManager::ImportJob::createStagingFolder()
{
    using namespace Platform;
    const auto parent = openFolder (resolvedFolder (staging.getParentDirectory()), FolderCreation::openOnly);

    // A library sweeps stale staging folders while holding the parent's lock (PresetPacks.h), so
    // under that lock (held until `parent` closes on return) the new folder is never seen before
    // it is locked itself. Where the file system keeps no locks, or a sweep takes too long, the
    // import goes on regardless.
    lockFolder (parent, sweepWaitMs);

    stagingFolder = createFolder (parent, staging.getFileName().toStdString());
    return stagingFolder.isOpen() && tryLockFolder (stagingFolder) != LockResult::heldElsewhere;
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
    if (! createStagingFolder())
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
        Platform::deleteFolderTree (staging);
}

bool PresetManager::ImportJob::importFolder()
{
    for (const auto& file : Platform::listChildren (source, Platform::ChildKind::files))
    {
        if (! file.getFileName().endsWithIgnoreCase (Presets::presetExtension))
            continue;
        if (isCancelled() || filesWritten >= Presets::maxImportedPresets)
            return false;
        if (! importSingleFile (file))
            return false;
    }
    return true;
}

bool PresetManager::ImportJob::importSingleFile (const juce::File& file)
{
    std::string bytes;
    if (! Diagnostics::readSmallFile (file, Presets::maxDocumentBytes, bytes))
        return false;

    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    juce::String text;
    if (! readPresetText (stream, text, &cancelled))
        return false;

    return writeImportedPreset (file.getFileName(), text, {});
}

bool PresetManager::ImportJob::importArchive()
{
    // The archive is read whole, from a plain file only, before any entry is looked at: a pipe
    // or a device in its place fails at once, and the archive cannot change under the import.
    std::string bytes;
    if (! source.hasFileExtension ("zip") || ! Diagnostics::readSmallFile (source, static_cast<size_t> (Presets::maxImportArchiveBytes), bytes))
        return false;

    juce::ZipFile archive (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true);
    const auto count = archive.getNumEntries();
    if (count > Presets::maxImportArchiveEntries)
        return false;

    // First pass: the layout. A preset entry whose name is not text fails the import here; other
    // entries are skipped without reading their names as text.
    auto packsLayout = false;
    for (int i = 0; i < count; ++i)
    {
        if (isCancelled())
            return false;

        const auto& stored = archive.getEntry (i)->filename;
        if (! hasPresetExtension (stored))
            continue;

        juce::String path;
        if (! entryPath (stored, path))
            return false;
        packsLayout = packsLayout || usesPacksLayout (path);
    }

    for (int i = 0; i < count; ++i)
    {
        if (isCancelled())
            return false;

        const auto* entry = archive.getEntry (i);
        juce::String path;
        if (! hasPresetExtension (entry->filename))
            continue;
        if (! entryPath (entry->filename, path) || entry->uncompressedSize > static_cast<juce::int64> (Presets::maxDocumentBytes))
            return false;

        const auto components = splitPath (path);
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

    std::vector<std::string> folderPath;
    if (packFolder.isNotEmpty())
        folderPath.push_back (packFolder.toStdString());
    const auto folder = Platform::openFolder (stagingFolder, folderPath, Platform::FolderCreation::createMissing);
    if (! folder.isOpen())
        return false;

    if (packFolder.isNotEmpty() && ! packFolders.contains (packFolder))
    {
        if (packFolders.contains (packFolder, true))
            return false; // one pack folder in two letter cases
        packFolders.add (packFolder);
    }

    // Written whole under a short temporary name: one made from the file name would not fit
    // beside a name near the file system's 255-byte limit.
    juce::MemoryOutputStream bytes;
    return bytes.writeText (text, false, false, "\r\n")
        && Platform::writeNewPrivateFile (folder, file.toStdString(), bytes.getData(), bytes.getDataSize());
}
} // namespace Vexoran
