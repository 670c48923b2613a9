#include "StopSignals.h"

#include <csignal>

namespace Vexoran::Tools
{
namespace
{
volatile std::sig_atomic_t caughtSignal = 0;

void recordStopSignal (int signalNumber)
{
    // Both signals are blocked while this runs, so the first one received stays recorded.
    if (caughtSignal == 0)
        caughtSignal = signalNumber;
}
} // namespace

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = recordStopSignal;
    sigemptyset (&action.sa_mask);
    sigaddset (&action.sa_mask, SIGINT);
    sigaddset (&action.sa_mask, SIGTERM);
    // Reads and writes in progress go on rather than failing half-way: the program stops at
    // its own next check.
    action.sa_flags = SA_RESTART;

    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

int stopSignal() noexcept
{
    return caughtSignal;
}
} // namespace Vexoran::Tools
