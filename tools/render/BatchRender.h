#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Vexoran::Render
{
/** One file of a batch: where it is read from and where its render goes. */
struct BatchItem
{
    juce::File input;
    juce::File output;
};

struct BatchPlan
{
    std::vector<BatchItem> items;
    juce::StringArray refusals; // files left out before the start, one line each; they count as failed
    juce::String error;         // the whole batch refused; empty when it can start
};

/** The files a batch renders: each INPUT file to DIR/<its name>.wav, each WAV, AIFF or FLAC file
    in an INPUT folder (subfolders included, hidden names and DIR itself left out) to the same
    relative path below DIR. An output that is an input of the batch, or that a file before it
    already renders to, is refused; the same file named twice is rendered once. */
BatchPlan planBatch (const juce::File& workingFolder, const juce::StringArray& inputPaths, const juce::String& outDir);

/** Renders a plan's files on `jobs` threads, each file through a fresh engine set up from the
    options as a single render's is (same seed, preset and settings), so a file's output does
    not depend on the job that rendered it or on the files before it. A failed file is recorded
    and the others go on; a stop request ends every job between blocks, leaving no temporary
    file. The owner polls the counters and the failures while it waits. */
class BatchRun
{
public:
    BatchRun (std::vector<BatchItem> items, const RenderOptions& options, int jobs, std::function<bool()> stopRequested);
    ~BatchRun();

    /** Waits up to the time for every job to end; true once they have. */
    bool waitUntilFinished (int milliseconds);

    /** 0..1, the part of the batch's input bytes rendered so far, files under way included. */
    double progress() const;
    int filesFinished() const noexcept { return rendered.load() + failed.load(); }
    int filesRendered() const noexcept { return rendered.load(); }
    int filesFailed() const noexcept { return failed.load(); }
    int filesInBatch() const noexcept { return static_cast<int> (items.size()); }
    bool wasInterrupted() const noexcept { return interrupted.load(); }

    /** The failure lines recorded since the last call. */
    juce::StringArray takeFailures();

private:
    struct Slot
    {
        std::atomic<int> item { -1 };
        std::atomic<double> fraction { 0.0 };
    };

    void runJob (Slot& slot);
    juce::String renderItem (const BatchItem& item, Slot& slot);

    const std::vector<BatchItem> items;
    const RenderOptions options;
    const std::function<bool()> stopRequested;
    std::vector<double> weights; // each file's share of the input bytes
    std::vector<std::unique_ptr<Slot>> slots;

    std::atomic<int> next { 0 }, rendered { 0 }, failed { 0 }, running { 0 };
    std::atomic<bool> interrupted { false };
    std::atomic<double> finishedWeight { 0.0 };

    std::mutex failuresLock;
    juce::StringArray failures;
    std::mutex finishedLock;
    std::condition_variable finishedSignal;

    std::vector<std::thread> threads; // last: started once everything above is in place

    JUCE_DECLARE_NON_COPYABLE (BatchRun)
};
} // namespace Vexoran::Render
