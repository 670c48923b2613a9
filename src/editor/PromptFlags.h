#pragma once

#include "diagnostics/ProcessSession.h"

#include <atomic>

namespace Vexoran::Editor
{
/** Decisions made once per process, whichever editor gets there first: only one editor ever
    considers the crash-report offer, and the update prompt is shown at most once. (These are
    per copy of the code; the crash-report offer is also claimed across copies, see
    ProcessSession::claimCrashOffer().) */
struct PromptFlags
{
    std::atomic<bool> crashOfferConsidered { false };
    std::atomic<bool> updatePromptShown { false };

    /** True for the one caller that switched the flag from false to true. */
    static bool claim (std::atomic<bool>& flag) noexcept
    {
        auto expected = false;
        return flag.compare_exchange_strong (expected, true);
    }

    static PromptFlags& process() noexcept
    {
        static PromptFlags flags;
        return flags;
    }

    /** Tests that open several editors in one process start each from a fresh process. */
    static void resetForTesting() noexcept
    {
        process().crashOfferConsidered = false;
        process().updatePromptShown = false;
        Diagnostics::ProcessSession::getInstance().forgetCrashOfferForTesting();
    }
};
} // namespace Vexoran::Editor
