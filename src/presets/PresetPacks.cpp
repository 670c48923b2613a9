#include "presets/PresetPacks.h"

#include "diagnostics/FileContent.h"
#include "platform/FolderListing.h"
#include "platform/SafeFiles.h"
#include "platform/Utf8.h"
#include "presets/ImportJob.h"
#include "presets/PresetConstants.h"
#include "presets/PresetFiles.h"

namespace Vexoran
{
namespace
{
constexpr int maxNameAttempts = 100;                       // names tried per move while other imports keep taking them
constexpr const char* publishPlanFileName = ".packs-plan"; // a leading dot: no staged pack or preset can have the name
constexpr size_t maxPublishPlanBytes = 1 << 20;            // 1,024 lines of two names each, with room
constexpr size_t maxSweptNames = 1 << 20;                  // entries of the user data folder looked at for staging folders
constexpr int sweepWaitMs = 500;                           // for an import that is making its staging folder right now

juce::File packsFolderOf (const PresetManager& manager) { return manager.getUserFolder().getChildFile (Presets::packsFolderName); }

Platform::FolderHandle openOwnFolder (const juce::File& folder)
{
    return Platform::openFolder (Platform::resolvedFolder (folder), Platform::FolderCreation::openOnly);
}

/** makeUniquePackName, avoiding also the reserved names (ignoring case): those this import has
    chosen for other packs, and those it has already found taken. */
juce::String choosePackName (const PresetManager& manager, const juce::String& wanted, const juce::StringArray& reserved)
{
    auto name = makeUniquePackName (manager, wanted);
    for (int k = 2; reserved.contains (name, true); ++k)
        name = makeUniquePackName (manager, wanted + " " + juce::String (k));
    return name;
}

bool finishSinglePreset (PresetManager& manager, const PresetManager::ImportJob& job, ImportOutcome& outcome)
{
    const auto staged = Platform::listChildren (job.staging, Platform::ChildKind::files);
    if (staged.size() != 1 || ! staged.front().getFileName().endsWithIgnoreCase (Presets::presetExtension))
        return false;

    const auto name = juce::File::createLegalFileName (job.name);
    const auto& folder = manager.getUserFolder();
    const auto targetFor = [&] (int n) {
        return folder.getChildFile ((n < 2 ? name : name + " " + juce::String (n)) + Presets::presetExtension);
    };

    auto n = 1;
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt, ++n)
    {
        while (targetFor (n).exists())
            ++n;

        const auto moved = Platform::moveUnlessTaken (staged.front(), targetFor (n));
        if (moved == Platform::MoveResult::failed)
            return false;
        if (moved == Platform::MoveResult::moved)
        {
            Platform::deleteFolderTree (job.staging);
            outcome.group = Presets::userPresetsGroup;
            return true;
        }
    }
    return false;
}

/** Moves every pack the plan shows as published back into the staging folder. A pack that is
    still staged never moved, so whatever holds its planned name in "Packs" belongs to someone
    else and stays. */
void withdrawPublishedPacks (const juce::File& staging, const juce::File& packs, const PackPublishPlan& plan)
{
    const auto stagingFolder = openOwnFolder (staging);
    const auto packsFolder = openOwnFolder (packs);
    if (! stagingFolder.isOpen() || ! packsFolder.isOpen())
        return;

    for (int i = 0; i < plan.stagedFolders.size(); ++i)
    {
        const auto stagedName = plan.stagedFolders[i].toStdString();
        const auto packName = plan.packNames[i].toStdString();
        if (Platform::getEntryType (stagingFolder, stagedName) != Platform::EntryType::missing
            || Platform::getEntryType (packsFolder, packName) != Platform::EntryType::folder)
            continue;

        const auto published = packs.getChildFile (plan.packNames[i]);
        if (! Platform::moveWithoutReplacing (published, staging.getChildFile (plan.stagedFolders[i])))
            Platform::deleteFolderTree (published);
    }
}

/** One rename into "Packs"; when the planned name has been taken meanwhile (another import,
    another instance), the next free one, written into the plan before the move so that the
    sweep always knows where the pack went. */
bool publishPack (const PresetManager& manager, const juce::File& staging, const juce::File& packs, PackPublishPlan& plan, int index)
{
    const auto staged = staging.getChildFile (plan.stagedFolders[index]);
    juce::StringArray taken;
    for (int attempt = 1;; ++attempt)
    {
        const auto moved = Platform::moveUnlessTaken (staged, packs.getChildFile (plan.packNames[index]));
        if (moved != Platform::MoveResult::targetTaken || attempt == maxNameAttempts)
            return moved == Platform::MoveResult::moved;

        taken.add (plan.packNames[index]);
        auto reserved = plan.packNames;
        reserved.remove (index);
        reserved.addArray (taken);
        plan.packNames.set (index, choosePackName (manager, plan.stagedFolders[index], reserved));
        if (! writePackPublishPlan (staging, plan))
            return false;
    }
}

bool finishPacksArchive (PresetManager& manager, const PresetManager::ImportJob& job, ImportOutcome& outcome)
{
    const auto packs = packsFolderOf (manager);
    if (! packs.createDirectory())
        return false;

    PackPublishPlan plan;
    for (const auto& folder : job.packFolders)
    {
        plan.packNames.add (choosePackName (manager, folder, plan.packNames));
        plan.stagedFolders.add (folder);
    }

    if (! writePackPublishPlan (job.staging, plan))
        return false;

    const auto planFile = job.staging.getChildFile (publishPlanFileName);
    for (int i = 0; i < plan.stagedFolders.size(); ++i)
    {
        if (! publishPack (manager, job.staging, packs, plan, i))
        {
            withdrawPublishedPacks (job.staging, packs, plan);
            return false;
        }
    }

    // Removing the plan is the moment the import is done: up to here a crash takes it all back.
    if (! planFile.deleteFile())
    {
        withdrawPublishedPacks (job.staging, packs, plan);
        return false;
    }

    outcome.group = plan.packNames[0];
    Platform::deleteFolderTree (job.staging);
    return true;
}

bool finishFlatPack (PresetManager& manager, const PresetManager::ImportJob& job, ImportOutcome& outcome)
{
    const auto packs = packsFolderOf (manager);
    if (! packs.createDirectory())
        return false;

    juce::StringArray taken;
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt)
    {
        const auto name = choosePackName (manager, job.name, taken);
        const auto moved = Platform::moveUnlessTaken (job.staging, packs.getChildFile (name));
        if (moved == Platform::MoveResult::moved)
        {
            outcome.group = name;
            return true;
        }
        if (moved == Platform::MoveResult::failed)
            return false;
        taken.add (name);
    }
    return false;
}

