/*
 * Keeps the browsable list of factory and user presets, the current selection and a changed mark,
 * and applies preset documents to the processor's parameters. Construction runs the legacy
 * migration, ensures the user folder, builds the factory entries, scans the disk, builds the list,
 * reads favourites and only then listens to every parameter. entries and currentIndex are shared
 * under `lock`. currentIndex and dirty are atomics because parameterValueChanged runs on any
 * thread; it only raises pendingNotify, and handlePendingNotification later sends
 * currentPresetChanged. Imports run on an ImportJob thread, and a job that does not stop in time
 * is handed to the orphaned-thread keeper.
 */
#include "presets/PresetManager.h"

#include "diagnostics/OrphanedThreads.h"
#include "engine/ParameterLayout.h"
#include "diagnostics/FileContent.h"
#include "diagnostics/SupportFolder.h"
#include "platform/FolderListing.h"
#include "platform/UserFolders.h"
#include "presets/ImportJob.h"
#include "presets/FactoryPresets.h"
#include "presets/LegacyMigration.h"
#include "presets/PresetConstants.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFiles.h"
#include "presets/PresetPacks.h"

#include <algorithm>

namespace Vexoran
{
namespace
{
using Entry = PresetManager::PresetEntry;

// Case-insensitive, so "Pad.PRESET" counts.
bool isPresetFileName (const juce::File& file) { return file.getFileName().endsWithIgnoreCase (Presets::presetExtension); }

/** The size of the text as a preset file holds it: UTF-8 with CR LF line ends. */
size_t bytesOnDisk (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return bytes.getDataSize();
}

/** A file that could never be loaded (over the document limit) is not offered in the list. */
bool isListablePreset (const juce::File& file)
{
    // A file of exactly the document limit is still listed.
    return isPresetFileName (file) && file.getSize() <= static_cast<juce::int64> (Presets::maxDocumentBytes);
}

std::vector<juce::File> sortedChildren (const juce::File& folder, Platform::ChildKind kind)
{
    auto found = Platform::listChildren (folder, kind);
    if (kind == Platform::ChildKind::files)
        found.erase (std::remove_if (found.begin(), found.end(), [] (const juce::File& f) { return ! isListablePreset (f); }), found.end());

    // The full-path order fixes the order of equal names that rebuildList later keeps.
    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    return found;
}

void appendFileEntries (std::vector<Entry>& list, const juce::File& folder, const juce::String& group)
{
    for (const auto& file : sortedChildren (folder, Platform::ChildKind::files))
        list.push_back ({ file.getFileNameWithoutExtension(), Entry::fileKind, file, {}, group });
}

} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& tree, juce::AudioProcessor& owner)
    : parameters (tree), processor (owner)
{
    // The library asks for this before the user data folder is first touched.
    migrateLegacyPresetsOnce();

    userFolder = defaultUserFolder();
    if (! userFolder.isDirectory())
        userFolder.createDirectory();
    removeInterruptedImports (userFolder);

    for (const auto& preset : factoryPresets())
        factoryEntries.push_back ({ preset.name, Entry::factoryKind, {}, factoryPresetDocument (preset), preset.category });

    rescanUserPresets();
    rebuildList();
    readFavourites();

    // Listening starts last, once the list and favourites are in place; the destructor detaches
    // from the same parameters.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

PresetManager::~PresetManager()
{
    stopImportJob();

    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

juce::File PresetManager::defaultUserFolder()
{
    Diagnostics::settleUserFolders();
    return Platform::dataFolder();
}

void PresetManager::startImport (const juce::File& source)
{
    if (source.getFullPathName().isEmpty())
        return; // the chooser was dismissed

    // Only one job at a time: any earlier one is stopped before a new staging folder is named.
    stopImportJob();

    // A fresh UUID per import keeps staging folders from clashing with each other or with
    // leftovers.
    const auto staging = userFolder.getChildFile (Presets::stagingPrefix + juce::Uuid().toString());
    importJob = std::make_unique<ImportJob> (source, staging);
    // A job whose thread never started is marked cancelled and, not running, is reported by
    // getFinishedImportJob.
    if (! importJob->startThread())
        importJob->cancelled = true;
}

void PresetManager::stopImportJob()
{
    if (importJob == nullptr)
        return;

    // Sets the cancel flag, asks the thread to exit and wakes it from any wait, then waits at most
    // 150 ms.
    importJob->cancelled = true;
    importJob->signalThreadShouldExit();
    importJob->notify();

    if (importJob->waitForThreadToExit (Presets::stopImportWaitMs))
        importJob.reset();
    else
        Diagnostics::orphanedThreads().adopt (std::move (importJob));
}

PresetManager::ImportJob* PresetManager::getFinishedImportJob() const
{
    // Non-null only while a job exists and its thread has stopped; the caller reads the result,
    // then calls discardImportJob.
    return importJob != nullptr && ! importJob->isThreadRunning() ? importJob.get() : nullptr;
}

void PresetManager::discardImportJob()
{
    if (getFinishedImportJob() != nullptr)
        importJob.reset();
}

void PresetManager::rescanUserPresets()
{
    // Cleared first, so a missing folder leaves no user entries.
    userEntries.clear();

    if (userFolder.getFullPathName().isEmpty() || ! userFolder.isDirectory())
        return;

    // Top-level files form "User Presets"; each folder directly under Packs is a group named after
    // the folder, and deeper folders are not scanned.
    appendFileEntries (userEntries, userFolder, Presets::userPresetsGroup);

    const auto packs = userFolder.getChildFile (Presets::packsFolderName);
    if (packs.isDirectory())
        for (const auto& pack : sortedChildren (packs, Platform::ChildKind::folders))
            appendFileEntries (userEntries, pack, pack.getFileName());
}

void PresetManager::rebuildList()
{
    auto sorted = userEntries;
    // Stable and case-insensitive: two "Bass" presets keep their full-path order from the scan.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Entry& a, const Entry& b) {
        return a.name.compareIgnoreCase (b.name) < 0;
    });

    {
        const juce::ScopedLock sl (lock);
        const auto index = currentIndex.load();
        // The current name is remembered before entries are replaced and looked up again
        // afterwards; the first match wins, factory entries first, and a vanished name leaves no
        // selection.
        const auto remembered = juce::isPositiveAndBelow (index, static_cast<int> (entries.size())) ? entries[static_cast<size_t> (index)].name
                                                                                                    : juce::String();
        // Factory entries always come first in their own order, so every user entry's index shifts
        // when the user list changes.
        entries = factoryEntries;
        entries.insert (entries.end(), sorted.begin(), sorted.end());

        auto found = -1;
        if (remembered.isNotEmpty())
            for (size_t i = 0; i < entries.size() && found < 0; ++i)
                if (entries[i].name == remembered)
                    found = static_cast<int> (i);
        currentIndex.store (found);
    }

    // Listeners are called after the lock is released.
    notifyListChanged();
}

