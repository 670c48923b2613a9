/*
 * Runs a test body in a forked child under a deadline and, outside sanitizer builds, an
 * address-space limit. The child resets its peak resident counter, applies the limit and runs the
 * body. It then writes the rise in peak resident memory and the body's failure text into a pipe
 * and leaves through _exit. The parent polls waitpid every 5 ms, kills the child with SIGKILL once
 * the deadline passes, then reads the pipe to its end and splits the report into an 8-byte number
 * and the text after it.
 */
#include "platform/BoundedChild.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // GCC announces the address and thread sanitizers through these macros; clang reports sanitizers
 // through __has_feature instead, checked in the branch below.
 #define VEXORAN_LIMIT_ADDRESS_SPACE 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define VEXORAN_LIMIT_ADDRESS_SPACE 0
 #endif
#endif
#ifndef VEXORAN_LIMIT_ADDRESS_SPACE
 // Any build in which no sanitizer was detected gets the limit.
 #define VEXORAN_LIMIT_ADDRESS_SPACE 1
#endif

namespace Vexoran::Testing
{
namespace
{
// A field of /proc/self/status in kB ("VmHWM", "VmSize"), or 0.
std::uint64_t statusKilobytes (const char* field)
{
    // A status file that cannot be opened yields 0, as does a field that is never found, since
    // value starts at 0.
    auto* status = std::fopen ("/proc/self/status", "r");
    if (status == nullptr)
        return 0;

    char line[256];
    std::uint64_t value = 0;
    const auto fieldLength = std::strlen (field);
    while (std::fgets (line, sizeof (line), status) != nullptr)
    {
        // Requiring ':' right after the name keeps a field from matching another field whose name
        // merely starts with it.
        if (std::strncmp (line, field, fieldLength) == 0 && line[fieldLength] == ':')
        {
            // strtoull skips the spaces before the number and stops at the " kB" unit, so "VmHWM:
            // 2048 kB" gives 2048.
            value = std::strtoull (line + fieldLength + 1, nullptr, 10);
            break;
        }
    }

    std::fclose (status);
    return value;
}

// After fork the child inherits the parent's peak; "5" sets it back to what is resident now.
void resetPeakResidentMemory()
{
    // When the file cannot be opened the reset is skipped, so the peak stays the one inherited
    // from the parent and the growth measured later can come out smaller.
    const auto file = ::open ("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return;

    [[maybe_unused]] const auto written = ::write (file, "5", 1);
    ::close (file);
}

// Loops because write may take fewer bytes than asked; an error or a zero-byte write ends the loop
// and leaves the rest unsent.
void writeAll (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<size_t> (written);
    }
}

// Runs only in the forked child and never returns: _exit skips destructors, atexit handlers and
// stdio flushing of state copied from the parent.
[[noreturn]] void runChild (const std::function<std::string()>& body, std::uint64_t addressSpaceHeadroom, int report)
{
    resetPeakResidentMemory();

#if VEXORAN_LIMIT_ADDRESS_SPACE
    rlimit limit {};
    // The limit is what the child maps now plus the headroom: VmSize 200000 kB and 67108864 bytes
    // of headroom give 204800000 + 67108864 = 271908864 bytes. Soft and hard limits are both set,
    // so the body cannot raise them again.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t> (statusKilobytes ("VmSize") * 1024 + addressSpaceHeadroom);
    ::setrlimit (RLIMIT_AS, &limit);
#else
    (void) addressSpaceHeadroom;
#endif

    // Reading the peak just before and just after the body attributes any rise to the body alone.
    const auto before = statusKilobytes ("VmHWM");
    const auto failure = body();
    const auto after = statusKilobytes ("VmHWM");

    // An unreadable "after" of 0 gives 0 instead of wrapping around; a peak rising from 1000 kB to
    // 1500 kB reports 512000 bytes.
    const std::uint64_t growth = after > before ? (after - before) * 1024 : 0;
    // The report is the raw 8-byte number in host byte order followed by the text with no
    // terminator; the parent takes the text's length from the pipe's end-of-file.
    writeAll (report, &growth, sizeof (growth));
    writeAll (report, failure.data(), failure.size());
    ::_exit (failure.empty() ? 0 : 1);
}
} // namespace

// The causes are checked in order: a timeout hides the SIGKILL status that the killed child left,
// and a signal hides the exit code.
std::string BoundedChildResult::describe() const
{
    if (! finishedInTime)
        return "killed after its deadline";
    if (! exitedNormally)
        return "ended by signal " + std::to_string (signal);
    // Exit code 1 with the text "too big" gives "exit code 1: too big".
    if (exitCode != 0)
        return "exit code " + std::to_string (exitCode) + (failure.empty() ? std::string() : ": " + failure);
    return "succeeded";
}

// If the pipe or the fork fails, the default result is returned, with finishedInTime false and
// succeeded() false.
BoundedChildResult runBoundedChild (const std::function<std::string()>& body,
                                    std::chrono::milliseconds deadline,
                                    std::uint64_t addressSpaceHeadroom)
{
    BoundedChildResult result;
    int report[2] = { -1, -1 };
    // O_CLOEXEC closes both ends in any process image the body might start through exec.
    if (::pipe2 (report, O_CLOEXEC) != 0)
        return result;

    std::fflush (nullptr); // nothing buffered is written twice
    const auto child = ::fork();
    if (child == 0)
    {
        ::close (report[0]);
        // runChild never returns, so the child never reaches the parent's code below.
        runChild (body, addressSpaceHeadroom, report[1]);
    }

    ::close (report[1]);
    // The write end is closed above, before this check, because the read loop below only sees
    // end-of-file once no writer remains open in the parent.
    if (child < 0)
    {
        ::close (report[0]);
        return result;
    }

    int status = 0;
    const auto giveUpAt = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        // WNOHANG polls without blocking, so the deadline is checked between polls; noticing the
        // end can lag by up to one 5 ms sleep.
        if (::waitpid (child, &status, WNOHANG) == child)
        {
            result.finishedInTime = true;
            break;
        }

        // Past the deadline the child is killed and then reaped with a blocking wait, so status
        // holds its SIGKILL ending and no zombie is left.
        if (std::chrono::steady_clock::now() >= giveUpAt)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
            break;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // exitCode is -1 for any signal ending, including the kill at the deadline.
    result.exitedNormally = WIFEXITED (status);
    result.exitCode = result.exitedNormally ? WEXITSTATUS (status) : -1;
    result.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;

    // The child has ended, so its whole report (a number and a short text) waits in the pipe.
    std::string reported;
    char buffer[4096];
    // The loop drains the pipe to end-of-file; a read error also ends it and keeps what was read
    // so far.
    for (ssize_t got; (got = ::read (report[0], buffer, sizeof (buffer))) > 0;)
        reported.append (buffer, static_cast<size_t> (got));
    ::close (report[0]);

    // A report shorter than 8 bytes, as from a child killed or crashed before writing, leaves
    // peakGrowthBytes at 0 and failure empty.
    if (reported.size() >= sizeof (result.peakGrowthBytes))
    {
        std::memcpy (&result.peakGrowthBytes, reported.data(), sizeof (result.peakGrowthBytes));
        result.failure = reported.substr (sizeof (result.peakGrowthBytes));
    }
    return result;
}
} // namespace Vexoran::Testing
