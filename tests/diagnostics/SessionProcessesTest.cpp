// The judgement of a previous session, with real processes: children of this test program
// create processors in a shared home folder and are killed or end normally.

#include "diagnostics/DiagnosticsTestSupport.h"
#include "diagnostics/SessionLog.h"
#include "engine/VexoranAudioProcessor.h"
#include "platform/Processes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// environ is the POSIX array of the process's environment entries; spawn walks it to build the
// child's environment.
extern char** environ;

using namespace Vexoran::Diagnostics;
using Vexoran::Testing::readBytes;

namespace
{
// Tells a spawned copy of this program which mode to run. Run only acts when both this and
// homeVariable are set, so a plain run of the suite skips it.
constexpr const char* modeVariable = "VEXORAN_DIAG_CHILD";
// Carries the parent's temporary home path to each child, so the parent and every child read and
// write the same log and verdict files.
constexpr const char* homeVariable = "VEXORAN_DIAG_CHILD_HOME";
// Lines each "append" child writes. The parent expects each of the 2 × 300 lines exactly once.
constexpr int appendedLines = 300;

// Each child names its verdict file after its own pid, so the parent can read the one for the
// session it started, e.g. verdict-4242.txt.
juce::File verdictFile (const juce::File& home, int pid)
{
    return home.getChildFile ("verdict-" + juce::String (pid) + ".txt");
}

// This matches Run setting XDG_STATE_HOME to home/.local-state, so the parent reads the log the
// children write.
juce::File logIn (const juce::File& home)
{
    return home.getChildFile (".local-state/vexoran/diagnostics.log");
}

// Polls every 10 ms until the condition holds or timeoutMs passes, then checks once more so a
// condition that turns true at the deadline still counts. The unsigned subtraction of millisecond
// counters stays correct across a counter wrap.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 30000)
{
    for (auto start = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (timeoutMs);)
    {
        if (condition())
            return true;
        juce::Thread::sleep (10);
    }
    return condition();
}

class DiagnosticsSessionProcesses : public ::testing::Test
{
protected:
    // Kills and reaps any child a test left running, for example after a failed assertion, so no
    // child outlives the test or stays a zombie.
    ~DiagnosticsSessionProcesses() override
    {
        for (const auto pid : running)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    // Re-runs this same binary through /proc/self/exe with a filter that selects only
    // DiagnosticsChildProcess.Run. Returns the child's pid, or -1 if the path can't be read or the
    // spawn fails.
    pid_t spawn (const std::string& mode)
    {
        char exe[PATH_MAX] = {};
        // readlink writes no terminating NUL; the zeroed buffer and the spare last byte keep exe a
        // valid C string.
        if (readlink ("/proc/self/exe", exe, sizeof (exe) - 1) <= 0)
            return -1;

        std::vector<std::string> variables;
        // Drops inherited entries that start with the mode variable's name. That prefix also
        // matches the home variable, so neither can appear twice next to the fresh values added
        // below.
        for (auto** v = environ; *v != nullptr; ++v)
            if (std::string (*v).rfind (modeVariable, 0) != 0)
                variables.emplace_back (*v);
        variables.push_back (std::string (modeVariable) + "=" + mode);
        variables.push_back (std::string (homeVariable) + "=" + home.get().getFullPathName().toStdString());

        // envp points into the strings in variables, so variables must outlive the posix_spawn
        // call.
        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back (v.data());
        envp.push_back (nullptr);

        std::string filter = "--gtest_filter=DiagnosticsChildProcess.Run";
        char* argv[] = { exe, filter.data(), nullptr };

        const auto output = home.get().getChildFile ("children.out").getFullPathName().toStdString();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The child's stdout is appended to children.out in the shared home, and stderr is then
        // duplicated onto it. Output from several children accumulates there and is printed when a
        // child fails.
        posix_spawn_file_actions_addopen (&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        pid_t pid = -1;
        const auto failed = posix_spawn (&pid, exe, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy (&actions);
        if (failed != 0)
            return -1;

        // Only successful spawns are tracked, so the destructor, killChild and finish only handle
        // real pids.
        running.push_back (pid);
        return pid;
    }

    // SIGKILL can't be caught, so the child runs no shutdown code, as with a crashed or force-quit
    // host. waitpid ensures the child is gone before the test continues.
    void killChild (pid_t pid)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        running.erase (std::remove (running.begin(), running.end(), pid), running.end());
    }

    // Waits for the child and returns its exit code, or -1 when it didn't exit normally, e.g. when
    // it was killed by a signal.
    int finish (pid_t pid)
    {
        int status = -1;
        waitpid (pid, &status, 0);
        running.erase (std::remove (running.begin(), running.end(), pid), running.end());
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    bool logContains (const std::string& text) const
    {
        return readBytes (logIn (home.get())).find (text) != std::string::npos;
    }

    std::string verdict (pid_t pid) const
    {
        return verdictFile (home.get(), pid).loadFileAsString().toStdString();
    }

    // Starts a process that opens and closes a session, and returns the log lines it wrote.
    std::string nextSession (pid_t& pid)
    {
        // Taking the log's size first lets the substr below return only the bytes appended after
        // this point.
        const auto before = readBytes (logIn (home.get())).size();
        pid = spawn ("open-close");
        EXPECT_GT (pid, 0);
        EXPECT_EQ (finish (pid), 0) << readBytes (home.get().getChildFile ("children.out"));
        return readBytes (logIn (home.get())).substr (before);
    }

    // The marker a process's session lines carry, e.g. "[pid 4242]". Tests use it to tell one
    // child's SESSION lines from another's.
    static std::string tag (pid_t pid) { return "[pid " + std::to_string (pid) + "]"; }

    Vexoran::Testing::TemporaryFolder home;
    // Pids spawned but not yet reaped; killChild, finish and the destructor remove or clear them.
    std::vector<pid_t> running;
};
} // namespace

// A child that prepared and was then killed must be judged unclean but not idle by the next
// session. The next session's warning must precede its own SESSION OPEN, and the killed child must
// have no SESSION CLOSE.
TEST_F (DiagnosticsSessionProcesses, KilledAfterPreparingIsUncleanAndReportedNext)
{
    const auto crashed = spawn ("prepare");
    ASSERT_GT (crashed, 0);
    // The prepare is on record as soon as it happened, so the session counts as used.
    ASSERT_TRUE (waitFor ([&] { return logContains ("  prepareToPlay sr/block/ch/latency a=48000.000 b=512.000 c=2.000"); }));
    killChild (crashed);

    pid_t next = 0;
    const auto written = nextSession (next);
    EXPECT_EQ (verdict (next), "unclean=1 idle=0");
    EXPECT_NE (written.find ("  !! previous session did not close cleanly (crash or force-quit)\n"), std::string::npos) << written;
    EXPECT_LT (written.find ("!! previous"), written.find ("SESSION OPEN  " + tag (next)));
    EXPECT_NE (written.find ("SESSION CLOSE  " + tag (next)), std::string::npos);
    EXPECT_FALSE (logContains ("SESSION CLOSE  " + tag (crashed)));
}

TEST_F (DiagnosticsSessionProcesses, KilledRightAfterPreparingIsACrashNotAnIdleExit)
{
    // The child ends itself with SIGKILL the moment its prepare returns: no timer, no drain,
    // nothing of the process runs after the prepare.
    const auto crashed = spawn ("prepare-then-die");
    ASSERT_GT (crashed, 0);
    int status = 0;
    // Reaps the child directly instead of calling finish, because finish discards the signal that
    // ended it.
    ASSERT_EQ (waitpid (crashed, &status, 0), crashed);
    // It is already reaped, so it leaves running by hand and the destructor won't signal a stale
    // pid.
    running.erase (std::remove (running.begin(), running.end(), crashed), running.end());
    ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << readBytes (home.get().getChildFile ("children.out"));
    EXPECT_TRUE (logContains ("  prepareToPlay sr/block/ch/latency a=48000.000 b=512.000 c=2.000"));

    pid_t next = 0;
    const auto written = nextSession (next);
    EXPECT_EQ (verdict (next), "unclean=1 idle=0");
    EXPECT_NE (written.find ("  !! previous session did not close cleanly (crash or force-quit)\n"), std::string::npos) << written;
    EXPECT_EQ (written.find ("but was idle"), std::string::npos) << written;
}

// Mode "idle" creates a processor but never prepares it, so the verdict must be unclean=1 idle=1
// with the idle wording.
TEST_F (DiagnosticsSessionProcesses, KilledBeforePreparingIsAnIdleExit)
{
    const auto crashed = spawn ("idle");
    ASSERT_GT (crashed, 0);
    // Waiting for the creation line ensures the child got that far before it is killed.
    ASSERT_TRUE (waitFor ([&] { return logContains ("instance created (1 live)"); }));
    killChild (crashed);

    pid_t next = 0;
    const auto written = nextSession (next);
    EXPECT_EQ (verdict (next), "unclean=1 idle=1");
    EXPECT_NE (written.find ("  !! previous session did not close cleanly, but was idle (never prepared or opened) - host exit, no report offered\n"),
               std::string::npos) << written;
}

// The other child stays alive in its dispatch loop while a new session opens and closes; its open
// session must not make the new one report an unclean previous session.
TEST_F (DiagnosticsSessionProcesses, ASessionStillRunningElsewhereIsClean)
{
    const auto other = spawn ("prepare");
    ASSERT_GT (other, 0);
    ASSERT_TRUE (waitFor ([&] { return logContains ("SESSION OPEN  " + tag (other)); }));

    pid_t next = 0;
    const auto written = nextSession (next);
    EXPECT_EQ (verdict (next), "unclean=0 idle=0");
    EXPECT_EQ (written.find ("!!"), std::string::npos) << written;
    // Its own session is complete, whatever the other process is doing.
    EXPECT_NE (written.find ("SESSION OPEN  " + tag (next)), std::string::npos);
    EXPECT_NE (written.find ("SESSION CLOSE  " + tag (next)), std::string::npos);
}

TEST_F (DiagnosticsSessionProcesses, TwoProcessesAppendingAtOnceKeepEveryLine)
{
    const pid_t writers[] = { spawn ("append"), spawn ("append") };
    ASSERT_GT (writers[0], 0);
    ASSERT_GT (writers[1], 0);
    // Each child creates ready-<pid> and then waits for "go", so both begin appending at nearly
    // the same moment and their writes are likely to interleave.
    ASSERT_TRUE (waitFor ([&] { return home.get().getNumberOfChildFiles (juce::File::findFiles, "ready-*") == 2; }));
    home.get().getChildFile ("go").create();

    for (const auto pid : writers)
        EXPECT_EQ (finish (pid), 0);

    std::map<std::string, int> seen;
    const auto text = readBytes (logIn (home.get()));
    size_t start = 0;
    // start moves one past each newline, so after the loop it equals text.size() only if the file
    // ends in a newline.
    for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
    {
        const auto line = text.substr (start, end - start);
        start = end + 1;
        const auto at = line.find ("  append ");
        ASSERT_NE (at, std::string::npos) << "a damaged line: " << line;
        // The text before "  append " must be exactly one timestamp wide, 24 characters as in this
        // UTC sample, so no line carries a fragment of another.
        EXPECT_EQ (at, std::string ("2026-03-01T13:05:09.250Z").size()) << line;
        // Lines are counted by the text after the stamp, e.g. "append 4242 17".
        ++seen[line.substr (at + 2)];
    }
    EXPECT_EQ (start, text.size()) << "the file ends with a whole line";

    // Each pid's 300 indices must each occur exactly once, so both lost and doubled lines fail.
    for (const auto pid : writers)
        for (int i = 0; i < appendedLines; ++i)
            EXPECT_EQ (seen["append " + std::to_string (pid) + " " + std::to_string (i)], 1) << pid << " " << i;
}

// The body of the child processes above; skipped when this program runs on its own.
TEST (DiagnosticsChildProcess, Run)
{
    const auto* mode = std::getenv (modeVariable);
    const auto* homePath = std::getenv (homeVariable);
    if (mode == nullptr || homePath == nullptr)
        GTEST_SKIP() << "runs only as a child of the session-process tests";

    // The parent's home folder, so that every child shares its support folder and log.
    juce::File (Vexoran::Testing::temporaryHome()).deleteRecursively();
    const juce::File home (homePath);
    // These are set before any processor exists, so the support-folder candidates, which begin at
    // XDG_STATE_HOME/vexoran, resolve into the shared home.
    setenv ("HOME", homePath, 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local-share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_STATE_HOME", home.getChildFile (".local-state").getFullPathName().toRawUTF8(), 1);

    const std::string what (mode);
    const auto pid = Vexoran::Platform::currentProcessId();

    // Append mode creates no processor, and the parent requires every line in the log to be an
    // append line.
    if (what == "append")
    {
        home.getChildFile ("ready-" + juce::String (pid)).create();
        ASSERT_TRUE (waitFor ([&] { return home.getChildFile ("go").exists(); }));
        for (int i = 0; i < appendedLines; ++i)
            logLine ("append " + juce::String (pid) + " " + juce::String (i));
        return;
    }

    // The verdict SessionLog gives about the previous session is stored as text such as "unclean=1
    // idle=0", which the parent compares exactly.
    auto processor = std::make_unique<VexoranAudioProcessor>();
    const auto& log = SessionLog::getInstance();
    verdictFile (home, pid).replaceWithText ("unclean=" + juce::String (log.previousSessionUnclean() ? 1 : 0)
                                             + " idle=" + juce::String (log.previousSessionIdle() ? 1 : 0));

    if (what == "prepare" || what == "prepare-then-die")
        processor->prepareToPlay (48000.0, 512);

    if (what == "prepare-then-die")
        std::raise (SIGKILL); // a host that crashes right after preparing

    // In "open-close" mode neither branch runs: the body returns, the processor is destroyed and
    // the process exits with 0, which nextSession checks.
    if (what == "prepare" || what == "idle")
        juce::MessageManager::getInstance()->runDispatchLoop(); // until the parent kills it
}
