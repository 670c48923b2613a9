#pragma once

#include "diagnostics/BackendClient.h"
#include "diagnostics/ReportText.h"
#include "diagnostics/SendContext.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Vexoran::Diagnostics
{
/** Uploads one report on its own thread and publishes the outcome into its context. Nothing is
    retried or stored: a failure is reported, and the user may send again. */
class SendJob : public juce::Thread
{
public:
    static constexpr int referenceLength = 64;
    static constexpr const char* functionPath = "/functions/v1/crash-report";

    SendJob (ReportInfo report, std::shared_ptr<SendContext> context, std::unique_ptr<BackendClient> client);
    ~SendJob() override;

    void run() override;

    /** Cancels the connection in flight, and any that would follow. Any thread. */
    void cancel() { client->cancel(); }

    /** The report's JSON object: the non-empty fields in the fixed order, then after_crash. */
    static juce::var buildBody (const ReportInfo& report);

    /** The reference an answer carries ("reference", else "report_id", else "id"), cut to 64
        characters; empty when there is none or it is not printable text on one line. */
    static juce::String referenceFrom (const juce::var& answer);

private:
    const ReportInfo report;
    const std::shared_ptr<SendContext> context;
    const std::unique_ptr<BackendClient> client;
};
} // namespace Vexoran::Diagnostics
