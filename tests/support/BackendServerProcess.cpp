/*
 * Runs the backend program as a child process for tests, in two ways. runBackend spawns it once,
 * drains its stdout and stderr through non-blocking pipes until both reach end of file or the
 * deadline, then reaps it. BackendServerProcess keeps it running as a server inside a temporary
 * folder. Both spawn through spawnBackend with this process's environment plus extra entries, and
 * terminate ends a child with SIGTERM, then SIGKILL. The server's stdout pipe is read only up to
 * its first line, which gives the port; its stderr goes to a log file in the folder that
 * errorOutput rereads on each call.
 */
#include "support/BackendServerProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment, which environmentWith copies because posix_spawn is given an explicit
// envp.
extern char** environ;

namespace Vexoran::Testing
{
namespace
{
using Clock = std::chrono::steady_clock;

// The key is set in the child's environment, so it never appears in the child's argument list.
constexpr const char* apiKeyVariable = "VEXORAN_BACKEND_API_KEY";
// The first stdout line must begin with this; the digits after it are read as the port.
constexpr const char* listeningPrefix = "listening on http://127.0.0.1:";

std::string makeTemporaryFolder()
{
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created path; an empty string
    // marks failure, which the constructor checks before writing anything.
    auto pattern = (std::filesystem::temp_directory_path() / "vexoran-backend-XXXXXX").string();
    return mkdtemp (pattern.data()) != nullptr ? pattern : std::string();
}

/** This process's environment with `extra` added; an entry of `extra` replaces one of the same name. */
std::vector<std::string> environmentWith (const std::vector<std::string>& extra)
{
    // The name is everything before the first '='; an entry without '=' counts as its whole text.
    const auto nameOf = [] (const std::string& entry) { return entry.substr (0, entry.find ('=')); };

    std::vector<std::string> result;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string existing (*entry);
        // With extra {"A=2"}, an inherited "A=1" is dropped and "A=2" is appended at the end, so
        // each name occurs once as long as extra itself holds no duplicate names.
        const auto replaced = std::any_of (extra.begin(), extra.end(), [&] (const std::string& e) { return nameOf (e) == nameOf (existing); });
        if (! replaced)
            result.push_back (existing);
    }
    result.insert (result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers alias the strings' buffers, so `strings` must outlive them and stay unchanged; the
// trailing nullptr is the terminator that argv and envp need.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}

/** Starts the backend with stdin from /dev/null and stdout and stderr on the given descriptors;
    -1 when it cannot be started. */
pid_t spawnBackend (std::vector<std::string> arguments, std::vector<std::string> environment, int outputFd, int errorFd)
{
    // argv[0] is the binary path, which posix_spawn also uses as the file to run.
    arguments.insert (arguments.begin(), backendBinary());
    auto argv = pointersTo (arguments);
    auto envp = pointersTo (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Applied in the child before exec: stdin comes from /dev/null, and the given ends are copied
    // onto 1 and 2; dup2 copies do not carry O_CLOEXEC, so they survive exec while the originals
    // close.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, errorFd, STDERR_FILENO);

    pid_t pid = -1;
    // posix_spawn reports failure through its return value; pid is forced back to -1 so callers
    // only need to test for a positive pid.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

std::optional<int> exitCodeOf (int status)
{
    // A child killed by a signal has no exit code and gives nullopt.
    return WIFEXITED (status) ? std::optional<int> (WEXITSTATUS (status)) : std::nullopt;
}

// Waits for the child to end until the deadline; its wait status, or nullopt when it still runs.
std::optional<int> waitUntil (pid_t pid, Clock::time_point deadline)
{
    for (;;)
    {
        int status = 0;
        // WNOHANG makes this a poll; a waitpid error other than EINTR also ends the wait rather
        // than polling until the deadline.
        const auto result = waitpid (pid, &status, WNOHANG);
        if (result == pid || (result < 0 && errno != EINTR))
            return status;
        if (Clock::now() >= deadline)
            return std::nullopt;
        // Polling every 5 ms bounds how late the child's end is noticed.
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

// Ends the child: SIGTERM, then SIGKILL at the deadline. Its exit code when it exited by itself.
std::optional<int> terminate (pid_t pid, std::chrono::milliseconds deadline)
{
    // SIGTERM comes first so the backend can shut down by itself and report its own exit code.
    kill (pid, SIGTERM);
    if (const auto status = waitUntil (pid, Clock::now() + deadline))
        return exitCodeOf (*status);

    // After SIGKILL the child is still reaped, for up to 10 s, so no zombie is left; the result
    // stays nullopt because it did not exit by itself.
    kill (pid, SIGKILL);
    waitUntil (pid, Clock::now() + std::chrono::seconds (10));
    return std::nullopt;
}

/** A pipe for a child's output: only our reading end is non-blocking. The child's end must block:
    on a non-blocking one its writes fail with EAGAIN whenever we read later than it writes (a
    loaded machine), and whatever does not fit in the pipe is lost while it still exits with 0. */
bool makeOutputPipe (int (&fds)[2])
{
    // O_CLOEXEC keeps both ends out of any other child spawned meanwhile; spawnBackend gives this
    // child its own copy through dup2.
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return false;
    // Only the read end is switched; if that fails, both ends are closed so nothing leaks.
    if (fcntl (fds[0], F_SETFL, fcntl (fds[0], F_GETFL) | O_NONBLOCK) == 0)
        return true;
    close (fds[0]);
    close (fds[1]);
    return false;
}

// Reads what is there from a non-blocking descriptor; false at end of file or on an error.
bool readAvailable (int fd, std::string& into)
{
    char buffer[4096];
    for (;;)
    {
        // Loops until the pipe is drained: EAGAIN means the writer is alive but has nothing now,
        // so the caller keeps polling (true); 0 is end of file once every write end has closed
        // (false).
        const auto count = read (fd, buffer, sizeof (buffer));
        if (count > 0)
        {
            into.append (buffer, static_cast<size_t> (count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

int remainingMs (Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    // Clamped at 0 because poll treats a negative timeout as waiting forever; at 0 it returns at
    // once after the deadline.
    return left > 0 ? static_cast<int> (left) : 0;
}

std::string readWholeFile (const std::string& file)
{
    std::ifstream stream (file, std::ios::binary);
    // A missing file gives an empty string.
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

bool writeWholeFile (const std::string& file, const std::string& text)
{
    std::ofstream stream (file, std::ios::binary | std::ios::trunc);
    stream << text;
    return stream.good();
}
} // namespace

std::string backendBinary()
{
    return VEXORAN_BACKEND_BINARY;
}

ProcessRun runBackend (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                       std::chrono::milliseconds deadline)
{
    ProcessRun run;
    int output[2] = { -1, -1 };
    int error[2] = { -1, -1 };

    // If the second pipe fails, the first is closed, and the returned run keeps finished false and
    // exitCode -1.
    if (! makeOutputPipe (output))
        return run;
    if (! makeOutputPipe (error))
    {
        close (output[0]);
        close (output[1]);
        return run;
    }

    // The parent closes its copies of the write ends right after spawning; otherwise read would
    // never see end of file, because a write end would stay open here after the child exits.
    const auto pid = spawnBackend (arguments, environmentWith (extraEnvironment), output[1], error[1]);
    close (output[1]);
    close (error[1]);

    const auto end = Clock::now() + deadline;
    // After a failed spawn both flags start false, so the loop is skipped and only the read ends
    // are closed.
    bool outputOpen = pid > 0, errorOpen = pid > 0;

    while ((outputOpen || errorOpen) && Clock::now() < end)
    {
        // A stream already at end of file gets fd -1, which poll ignores. Both are drained
        // together so a child filling the unread stderr pipe cannot block and miss the deadline.
        pollfd fds[2] = { { outputOpen ? output[0] : -1, POLLIN, 0 }, { errorOpen ? error[0] : -1, POLLIN, 0 } };
        // The result is not checked: on a timeout revents stay 0 and the loop condition stops at
        // the deadline.
        poll (fds, 2, remainingMs (end));

        if (outputOpen && fds[0].revents != 0)
            outputOpen = readAvailable (output[0], run.standardOutput);
        if (errorOpen && fds[1].revents != 0)
            errorOpen = readAvailable (error[0], run.standardError);
    }

    close (output[0]);
    close (error[0]);

    if (pid > 0)
    {
        // Uses the same deadline: end of file on both pipes usually means the child has exited, so
        // this mostly just reaps it.
        if (const auto status = waitUntil (pid, end))
        {
            run.finished = true;
            // Death by a signal is recorded as finished with exitCode -1.
            run.exitCode = exitCodeOf (*status).value_or (-1);
        }
        else
        {
            // A zero deadline means SIGTERM and one check, then SIGKILL and reaping; finished
            // stays false.
            terminate (pid, std::chrono::milliseconds (0));
        }
    }
    return run;
}

BackendServerProcess::BackendServerProcess (const std::string& apiKey, const std::string& versionRecordJson,
                                            const std::vector<std::string>& extraArguments)
    : folder (makeTemporaryFolder())
{
    // start runs only when the folder exists and the version file was written; otherwise pid stays
    // -1 and port 0, so isListening is false.
    if (! folder.empty() && writeWholeFile (versionFile(), versionRecordJson))
        start (apiKey, extraArguments);
}

BackendServerProcess::~BackendServerProcess()
{
    // The process is stopped before its folder is removed.
    stop();

    if (! folder.empty())
    {
        std::error_code ignored;
        // The error_code overload does not throw, which a destructor needs.
        std::filesystem::remove_all (folder, ignored);
    }
}

void BackendServerProcess::start (const std::string& apiKey, const std::vector<std::string>& extraArguments)
{
    int output[2] = { -1, -1 };
    if (! makeOutputPipe (output))
        return;

    // Stderr goes to a file rather than a pipe because stdout is only read until the listening
    // line; a file never fills up and blocks the request log, and errorOutput rereads it.
    const auto errorFd = open ((folder + "/stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);

    // Port 0 lets the kernel pick a free port, which the backend then reports in its listening
    // line.
    std::vector<std::string> arguments { "--address", "127.0.0.1", "--port", "0",
                                         "--database", databaseFile(), "--version-file", versionFile() };
    arguments.insert (arguments.end(), extraArguments.begin(), extraArguments.end());

    // If the log file could not be opened, nothing is spawned and pid stays -1; the key entry
    // replaces any inherited variable of that name.
    if (errorFd >= 0)
        pid = spawnBackend (arguments, environmentWith ({ std::string (apiKeyVariable) + "=" + apiKey }), output[1], errorFd);

    // The parent's write end and log descriptor are closed whether or not the spawn ran; the child
    // holds its own copies.
    close (output[1]);
    if (errorFd >= 0)
        close (errorFd);

    // The read end stays open after the line is read, until stop closes it.
    outputPipe = output[0];
    if (pid > 0)
        readListeningLine (std::chrono::seconds (5));
}

void BackendServerProcess::readListeningLine (std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    std::string output;
    bool open = true;

    // Reads until a newline arrives, the pipe reaches end of file, or the deadline passes.
    while (open && output.find ('\n') == std::string::npos && Clock::now() < end)
    {
        pollfd fd { outputPipe, POLLIN, 0 };
        if (poll (&fd, 1, remainingMs (end)) > 0)
            open = readAvailable (outputPipe, output);
    }

    const auto line = output.substr (0, output.find ('\n'));
    if (line.rfind (listeningPrefix, 0) == 0)
        port = std::atoi (line.c_str() + std::strlen (listeningPrefix));

    // It ended before listening, for instance on a bad version file: keep how it exited.
    if (! open && port <= 0)
        stop();
}

std::size_t BackendServerProcess::peakResidentBytes() const
{
    // Reads the kernel's per-process status file; when no such file opens, the loop reads nothing
    // and 0 is returned.
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return static_cast<std::size_t> (std::strtoull (line.c_str() + 6, nullptr, 10)) * 1024;
    return 0;
}

std::string BackendServerProcess::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string (port);
}

std::string BackendServerProcess::errorOutput() const
{
    return readWholeFile (folder + "/stderr.log");
}

bool BackendServerProcess::waitForErrorLines (std::size_t count, std::chrono::milliseconds deadline) const
{
    const auto end = Clock::now() + deadline;
    for (;;)
    {
        const auto text = errorOutput();
        // Counts newlines, so a last line without one is not counted yet.
        if (static_cast<std::size_t> (std::count (text.begin(), text.end(), '\n')) >= count)
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

std::optional<int> BackendServerProcess::stop (std::chrono::milliseconds deadline)
{
    // pid <= 0 means nothing was spawned, so exitCode stays nullopt.
    if (! stopped && pid > 0)
        exitCode = terminate (pid, deadline);

    stopped = true;
    // Zeroing the port makes isListening false once stopped.
    port = 0;

    if (outputPipe >= 0)
    {
        close (outputPipe);
        outputPipe = -1;
    }
    return exitCode;
}
} // namespace Vexoran::Testing
