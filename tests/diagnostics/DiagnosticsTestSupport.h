#pragma once

#include "diagnostics/Clock.h"
#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>

namespace Vexoran::Testing
{
/** A clock the test sets by hand. Ticks run at 1000 per second, so one tick is one millisecond. */
class ManualClock : public Diagnostics::Clock
{
public:
    juce::int64 ticks() const noexcept override { return tickCount.load(); }
    juce::int64 ticksPerSecond() const noexcept override { return 1000; }
    juce::int64 wallMillis() const noexcept override { return wall.load(); }

    std::atomic<juce::int64> tickCount { 0 };
    std::atomic<juce::int64> wall { 0 };
};

/** A clock whose every tick reading is one millisecond later than the last, on any thread:
    the order of readings is the true order of events.
*/
class CountingClock : public Diagnostics::Clock
{
public:
    juce::int64 ticks() const noexcept override { return counter.fetch_add (1) + 1; }
    juce::int64 ticksPerSecond() const noexcept override { return 1000; }
    juce::int64 wallMillis() const noexcept override { return wall; }

    mutable std::atomic<juce::int64> counter { 0 };
    juce::int64 wall = 1'700'000'000'000;
};

/** Sets the process's time zone for the scope (TZ rules such as "UTC0" or "CET-1CEST"). */
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* rule)
    {
        if (const char* old = std::getenv ("TZ"))
        {
            hadOld = true;
            previous = old;
        }
        setenv ("TZ", rule, 1);
        tzset();
    }

    ~ScopedTimeZone()
    {
        if (hadOld)
            setenv ("TZ", previous.c_str(), 1);
        else
            unsetenv ("TZ");
        tzset();
    }

private:
    bool hadOld = false;
    std::string previous;
};

/** A fresh folder under the temporary folder, removed with its contents at the end. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File (juce::String (Vexoran::Testing::temporaryHome())).getNonexistentChildFile ("vexoran-diag-", ""))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.deleteFile();
    file.appendData (bytes.data(), bytes.size());
}
} // namespace Vexoran::Testing
