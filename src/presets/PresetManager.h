#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

namespace Vexoran
{
/** The preset library of one plug-in instance: factory presets, user and pack presets on disk,
    the current preset and its changed mark, favourites and the startup preset name.
    List work runs on the message thread; host threads only restore the current preset under
    the lock and raise the pending notification; the audio thread only touches atomics. */
class PresetManager : private juce::AudioProcessorParameter::Listener
{
public:
    struct PresetEntry
    {
        static constexpr int factoryKind = 0;
        static constexpr int fileKind = 1;

        juce::String name;
        int kind = factoryKind;
        juce::File file;    // empty for factory entries
        juce::String data;  // the document of a factory entry; empty for file entries
        juce::String group; // category, "User Presets" or the pack's folder name

        bool isFile() const noexcept { return kind == fileKind; }
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void presetListChanged() {}
        virtual void currentPresetChanged() {}
    };

    /** Builds the library for the processor. Creates the user data folder when it is missing. */
    PresetManager (juce::AudioProcessorValueTreeState& parameters, juce::AudioProcessor& processor);
    ~PresetManager() override;

    /** The user data folder (Platform::dataFolder), once the folders of earlier releases have
        moved there. */
    static juce::File defaultUserFolder();
    const juce::File& getUserFolder() const noexcept { return userFolder; }

    void rescanUserPresets();
    void rebuildList();

    std::vector<PresetEntry> getEntries() const;
    int getCurrentIndex() const noexcept { return currentIndex.load(); }
    juce::String getCurrentPresetName() const;
    juce::StringArray getGroupNames() const;
    bool isDirty() const noexcept { return dirty.load(); }
    /** True while a preset or a host state is being applied: its parameter changes are not edits. */
    bool isApplying() const noexcept { return applying.load() > 0; }

    bool isFavourite (const juce::String& name) const;
    void toggleFavourite (const juce::String& name);

    juce::String readStartupPreset() const;
    void writeStartupPreset (const juce::String& name);

    /** Applies an entry: every parameter to its default, then to the preset's value. */
    bool loadPreset (int index);
    /** Writes the current sound as a user preset; an existing file of that name is overwritten. */
    bool saveUserPreset (const juce::String& name);
    /** Removes a user or pack preset file, and its pack folder once no preset is left in it. */
    void deleteUserPreset (int index);

    void loadPrevious();
    void loadNext();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    void notifyListChanged();
    void notifyCurrentChanged();

    /** For the editor's timer: delivers the notification a parameter change or a state restore owes. */
    bool handlePendingNotification();

    // For the file operations and the host state block.
    /** Makes the first entry of the kind with exactly this name current, clean, and notifies. */
    bool selectFileEntry (const juce::String& name);
    /** After a removal: the first entry named as the previous current preset, or none; notifies. */
    void reselectByName (const juce::String& previousName);
    /** Restoring host state: the first entry with the name becomes current (−1 when none). */
    void restoreCurrent (const juce::String& name, bool wasDirty);
    /** The name stored with host state: empty when no preset is current. */
    juce::String getStateName() const;

    /** While one of these lives, parameter changes do not mark the preset changed. */
    struct ScopedApplying
    {
        explicit ScopedApplying (PresetManager& m) : manager (m) { ++manager.applying; }
        ~ScopedApplying() { --manager.applying; }
        PresetManager& manager;
    };

    // Pack import. At most one job at a time; finishImport (PresetPacks.h) takes it over once its
    // thread has ended.
    class ImportJob;

    /** Stops any earlier import, then starts one for the source in a fresh staging folder
        (".import-" and 32 hexadecimal digits inside the user data folder). */
    void startImport (const juce::File& source);
    /** Cancels the job and waits at most 150 ms; a thread still running then is handed to the
        process-wide orphaned-thread registry, otherwise the job and its staging folder go. */
    void stopImportJob();
    /** The job once its thread has ended; null while there is none or it still runs. */
    ImportJob* getFinishedImportJob() const;
    bool hasImportJob() const noexcept { return importJob != nullptr; }
    /** Deletes the ended job, and with it whatever is left of its staging folder. */
    void discardImportJob();

    /** Removes a folder directly inside "Packs" once it holds no preset, with whatever else is in it. */
    static void deletePackFolderIfEmpty (const juce::File& folder, const juce::File& packs);


private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    void readFavourites();
    void applyDocument (const juce::ValueTree& sanitised);

    // A count rather than a flag, so a state restore on a host thread and a load on the message
    // thread cannot end each other's quiet period.
    std::atomic<int> applying { 0 };
    juce::AudioProcessorValueTreeState& parameters;
    juce::AudioProcessor& processor;
    juce::File userFolder;
    std::vector<PresetEntry> factoryEntries;
    std::vector<PresetEntry> userEntries;
    juce::CriticalSection lock;
    std::vector<PresetEntry> entries;
    std::atomic<int> currentIndex { -1 };
    std::atomic<bool> dirty { false };
    std::atomic<bool> pendingNotify { false };
    std::set<juce::String> favourites;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<ImportJob> importJob;

    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                   "the audio thread may only touch lock-free atomics");

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

} // namespace Vexoran
