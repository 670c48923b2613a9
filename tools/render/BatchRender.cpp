/*
 * Turns command-line inputs into a list of input and output files and renders them on worker
 * threads. planBatch expands folders recursively through collectFolder, then refuseCollisions
 * drops outputs that would replace an input or that another file already claims. BatchRun starts
 * its threads in its constructor; each thread claims the next item index from a shared atomic
 * counter, renders it with a fresh processor through renderItem, and adds to the rendered, failed
 * and finished-weight counters. The owner polls progress and the counters, takes failure lines,
 * and waits with waitUntilFinished; the destructor joins every thread.
 */
#include "BatchRender.h"

#include "AudioFiles.h"
#include "EngineSetup.h"
#include "OfflineRender.h"

#include "engine/VexoranAudioProcessor.h"
#include "platform/FolderListing.h"

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>

namespace Vexoran::Render
{
namespace
{
// Recursion stops this many levels below an input folder; files at the deepest level are still
// collected, only its subfolders are not searched.
constexpr int deepestFolder = 64;

bool isAudioFileName (const juce::File& file)
{
    for (const auto* extension : { ".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac" })
        if (file.hasFileExtension (extension))
            return true;
    return false;
}

bool isHidden (const juce::File& file) { return file.getFileName().startsWithChar ('.'); }

// Natural order puts "take 2" before "take 10", so the items come in the same order each run, and
// with them which of two clashing files claims an output first.
std::vector<juce::File> sortedChildren (const juce::File& folder, Platform::ChildKind kind)
{
    auto children = Platform::listChildren (folder, kind);
    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareNatural (b.getFileName()) < 0;
    });
    return children;
}

using FileIdentity = std::pair<dev_t, ino_t>;

// Device and inode name a file whatever path reaches it; stat follows symbolic links, so a link
// and its target get one identity.
bool identityOf (const juce::File& file, FileIdentity& identity)
{
    struct stat info {};
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    identity = { info.st_dev, info.st_ino };
    return true;
}

/** Adds the audio files below the folder. A folder reached again through a link is searched
    once, so a link back up the tree adds nothing twice. */
void collectFolder (const juce::File& root, const juce::File& folder, const juce::File& outDir, int depth, std::vector<BatchItem>& items,
                    std::set<FileIdentity>& searched)
{
    // A folder that cannot be stat'ed, or whose identity is already in searched, is skipped whole.
    if (FileIdentity identity; ! identityOf (folder, identity) || ! searched.insert (identity).second)
        return;

    for (const auto& file : sortedChildren (folder, Platform::ChildKind::files))
        if (! isHidden (file) && isAudioFileName (file))
            items.push_back ({ file, outDir.getChildFile (file.getRelativePathFrom (root)).withFileExtension ("wav") });

    if (depth >= deepestFolder)
        return;
    // The output folder inside an input folder holds earlier renders, not inputs.
    for (const auto& child : sortedChildren (folder, Platform::ChildKind::folders))
        if (! isHidden (child) && ! isSameFile (child, outDir))
            collectFolder (root, child, outDir, depth + 1, items, searched);
}

/** Drops what must not be rendered: an output that would replace an input of the batch (the
    same path, or a link to it), an output another file already renders to; the same input
    named twice for the same output goes once, silently. */
void refuseCollisions (BatchPlan& plan)
{
    // Every input is gathered before any item is judged, so an output equal to a later item's
    // input is refused too.
    std::set<juce::String> inputPaths;
    std::set<FileIdentity> inputIdentities;
    for (const auto& item : plan.items)
    {
        inputPaths.insert (item.input.getFullPathName());
        if (FileIdentity identity; identityOf (item.input, identity))
            inputIdentities.insert (identity);
    }

    std::map<juce::String, juce::File> claimedOutputs; // output path -> the input rendering to it
    std::vector<BatchItem> kept;
    for (const auto& item : plan.items)
    {
        const auto in = item.input.getFullPathName().quoted ('\'');
        const auto out = item.output.getFullPathName().quoted ('\'');
        FileIdentity identity;
        const auto claim = claimedOutputs.find (item.output.getFullPathName());

        if (inputPaths.count (item.output.getFullPathName()) > 0
            || (identityOf (item.output, identity) && inputIdentities.count (identity) > 0))
            plan.refusals.add ("not rendering " + in + ": its output " + out + " is an input file; choose another --out-dir");
        else if (claim != claimedOutputs.end())
        {
            // A second item with a claimed output is dropped without a refusal when it is the same
            // file as the first (named twice, or through a link); only a different input is
            // reported.
            if (! isSameFile (claim->second, item.input))
                plan.refusals.add ("not rendering " + in + ": " + claim->second.getFullPathName().quoted ('\'')
                                   + " is rendered to the same output " + out);
        }
        else
        {
            // The first item to name an output claims it; later items are judged against this
            // claim.
            claimedOutputs.emplace (item.output.getFullPathName(), item.input);
            kept.push_back (item);
        }
    }
    plan.items = std::move (kept);
}

