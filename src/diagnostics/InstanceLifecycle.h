#pragma once

#include "diagnostics/ProcessSession.h"
#include "diagnostics/SessionLog.h"

#include <atomic>

namespace Vexoran::Diagnostics
{
/** The number of processor instances alive in this process. */
std::atomic<int>& liveInstances() noexcept;

/** "SESSION OPEN  [pid N]  Vexoran <version> | host: <host> | <system> | <cpu>" */
juce::String sessionOpenLine (const juce::String& host, const juce::String& system, const juce::String& cpu);

/** Processor construction, once its members exist: counts the instance and, for the first
    one in the process, writes the verdict on the previous session and the session-open line;
    then "instance created (N live)". `live` counts this copy's instances; given a
    ProcessSession, the count and the session are the process's, across every copy of the
    code that the host loaded (see ProcessSession).
*/
void instanceCreated (SessionLog& log, std::atomic<int>& live, ProcessSession* process = nullptr);
void instanceCreated();

/** Processor destruction, first step: the last instance drains and writes SESSION TEARDOWN. */
void instanceDestroying (SessionLog& log, std::atomic<int>& live, ProcessSession* process = nullptr);
void instanceDestroying();

/** Processor destruction, last step: closes the session once no instance is left. */
void instanceGone (SessionLog& log, const std::atomic<int>& live, ProcessSession* process = nullptr);
void instanceGone();

/** The processor timer's drain of the process-wide log, at most about twice a second. */
void timedDrain();

/** Declared as a processor's first member, so that it goes last: the session is closed only
    after the instance has released everything else.
*/
class SessionCloser
{
public:
    SessionCloser() = default;
    ~SessionCloser() { instanceGone(); }

    SessionCloser (const SessionCloser&) = delete;
    SessionCloser& operator= (const SessionCloser&) = delete;
};
} // namespace Vexoran::Diagnostics
