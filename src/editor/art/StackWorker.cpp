/*
 * Decodes the editor's static art layers and renders their StackBases on one low-priority thread
 * that shares a Handoff (mutex, waiting job, finished result, jobWaiting flag) with the editor.
 * post stores the job, drops any finished result, raises the flag, starts the thread on first use
 * and wakes it. The thread swaps the waiting job out under the lock, runs it, and publishes the
 * result only if no newer job or exit request arrived meanwhile. take swaps the result out once.
 * Sprites decoded for a tier are carried between runs, so a superseded job's successor at the same
 * tier resumes rather than decoding everything again.
 */
#include "editor/art/StackWorker.h"

#include "diagnostics/OrphanedThreads.h"

namespace Vexoran::Art
{
class StackWorker::Thread : public juce::Thread
{
public:
    explicit Thread (std::shared_ptr<Handoff> shared) : juce::Thread ("Vexoran art"), handoff (std::move (shared)) {}

    void run() override
    {
        // Live across loop passes so a job cut short leaves its decoded layers for the next job at
        // that tier.
        StackSprites carried;
        float carriedTier = 0.0f;
        // True on close or as soon as post queues a newer job; checked after each layer and
        // between the looks.
        const auto shouldStop = [this] { return threadShouldExit() || handoff->jobWaiting.load(); };

        while (! threadShouldExit())
        {
            std::optional<StackJob> job;
            {
                const std::lock_guard<std::mutex> guard (handoff->lock);
                // The swap empties waiting; clearing the flag under the same lock post uses means
                // a job posted after this point is always seen by shouldStop.
                job.swap (handoff->waiting);
                handoff->jobWaiting.store (false);
            }
            if (! job.has_value())
            {
                // Sleeps until post or stop notifies; the loop then re-checks the exit request and
                // the waiting slot.
                wait (-1);
                continue;
            }

            auto result = StackWorker::run (*job, shouldStop, carried, carriedTier);
            if (shouldStop())
                continue; // superseded or closing: what was decoded for the tier stays carried

            const std::lock_guard<std::mutex> guard (handoff->lock);
            handoff->finished = std::move (result);
        }
    }

private:
    // Shared with the StackWorker so the slots stay alive for a thread that outlives it after
    // being orphaned.
    const std::shared_ptr<Handoff> handoff;
};

StackWorker::StackWorker() : handoff (std::make_shared<Handoff>()) {}

StackWorker::~StackWorker()
{
    stop (0);
}

void StackWorker::post (StackJob job)
{
    {
        const std::lock_guard<std::mutex> guard (handoff->lock);
        handoff->waiting = std::move (job);
        handoff->finished.reset(); // an older answer is of no use once the question changed
        handoff->jobWaiting.store (true);
    }

    if (thread == nullptr)
    {
        // Thread is created lazily; every later post reuses it.
        thread = std::make_unique<Thread> (handoff);
        thread->startThread (juce::Thread::Priority::low);
    }
    thread->notify();
}

std::optional<StackResult> StackWorker::take()
{
    std::optional<StackResult> result;
    const std::lock_guard<std::mutex> guard (handoff->lock);
    result.swap (handoff->finished);
    return result;
}

void StackWorker::stop (int waitMs)
{
    if (thread == nullptr)
        return;
    thread->signalThreadShouldExit();
    thread->notify();
    // Leaves thread null, so a second stop, including the destructor's, returns at once.
    Diagnostics::stopOrOrphan (std::move (thread), waitMs);

    // Pixels still held for the editor go now, not when an orphaned thread ends.
    const std::lock_guard<std::mutex> guard (handoff->lock);
    handoff->waiting.reset();
    handoff->finished.reset();
}

StackResult StackWorker::run (const StackJob& job, const std::function<bool()>& shouldStop, StackSprites& carried, float& carriedTier)
{
    StackResult result;
    result.generation = job.generation;
    result.layers = job.layers;
    // Without decoding, the editor's own layers and tier go back unchanged and decoded stays
    // false.
    result.tier = job.layersTier;

    if (job.needsDecoding())
    {
        // Layers carried from a different tier are useless here, so all are cleared before
        // decoding resumes.
        if (carriedTier != job.tier)
        {
            for (auto& sprite : carried)
                sprite = {};
            carriedTier = job.tier;
        }

        for (size_t i = 0; i < carried.size(); ++i)
        {
            if (carried[i].art.isEmpty()) // a sprite without its placement is a layer not decoded yet
            {
                // Copies the editor's placement for the layer, then replaces its image with one
                // decoded at the job's tier.
                carried[i] = job.layers[i];
                carried[i].image = decodeScaled (job.descriptors[i], job.tier);
            }
            if (shouldStop())
                return {};
        }

        result.layers = carried;
        result.tier = job.tier;
        result.decoded = true;
        // A full set now lives in the result, so the carry is emptied and its tier zeroed for a
        // fresh start next time.
        for (auto& sprite : carried)
            sprite = {};
        carriedTier = 0.0f;
    }

    if (job.wantBases)
        result.bases = StackBases::render (result.layers, job.width, job.height, job.displayScale, shouldStop);
    return result;
}
} // namespace Vexoran::Art