std::vector<PresetManager::PresetEntry> PresetManager::getEntries() const
{
    const juce::ScopedLock sl (lock);
    return entries;
}

juce::String PresetManager::getCurrentPresetName() const
{
    const auto name = getStateName();
    // With no selection the name shown is "Init".
    return name.isEmpty() ? juce::String (Presets::initPresetName) : name;
}

juce::String PresetManager::getStateName() const
{
    const juce::ScopedLock sl (lock);
    const auto index = currentIndex.load();
    return juce::isPositiveAndBelow (index, static_cast<int> (entries.size())) ? entries[static_cast<size_t> (index)].name : juce::String();
}

juce::StringArray PresetManager::getGroupNames() const
{
    juce::StringArray groups;
    for (const auto& entry : factoryEntries)
        if (entry.group.isNotEmpty())
            groups.addIfNotAlreadyThere (entry.group);

    // "User Presets" appears only when a top-level user file exists; pack groups follow, sorted
    // ignoring case.
    const auto hasTopLevel = std::any_of (userEntries.begin(), userEntries.end(), [] (const Entry& e) { return e.group == Presets::userPresetsGroup; });
    if (hasTopLevel)
        groups.add (Presets::userPresetsGroup);

    juce::StringArray packs;
    for (const auto& entry : userEntries)
        if (entry.group != Presets::userPresetsGroup)
            packs.addIfNotAlreadyThere (entry.group);
    packs.sort (true);

    groups.addArray (packs);
    return groups;
}

bool PresetManager::isFavourite (const juce::String& name) const
{
    // Favourites are keyed by name alone, so equal names in different groups share a star.
    return favourites.count (name) > 0;
}