/** Engines are built one at a time: a processor's preset library looks at the user's folders
    (one-time migration, the sweep of interrupted imports) as it is built. */
std::mutex engineSetupLock;
// Serialises the check and creation of output folders between jobs that may need the same folder.
std::mutex outputFoldersLock;
} // namespace

BatchPlan planBatch (const juce::File& workingFolder, const juce::StringArray& inputPaths, const juce::String& outDir)
{
    BatchPlan plan;
    const auto outFolder = workingFolder.getChildFile (outDir);
    if (outFolder.existsAsFile())
    {
        plan.error = "the output folder " + outFolder.getFullPathName().quoted ('\'') + " is a file";
        return plan;
    }

    for (const auto& path : inputPaths)
    {
        const auto input = workingFolder.getChildFile (path);
        // Anything that is not a folder, missing paths included, becomes an item as named;
        // readAudioFile reports a missing file when that item renders.
        if (! input.isDirectory())
        {
            // A named file goes straight into the output folder: in/x.aiff becomes DIR/x.wav.
            plan.items.push_back ({ input, outFolder.getChildFile (input.getFileName()).withFileExtension ("wav") });
            continue;
        }
        // An input folder that is the output folder refuses the whole batch, not just some of its
        // files.
        if (isSameFile (input, outFolder))
        {
            plan.error = "the output folder " + outFolder.getFullPathName().quoted ('\'')
                       + " is an input folder; its renders would replace its files (choose another --out-dir)";
            return plan;
        }
        // searched is fresh for each input folder, so a folder named twice is walked twice;
        // refuseCollisions then drops the repeated items silently.
        std::set<FileIdentity> searched;
        collectFolder (input, input, outFolder, 0, plan.items, searched);
    }

    refuseCollisions (plan);
    // This error is set only when nothing at all was found; if every item was refused, the
    // refusals explain why.
    if (plan.items.empty() && plan.refusals.isEmpty())
        plan.error = "no WAV, AIFF or FLAC files in " + inputPaths.joinIntoString (", ");
    return plan;
}

BatchRun::BatchRun (std::vector<BatchItem> itemsToRender, const RenderOptions& renderOptions, int jobs, std::function<bool()> stop)
    : items (std::move (itemsToRender)), options (renderOptions), stopRequested (std::move (stop))
{
    // Each weight is the file's size over the total: files of 300 and 100 bytes weigh 0.75 and
    // 0.25; a missing or empty file counts as 1 byte.
    double total = 0.0;
    for (const auto& item : items)
    {
        // Empty or missing files still count, so that each step of the bar is a file's worth.
        weights.push_back (static_cast<double> (std::max<juce::int64> (item.input.getSize(), 1)));
        total += weights.back();
    }
    for (auto& weight : weights)
        weight /= total;

    // Threads are at least one and no more than the files: jobs 8 with 3 files runs 3; with no
    // files one thread starts and ends at once.
    const auto threadCount = std::clamp (jobs, 1, std::max (1, static_cast<int> (items.size())));
    // Set before any thread starts, so waitUntilFinished cannot see zero too early.
    running = threadCount;
    for (int i = 0; i < threadCount; ++i)
        slots.push_back (std::make_unique<Slot>());
    for (auto& slot : slots)
        threads.emplace_back ([this, s = slot.get()] { runJob (*s); });
}

BatchRun::~BatchRun()
{
    for (auto& thread : threads)
        thread.join();
}

