#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace Vexoran::Testing
{
/** The built vexoran-backend program. */
std::string backendBinary();

/** How a run of the program ended. */
struct ProcessRun
{
    bool finished = false; // false: still running at the deadline, then killed
    int exitCode = -1;     // the exit status, or -1 when it did not exit normally
    std::string standardOutput;
    std::string standardError;
};

/** Runs the backend program with these arguments to its end (killed at the deadline), with
    extraEnvironment ("NAME=value" entries) added to this process's environment. */
ProcessRun runBackend (const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnvironment = {},
                       std::chrono::milliseconds deadline = std::chrono::seconds (10));

/** The real backend service as a child process on 127.0.0.1 with a port the kernel picks, a fresh
    database and a version file holding `versionRecordJson`, all in a temporary folder. The key
    goes in through the environment. The constructor waits (a few seconds at most) for the
    "listening on" line; isListening() says whether it came. The destructor stops the process
    (SIGTERM, SIGKILL after a deadline) and removes the folder. */
class BackendServerProcess
{
public:
    BackendServerProcess (const std::string& apiKey, const std::string& versionRecordJson,
                          const std::vector<std::string>& extraArguments = {});
    ~BackendServerProcess();

    BackendServerProcess (const BackendServerProcess&) = delete;
    BackendServerProcess& operator= (const BackendServerProcess&) = delete;

    bool isListening() const { return port > 0; }
    pid_t processId() const { return pid; }

    /** The process's peak resident memory so far (VmHWM), in bytes; 0 when it cannot be read. */
    std::size_t peakResidentBytes() const;
    int listeningPort() const { return port; }

    /** "http://127.0.0.1:PORT". */
    std::string baseUrl() const;

    std::string databaseFile() const { return folder + "/reports.sqlite3"; }
    std::string versionFile() const { return folder + "/version.json"; }

    /** What the process wrote to stderr so far: its request log and any start-up error. */
    std::string errorOutput() const;

    /** Waits until stderr holds at least `count` lines; false at the deadline. */
    bool waitForErrorLines (std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds (5)) const;

    /** Stops the process (SIGTERM, then SIGKILL after the deadline) and returns its exit code,
        or nullopt when it had to be killed or did not exit normally. Further calls return the
        same result. */
    std::optional<int> stop (std::chrono::milliseconds deadline = std::chrono::seconds (5));

private:
    void start (const std::string& apiKey, const std::vector<std::string>& extraArguments);
    void readListeningLine (std::chrono::milliseconds deadline);

    std::string folder;
    pid_t pid = -1;
    int outputPipe = -1;
    int port = 0;
    bool stopped = false;
    std::optional<int> exitCode;
};
} // namespace Vexoran::Testing