void PresetManager::toggleFavourite (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // erase reports 0 when the name was absent, so this toggles.
    if (favourites.erase (name) == 0)
        favourites.insert (name);

    juce::StringArray lines;
    for (const auto& favourite : favourites)
        lines.add (favourite);

    // A failed write is not reported: the set in memory keeps the change.
    replaceFileWithText (userFolder.getChildFile (Presets::favouritesFileName), lines.joinIntoString ("\n"));
    notifyListChanged();
}

void PresetManager::readFavourites()
{
    // Cleared first, so an unreadable or oversized file leaves no favourites.
    favourites.clear();
    std::string bytes;
    if (! Diagnostics::readSmallFile (userFolder.getChildFile (Presets::favouritesFileName), Presets::maxListFileBytes, bytes))
        return;

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())));
    // Lines are trimmed and blank ones skipped.
    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            favourites.insert (line.trim());
}

juce::String PresetManager::readStartupPreset() const
{
    std::string bytes;
    if (! Diagnostics::readSmallFile (userFolder.getChildFile (Presets::startupFileName), Presets::maxNameFileBytes, bytes))
        return {};
    // The whole file, trimmed, is one name.
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())).trim();
}

void PresetManager::writeStartupPreset (const juce::String& name)
{
    const auto file = userFolder.getChildFile (Presets::startupFileName);
    // An empty name removes the file rather than writing an empty one.
    if (name.isEmpty())
        file.deleteFile();
    else
        replaceFileWithText (file, name);
}

bool PresetManager::loadPreset (int index)
{
    Entry entry;
    {
        const juce::ScopedLock sl (lock);
        if (! juce::isPositiveAndBelow (index, static_cast<int> (entries.size())))
            return false;
        entry = entries[static_cast<size_t> (index)];
    }

    // The entry was copied under the lock, so the file read and parse below run without holding
    // it.
    juce::String text = entry.data;
    if (entry.isFile() && ! readPresetFile (entry.file, text))
        return false;

    if (text.isEmpty())
        return false;

    const auto document = parseGuardedXml (text);
    if (document == nullptr)
        return false;

    // sanitiseState yields every parameter, so missing or bad values fall back to defaults.
    applyDocument (sanitiseState (*document, parameters));

    // The index and the changed mark are set only after every value has been applied.
    currentIndex.exchange (index);
    dirty.store (false);
    notifyCurrentChanged();
    return true;
}

void PresetManager::applyDocument (const juce::ValueTree& sanitised)
{
    const ScopedApplying quiet (*this);

    for (const auto& spec : parameterSpecs())
        if (auto* parameter = parameters.getParameter (spec.id))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto& child : sanitised)
    {
        const auto id = child.getProperty (Presets::idAttribute).toString();
        if (id.isEmpty())
            continue;

        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (child.getProperty (Presets::valueAttribute))));
    }
}

bool PresetManager::saveUserPreset (const juce::String& name)
{
    const auto cleaned = cleanPresetName (name);
    if (cleaned.isEmpty())
        return false;

    const auto target = userFolder.getChildFile (cleaned + Presets::presetExtension);
    // Only new names must pass the validity rule; an existing file may be overwritten under its
    // own name.
    if (! target.existsAsFile() && ! isValidPresetName (cleaned))
        return false;

    auto state = parameters.copyState();
    // The session's preset name and changed mark are stripped so a saved file does not carry them.
    state.removeProperty (Presets::presetNameAttribute, nullptr);
    state.removeProperty (Presets::presetDirtyAttribute, nullptr);

    const auto xml = state.createXml();
    const auto text = xml != nullptr ? toPresetFileText (*xml) : juce::String();
    // A file over the read limit could be written but never loaded again: refuse it, and leave
    // any preset of that name as it was.
    if (text.isEmpty() || bytesOnDisk (text) > Presets::maxDocumentBytes || ! replaceFileWithText (target, text))
        return false;

    rescanUserPresets();
    rebuildList();
    // Selecting the saved entry also clears the changed mark.
    selectFileEntry (cleaned);
    return true;
}