bool BatchRun::waitUntilFinished (int milliseconds)
{
    std::unique_lock<std::mutex> lock (finishedLock);
    // The predicate is checked under finishedLock, which runJob also holds when it decrements
    // running, so a notify cannot slip between the check and the wait.
    return finishedSignal.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return running.load() == 0; });
}

double BatchRun::progress() const
{
    // Finished files add their whole weight and a file under way adds its fraction of it: weights
    // 0.75 and 0.25, the first done and the second half rendered, give 0.75 + 0.5 × 0.25 = 0.875.
    auto done = finishedWeight.load();
    for (const auto& slot : slots)
        if (const auto item = slot->item.load(); item >= 0)
            done += slot->fraction.load() * weights[static_cast<size_t> (item)];
    return std::clamp (done, 0.0, 1.0);
}

juce::StringArray BatchRun::takeFailures()
{
    // Copies and clears under the lock, so each failure line is returned once.
    const std::lock_guard<std::mutex> lock (failuresLock);
    auto taken = failures;
    failures.clear();
    return taken;
}

void BatchRun::runJob (Slot& slot)
{
    for (;;)
    {
        // fetch_add hands each index to one thread only; an index past the end ends the job.
        const auto index = next.fetch_add (1);
        if (index >= static_cast<int> (items.size()))
            break;
        // Stop is checked before each new file; a stop within a file comes through the render's
        // own check between blocks.
        if (stopRequested())
        {
            interrupted = true;
            break;
        }

        // The fraction is reset before the item is published, so progress never pairs the new item
        // with the old fraction.
        slot.fraction = 0.0;
        slot.item = index;
        const auto error = renderItem (items[static_cast<size_t> (index)], slot);
        // Cleared before finishedWeight grows, so progress may briefly leave this file out but
        // never counts it twice.
        slot.item = -1;

        // Once any job has been interrupted, this one stops without counting the file it just
        // ended as rendered or failed, and without adding its weight.
        if (interrupted.load())
            break;

        if (error.isNotEmpty())
        {
            const std::lock_guard<std::mutex> lock (failuresLock);
            failures.add (error);
            ++failed;
        }
        else
            ++rendered;

        const auto weight = weights[static_cast<size_t> (index)];
        // The compare-exchange loop adds the weight atomically; a failed exchange reloads before
        // and tries again.
        for (auto before = finishedWeight.load(); ! finishedWeight.compare_exchange_weak (before, before + weight);)
        {
        }
    }

    {
        const std::lock_guard<std::mutex> lock (finishedLock);
        --running;
    }
    // Every job notifies; only the last decrement makes the wait's predicate true.
    finishedSignal.notify_all();
}

juce::String BatchRun::renderItem (const BatchItem& item, Slot& slot)
{
    // The input is read before an engine is built, so an unreadable file costs no engine setup.
    const auto input = readAudioFile (item.input);
    if (input.error.isNotEmpty())
        return input.error;

    std::unique_ptr<VexoranAudioProcessor> processor;
    {
        // The lock spans setUpEngine too, whose preset step goes through the processor's preset
        // manager.
        const std::lock_guard<std::mutex> lock (engineSetupLock);
        processor = std::make_unique<VexoranAudioProcessor>();
        if (const auto error = setUpEngine (*processor, options); error.isNotEmpty())
            return error;
    }

    {
        const std::lock_guard<std::mutex> lock (outputFoldersLock);
        const auto folder = item.output.getParentDirectory();
        // An existing folder is fine; otherwise createDirectory makes it together with any missing
        // parents.
        if (! folder.isDirectory() && ! folder.createDirectory())
            return "cannot create the folder " + folder.getFullPathName().quoted ('\'');
    }

    RenderSettings settings;
    settings.sampleRate = input.sampleRate;
    settings.blockSize = options.blockSize;
    settings.keepLatency = options.keepLatency;
    // The render thread writes the slot's fraction here while progress reads it from the owner's
    // thread.
    settings.onProgress = [&slot] (double fraction) { slot.fraction = fraction; };
    settings.stopRequested = stopRequested;

    const auto result = renderToWavFile (*processor, input.audio, settings, item.output, options.bitDepth);
    // The shared flag makes every job stop taking new files.
    if (result.interrupted)
        interrupted = true;
    if (result.error.isNotEmpty())
        return "cannot render " + item.input.getFullPathName().quoted ('\'') + ": " + result.error;
    return {};
}
} // namespace Vexoran::Render
