#pragma once

#include "editor/art/ArtResources.h"
#include "editor/art/StackBases.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace Vexoran::Art
{
/** What the editor asks of its art worker: the static layers at a tier (decoded here unless
    the layers it passes already have it), and optionally the looks of StackBases for one
    window size.
*/
struct StackJob
{
    uint64_t generation = 0; // the editor's count of releases: a result of an older one is stale
    float tier = 0.0f;
    std::array<ResourceDescriptor, numStackLayers> descriptors;
    StackSprites layers; // what the editor holds, images shared read-only
    float layersTier = 0.0f;
    bool wantBases = false;
    int width = 0, height = 0;
    float displayScale = 1.0f;

    bool needsDecoding() const noexcept { return layersTier + 0.001f < tier; }
};

struct StackResult
{
    uint64_t generation = 0;
    float tier = 0.0f;
    StackSprites layers;
    bool decoded = false; // the layers are new, decoded for this job
    StackBases bases;     // invalid when not asked for, or when they could not be allocated
};

/** Decodes and renders the static stack off the message thread.

    The editor posts a job and polls for the result from its timer; neither side ever waits
    for the other beyond a mutex held while a job or a result changes hands. A job posted
    while another runs replaces any job still waiting and makes the running one stop at its
    next step, keeping what it already decoded for the tier. Images cross threads only as
    shared, read-only pixels; the worker never touches the image cache, the editor or the
    art source.
*/
class StackWorker
{
public:
    StackWorker();
    ~StackWorker();

    /** Hands a job over (starting the thread the first time); a job not started yet is replaced. */
    void post (StackJob job);

    /** The latest finished result, once; nothing when none is ready. */
    std::optional<StackResult> take();

    /** Asks the thread to stop and waits up to `waitMs` for it; a thread still decoding then
        goes to the orphaned-thread registry and finishes on its own. Idempotent.
    */
    void stop (int waitMs);

    /** Decodes one job's layers and renders its bases on the calling thread. */
    static StackResult run (const StackJob& job, const std::function<bool()>& shouldStop, StackSprites& carried, float& carriedTier);

private:
    struct Handoff
    {
        std::mutex lock;
        std::optional<StackJob> waiting;
        std::optional<StackResult> finished;
        std::atomic<bool> jobWaiting { false };
    };

    class Thread;

    std::shared_ptr<Handoff> handoff;
    std::unique_ptr<juce::Thread> thread;

    JUCE_DECLARE_NON_COPYABLE (StackWorker)
};
} // namespace Vexoran::Art