void PresetManager::deleteUserPreset (int index)
{
    Entry entry;
    {
        const juce::ScopedLock sl (lock);
        // Only file entries can be deleted; factory entries are ignored.
        if (! juce::isPositiveAndBelow (index, static_cast<int> (entries.size())) || ! entries[static_cast<size_t> (index)].isFile())
            return;
        entry = entries[static_cast<size_t> (index)];
    }

    // Taken before deletion so the selection can be found again by name once indices shift.
    const auto previous = getStateName();

    if (! entry.file.deleteFile())
        return;

    // A pack folder left with no preset files is removed.
    deletePackFolderIfEmpty (entry.file.getParentDirectory(), userFolder.getChildFile (Presets::packsFolderName));

    rescanUserPresets();
    rebuildList();

    if (previous.isNotEmpty())
        reselectByName (previous);
}

void PresetManager::deletePackFolderIfEmpty (const juce::File& folder, const juce::File& packs)
{
    // Only folders directly inside Packs qualify, compared ignoring case, so the user folder
    // itself is never removed.
    const auto sitsInPacks = folder.getParentDirectory().getFullPathName().equalsIgnoreCase (packs.getFullPathName());
    if (! sitsInPacks)
        return;

    const auto files = Platform::listChildren (folder, Platform::ChildKind::files);
    // Files that are not presets do not keep the folder; they are deleted with it.
    if (std::none_of (files.begin(), files.end(), isPresetFileName))
        Platform::deleteFolderTree (folder);
}

void PresetManager::loadPrevious()
{
    const auto size = static_cast<int> (getEntries().size());
    if (size == 0)
        return;

    const auto current = currentIndex.load();
    // Wraps around: with 5 entries, from index 0 or no selection it goes to index 4; a failed load
    // leaves the index unchanged.
    loadPreset (current <= 0 ? size - 1 : current - 1);
}

void PresetManager::loadNext()
{
    const auto size = static_cast<int> (getEntries().size());
    if (size == 0)
        return;

    const auto current = currentIndex.load();
    // No selection goes to index 0; with 5 entries, index 4 wraps to 0.
    loadPreset (current < 0 ? 0 : (current + 1) % size);
}

void PresetManager::notifyListChanged()
{
    listeners.call ([] (Listener& l) { l.presetListChanged(); });
}

void PresetManager::notifyCurrentChanged()
{
    listeners.call ([] (Listener& l) { l.currentPresetChanged(); });
}

bool PresetManager::handlePendingNotification()
{
    // The exchange clears the flag, so each raised flag is delivered exactly once.
    if (! pendingNotify.exchange (false))
        return false;

    notifyCurrentChanged();
    return true;
}

bool PresetManager::selectFileEntry (const juce::String& name)
{
    auto found = -1;
    {
        const juce::ScopedLock sl (lock);
        // Factory entries of the same name are skipped.
        for (size_t i = 0; i < entries.size() && found < 0; ++i)
            if (entries[i].isFile() && entries[i].name == name)
                found = static_cast<int> (i);
        if (found >= 0)
            currentIndex.exchange (found);
    }

    if (found < 0)
        return false;

    dirty.store (false);
    notifyCurrentChanged();
    return true;
}

void PresetManager::reselectByName (const juce::String& previousName)
{
    {
        const juce::ScopedLock sl (lock);
        // Reset first, so a name no longer present leaves no selection; the changed mark is left
        // alone.
        currentIndex.exchange (-1);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].name == previousName)
            {
                currentIndex.exchange (static_cast<int> (i));
                break;
            }
        }
    }
    notifyCurrentChanged();
}

void PresetManager::restoreCurrent (const juce::String& name, bool wasDirty)
{
    auto found = -1;
    {
        const juce::ScopedLock sl (lock);
        if (name.isNotEmpty())
            for (size_t i = 0; i < entries.size() && found < 0; ++i)
                if (entries[i].name == name)
                    found = static_cast<int> (i);
        // The notification is deferred through pendingNotify rather than sent here.
        currentIndex.exchange (found);
    }

    // The changed mark survives only when the named entry was found.
    dirty.store (wasDirty && found >= 0);
    pendingNotify.store (true);
}

void PresetManager::parameterValueChanged (int, float)
{
    // Runs on whatever thread changed the parameter, the audio thread included: atomics only.
    if (applying.load() > 0 || currentIndex.load() < 0)
        return;

    auto expected = false;
    // Only the first change after a clean state raises the flag; later ones do nothing until dirty
    // is cleared.
    if (dirty.compare_exchange_strong (expected, true))
        pendingNotify.store (true);
}

} // namespace Vexoran
