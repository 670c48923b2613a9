#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace Vexoran::Testing
{
/** How a child run by runBoundedChild ended. */
struct BoundedChildResult
{
    bool finishedInTime = false;
    bool exitedNormally = false;
    int exitCode = -1;
    int signal = 0;
    /** How far the child's peak resident memory rose above where it stood before the body ran. */
    std::uint64_t peakGrowthBytes = 0;
    /** What the body reported as wrong; empty when it found nothing. */
    std::string failure;

    bool succeeded() const noexcept { return finishedInTime && exitedNormally && exitCode == 0; }

    /** How the child ended, in words, for a test's failure message. */
    std::string describe() const;
};

/** Forks, and in the child runs body under an address-space limit of addressSpaceHeadroom beyond
    what the child already maps, then leaves through _exit (no destructors, no JUCE shutdown: the
    child only does the work under test), with code 0 when body returned an empty text and 1
    with the text handed to the parent otherwise. The parent waits up to deadline and kills a
    child that takes longer. Sanitizers reserve their own address space and do not work under
    the limit, so it is left off in sanitizer builds; the peak is measured in all.
*/
BoundedChildResult runBoundedChild (const std::function<std::string()>& body,
                                    std::chrono::milliseconds deadline,
                                    std::uint64_t addressSpaceHeadroom);
} // namespace Vexoran::Testing
