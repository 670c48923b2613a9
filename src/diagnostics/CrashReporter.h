#pragma once

#include "diagnostics/BackendConfig.h"
#include "diagnostics/ReportText.h"
#include "diagnostics/SendContext.h"
#include "diagnostics/SendJob.h"

#include <memory>

namespace Vexoran::Diagnostics
{
/** The editor's side of crash-report uploads: at most one upload at a time, each with a fresh
    context the editor polls on its timer. Message thread only. */
class CrashReporter
{
public:
    static constexpr int teardownWaitMs = 150;

    CrashReporter() = default;
    ~CrashReporter() { teardown (teardownWaitMs); }

    /** Starts uploading the report with this note, unless an upload still runs (then false). */
    bool startSend (const ReportInfo& pendingReport, const juce::String& note, const BackendConfig& config);

    /** Whether an upload's thread still runs. */
    bool isSending() const;

    /** The current upload's state; Idle before the first. */
    SendState getState() const;

    /** The current upload's reference, once its state is Sent or Failed. */
    juce::String getReference() const;

    /** Cancels the upload in flight and waits up to `waitMs` for its thread; a thread that does
        not stop in time is handed to the orphaned-thread registry. */
    void teardown (int waitMs);

    CrashReporter (const CrashReporter&) = delete;
    CrashReporter& operator= (const CrashReporter&) = delete;

private:
    std::shared_ptr<SendContext> context;
    std::unique_ptr<SendJob> job;
};
} // namespace Vexoran::Diagnostics
