#include "presets/PresetPacks.h"

#include "diagnostics/FileContent.h"
#include "platform/FolderListing.h"
#include "platform/SafeFiles.h"
#include "presets/ImportJob.h"
#include "presets/PresetConstants.h"
#include "presets/PresetFiles.h"

namespace Vexoran
{
namespace
{
juce::File packsFolderOf (const PresetManager& manager) { return manager.getUserFolder().getChildFile (Presets::packsFolderName); }

bool finishSinglePreset (PresetManager& manager, const PresetManager::ImportJob& job, ImportOutcome& outcome)
{
    const auto name = juce::File::createLegalFileName (job.name);
    const auto& folder = manager.getUserFolder();
    auto target = folder.getChildFile (name + Presets::presetExtension);
    for (int n = 2; target.exists(); ++n)
        target = folder.getChildFile (name + " " + juce::String (n) + Presets::presetExtension);

    const auto staged = Platform::listChildren (job.staging, Platform::ChildKind::files);
    if (staged.size() != 1 || ! staged.front().getFileName().endsWithIgnoreCase (Presets::presetExtension)
        || ! Platform::moveWithoutReplacing (staged.front(), target))
        return false;

    job.staging.deleteRecursively();
    outcome.group = Presets::userPresetsGroup;
    return true;
}

bool finishPacksArchive (PresetManager& manager, const PresetManager::ImportJob& job, ImportOutcome& outcome)
{
    const auto packs = packsFolderOf (manager);
    if (! packs.createDirectory())
        return false;

    juce::StringArray moved;
    for (const auto& folder : job.packFolders)
    {
        auto name = makeUniquePackName (manager, folder);
        for (int k = 2; moved.contains (name, true); ++k)
            name = makeUniquePackName (manager, folder + " " + juce::String (k));

        if (! Platform::moveWithoutReplacing (job.staging.getChildFile (folder), packs.getChildFile (name)))
        {
            for (const auto& done : moved)
                packs.getChildFile (done).deleteRecursively();
            return false;
        }
        moved.add (name);
    }

    outcome.group = moved[0];
    job.staging.deleteRecursively();
    return true;
}

bool finishFlatPack (PresetManager& manager, const PresetManager::ImportJob& job, ImportOutcome& outcome)
{
    const auto name = makeUniquePackName (manager, job.name);
    const auto packs = packsFolderOf (manager);
    if (! packs.createDirectory() || ! Platform::moveWithoutReplacing (job.staging, packs.getChildFile (name)))
        return false;

    outcome.group = name;
    return true;
}

juce::String exportEntryName (const juce::File& file)
{
    const auto cleaned = juce::File::createLegalFileName (file.getFileNameWithoutExtension()).trim();
    return cleaned.isEmpty() ? juce::String (Presets::exportedPresetFallbackName) : cleaned;
}

bool readExportablePreset (const juce::File& file, juce::String& text)
{
    std::string bytes;
    if (! Diagnostics::readSmallFile (file, Presets::maxDocumentBytes, bytes))
        return false;

    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    return readPresetText (stream, text);
}

bool writeArchive (const juce::ZipFile::Builder& builder, const juce::File& target)
{
    // The new archive replaces the old file only once it is complete, so a failed export never
    // costs the user the file they chose to overwrite.
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile(), Presets::exportWriteBufferBytes);
        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

bool isPackNameTaken (const PresetManager& manager, const juce::String& name)
{
    for (const auto* reserved : { Presets::allPresetsGroup, Presets::userPresetsGroup, Presets::packsFolderName })
        if (name.equalsIgnoreCase (reserved))
            return true;

    for (const auto& entry : manager.getEntries())
        if (entry.group.equalsIgnoreCase (name))
            return true;

    return packsFolderOf (manager).getChildFile (name).exists();
}

juce::String makeUniquePackName (const PresetManager& manager, const juce::String& wanted)
{
    auto cleaned = juce::File::createLegalFileName (wanted).trim();
    if (cleaned.isEmpty())
        cleaned = Presets::importedPackFallbackName;

    if (! isPackNameTaken (manager, cleaned))
        return cleaned;

    for (int n = 2;; ++n)
        if (const auto candidate = cleaned + " " + juce::String (n); ! isPackNameTaken (manager, candidate))
            return candidate;
}

ImportOutcome finishImport (PresetManager& manager)
{
    ImportOutcome outcome;
    const auto* job = manager.getFinishedImportJob();
    if (job == nullptr)
        return outcome;

    outcome.finished = true;
    if (job->ok)
    {
        if (job->isPresetFile)
            outcome.ok = finishSinglePreset (manager, *job, outcome);
        else if (! job->packFolders.isEmpty())
            outcome.ok = finishPacksArchive (manager, *job, outcome);
        else
            outcome.ok = finishFlatPack (manager, *job, outcome);
    }

    manager.discardImportJob();
    if (outcome.ok)
    {
        manager.rescanUserPresets();
        manager.rebuildList();
    }
    else
    {
        outcome.group = {};
    }
    return outcome;
}

juce::File exportTargetFor (const juce::File& chosen)
{
    if (chosen.getFileExtension().toLowerCase() == Presets::archiveExtension)
        return chosen;
    return chosen.withFileExtension (Presets::archiveExtension);
}

ExportOutcome exportPresetPack (const juce::Array<juce::File>& tickedFiles, const juce::File& chosen)
{
    ExportOutcome outcome;
    outcome.presetCount = tickedFiles.size();

    if (tickedFiles.isEmpty())
    {
        outcome.title = Presets::Texts::nothingSelectedTitle;
        outcome.text = Presets::Texts::nothingSelectedExportText;
        return outcome;
    }

    outcome.target = exportTargetFor (chosen);

    juce::ZipFile::Builder builder;
    juce::StringArray usedNames;
    const auto now = juce::Time::getCurrentTime();
    for (const auto& file : tickedFiles)
    {
        juce::String text;
        if (! readExportablePreset (file, text))
            continue;

        const auto base = exportEntryName (file);
        auto entryName = base;
        // Unique ignoring case: an archive with "Warm" and "warm" could not be imported again
        // on a file system (or by an import) that does not tell the two apart.
        for (int n = 2; usedNames.contains (entryName, true); ++n)
            entryName = base + " " + juce::String (n);
        usedNames.add (entryName);

        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        builder.addEntry (new juce::MemoryInputStream (std::move (bytes)), Presets::exportCompressionLevel,
                          entryName + Presets::presetExtension, now);
        ++outcome.entriesWritten;
    }

    outcome.ok = outcome.entriesWritten > 0 && writeArchive (builder, outcome.target);
    outcome.title = outcome.ok ? Presets::Texts::exportCompleteTitle : Presets::Texts::exportFailedTitle;
    outcome.text = outcome.ok ? "Saved " + outcome.target.getFileName() + " (" + juce::String (outcome.presetCount) + " presets)"
                              : juce::String (Presets::Texts::exportFailedText);
    return outcome;
}
} // namespace Vexoran