/** A name read back from a plan: one plain folder name, as finishPacksArchive writes them. */
bool isPlanName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.containsChar ('/') || name.containsChar ('\\'))
        return false;
    for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c)
        if (*c < 0x20 || *c == 0x7f)
            return false;
    return true;
}

void sweepStagingFolder (const juce::File& userFolder, const std::string& name)
{
    const auto staging = userFolder.getChildFile (juce::String::fromUTF8 (name.c_str(), static_cast<int> (name.size())));
    PackPublishPlan plan;
    if (readPackPublishPlan (staging, plan))
        withdrawPublishedPacks (staging, userFolder.getChildFile (Presets::packsFolderName), plan);

    // The plan goes first: a sweep cut short later must not find it beside a half-removed folder
    // and take a pack that another import has put under a planned name since.
    staging.getChildFile (publishPlanFileName).deleteFile();
    Platform::deleteFolderTree (staging);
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

/** The time to hand JUCE 7.0.5's ZIP writer for an entry stamped `stamp`. The format keeps the
    seconds halved in five bits, and that writer stores them unhalved (40 s reads as one minute
    and 16 s later); given the seconds already halved it stores the right field. Date, hours and
    minutes stay as they are. */
juce::Time zipWriterTimeFor (juce::Time stamp)
{
    return juce::Time (stamp.getYear(), stamp.getMonth(), stamp.getDayOfMonth(), stamp.getHours(), stamp.getMinutes(),
                       stamp.getSeconds() / 2, 0, true);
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

bool writePackPublishPlan (const juce::File& staging, const PackPublishPlan& plan)
{
    juce::StringArray lines;
    for (int i = 0; i < plan.stagedFolders.size(); ++i)
        lines.add (plan.stagedFolders[i] + "\t" + plan.packNames[i]);
    return replaceFileWithText (staging.getChildFile (publishPlanFileName), lines.joinIntoString ("\n"));
}

bool readPackPublishPlan (const juce::File& staging, PackPublishPlan& plan)
{
    plan = {};
    std::string bytes;
    if (! Diagnostics::readSmallFile (staging.getChildFile (publishPlanFileName), maxPublishPlanBytes, bytes)
        || ! Platform::isWellFormedUtf8 (bytes.data(), bytes.size()))
        return false;

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())));
    for (const auto& line : lines)
    {
        const auto staged = line.upToFirstOccurrenceOf ("\t", false, false);
        const auto pack = line.fromFirstOccurrenceOf ("\t", false, false);
        if (! line.containsChar ('\t') || ! isPlanName (staged) || ! isPlanName (pack))
            return false;
        plan.stagedFolders.add (staged);
        plan.packNames.add (pack);
    }
    return ! plan.stagedFolders.isEmpty();
}

void removeInterruptedImports (const juce::File& userFolder)
{
    // Holding the user data folder's lock: an import makes and locks its staging folder under
    // the same lock, so none is ever seen here between the two. Without locks nothing can tell
    // a running import from an interrupted one, and nothing is removed.
    const auto folder = openOwnFolder (userFolder);
    if (Platform::lockFolder (folder, sweepWaitMs) != Platform::LockResult::locked)
        return;

    std::vector<std::string> names;
    Platform::listFolder (folder, maxSweptNames, names);
    for (const auto& name : names)
    {
        if (! isStagingFolderName (name) || Platform::getEntryType (folder, name) != Platform::EntryType::folder)
            continue;

        const auto staging = Platform::openFolder (folder, { name }, Platform::FolderCreation::openOnly);
        if (Platform::tryLockFolder (staging) == Platform::LockResult::locked)
            sweepStagingFolder (userFolder, name);
    }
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

ExportOutcome exportPresetPack (const juce::Array<juce::File>& tickedFiles, const juce::File& chosen, juce::Time stamp)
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
    const auto entryTime = zipWriterTimeFor (stamp);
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
                          entryName + Presets::presetExtension, entryTime);
        ++outcome.entriesWritten;
    }

    outcome.ok = outcome.entriesWritten > 0 && writeArchive (builder, outcome.target);
    outcome.title = outcome.ok ? Presets::Texts::exportCompleteTitle : Presets::Texts::exportFailedTitle;
    outcome.text = outcome.ok ? "Saved " + outcome.target.getFileName() + " (" + juce::String (outcome.presetCount) + " presets)"
                              : juce::String (Presets::Texts::exportFailedText);
    return outcome;
}
} // namespace Vexoran
