#pragma once

// SIGINT and SIGTERM as a request to stop, for the command-line tools: the handler only
// records the signal, and the program looks at it where stopping leaves every file as it was.
namespace Vexoran::Tools
{
/** Installs the handlers. First thing in main, before any work that a signal should stop. */
void catchStopSignals();

/** The first stop signal received (SIGINT or SIGTERM), 0 while there is none. */
int stopSignal() noexcept;

inline bool stopRequested() noexcept { return stopSignal() != 0; }

/** The exit status of a run that a signal stopped, as a shell reports it: 128 + the signal's
    number (130 for SIGINT, 143 for SIGTERM). */
constexpr int exitStatusForSignal (int signalNumber) noexcept { return 128 + signalNumber; }
} // namespace Vexoran::Tools
