/*
 * Runs one report upload on a juce::Thread. run builds the JSON body, adds fixed client and
 * product ids, and posts it through the client with threadShouldExit as the cancel check. It then
 * stores any reference from the answer in the shared context before publishing sent or failed. The
 * destructor cancels the connection and then waits without a time limit for the thread to stop, so
 * run never outlives the job's members.
 */
#include "diagnostics/SendJob.h"

#include "diagnostics/SessionLog.h"

namespace Vexoran::Diagnostics
{
namespace
{
bool isPrintableLine (const juce::String& text)
{
    for (auto c : text)
        if (breaksALine (c))
            return false;
    return true;
}

juce::String textOf (const juce::DynamicObject& object, const char* key)
{
    const auto& value = object.getProperty (key);
    // A missing key gives an empty string rather than the text of a void var.
    return value.isVoid() || value.isUndefined() ? juce::String() : value.toString();
}
} // namespace

SendJob::SendJob (ReportInfo r, std::shared_ptr<SendContext> c, std::unique_ptr<BackendClient> b)
    : juce::Thread ("Vexoran crash report"), report (std::move (r)), context (std::move (c)), client (std::move (b))
{
}

SendJob::~SendJob()
{
    cancel();
    // Cancelling first lets a post in flight return, so this unbounded wait can end.
    stopThread (-1);
}

juce::var SendJob::buildBody (const ReportInfo& r)
{
    // The var returned below holds the object by reference count.
    auto* object = new juce::DynamicObject();
    const std::pair<const char*, const juce::String*> fields[] = {
        { "app_version", &r.version }, { "host", &r.host }, { "os", &r.system }, { "cpu", &r.cpu },
        { "fingerprint", &r.fingerprint }, { "email", &r.email }, { "breadcrumbs", &r.log }, { "user_note", &r.note },
    };
    for (const auto& [key, value] : fields)
        if (value->isNotEmpty())
            object->setProperty (key, *value);
    object->setProperty ("after_crash", r.afterCrash);
    return juce::var (object);
}

juce::String SendJob::referenceFrom (const juce::var& answer)
{
    const auto* object = answer.getDynamicObject();
    if (object == nullptr)
        return {};

    auto reference = textOf (*object, "reference");
    if (reference.isEmpty())
        reference = textOf (*object, "report_id");
    if (reference.isEmpty())
        reference = textOf (*object, "id");

    // Cut before the check, so a line break within the first 64 characters drops the whole
    // reference.
    reference = reference.substring (0, referenceLength);
    return isPrintableLine (reference) ? reference : juce::String();
}

void SendJob::run()
{
    auto body = buildBody (report);
    if (threadShouldExit())
        return;

    body.getDynamicObject()->setProperty ("client_id", "vexoran");
    body.getDynamicObject()->setProperty ("product_id", "vexoran");

    const auto response = client->post (functionPath, body, {}, [this] { return threadShouldExit(); });

    // Cancelled by the window's teardown: nobody is left to show the outcome.
    if (threadShouldExit())
        return;

    const auto reference = referenceFrom (response.json);
    // Written before publish, matching the order the window reads in; it is kept even when the
    // send failed.
    if (reference.isNotEmpty())
        context->reference = reference;

    // A status of 201 counts as sent; 300, a dropped connection or an oversized body count as
    // failed.
    const auto delivered = response.connected && ! response.oversized && response.status >= 200 && response.status <= 299;
    context->publish (delivered ? SendState::sent : SendState::failed);
}
} // namespace Vexoran::Diagnostics
