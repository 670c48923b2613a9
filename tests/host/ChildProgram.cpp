/*
 * Starts a program with posix_spawn under an environment whose HOME and XDG folders point inside a
 * given home, with stdout and stderr appended to one file. Tests can signal it, wait for it with a
 * two-minute limit, or leave it to the destructor to kill and reap. The pid is the state all of
 * them share: it is -1 when spawning failed or once wait has reaped the child, and then signals,
 * waits and the destructor do nothing.
 */
#include "host/ChildProgram.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Vexoran::HostTesting
{
namespace
{
constexpr juce::uint32 waitLimitMs = 120000;

bool isHomeVariable (const std::string& variable)
{
    // The match must start at position 0 and include the '=', so only these exact names are
    // dropped and a variable such as HOMEBREW=... is kept.
    for (const auto* name : { "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "XDG_STATE_HOME=" })
        if (variable.rfind (name, 0) == 0)
            return true;
    return false;
}
} // namespace

ChildProgram::ChildProgram (const std::vector<std::string>& arguments, const juce::File& home, const juce::File& outputFile)
{
    std::vector<std::string> variables;
    // Inherited variables are copied without the home ones, so the values pushed below are the
    // only ones the child sees.
    for (auto** v = environ; *v != nullptr; ++v)
        if (! isHomeVariable (*v))
            variables.emplace_back (*v);

    const auto homePath = home.getFullPathName().toStdString();
    variables.push_back ("HOME=" + homePath);
    variables.push_back ("XDG_CONFIG_HOME=" + homePath + "/.config");
    variables.push_back ("XDG_DATA_HOME=" + homePath + "/.local-share");
    variables.push_back ("XDG_CACHE_HOME=" + homePath + "/.cache");
    variables.push_back ("XDG_STATE_HOME=" + homePath + "/.local-state");

    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back (v.data());
    envp.push_back (nullptr);

    // posix_spawn takes non-const char*, so the arguments are copied into strings owned here;
    // words and variables must outlive the posix_spawn call.
    auto words = arguments;
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    const auto output = outputFile.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // O_APPEND lets several runs add to one file. The open must come before the dup2, which then
    // points stderr at the same descriptor.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    // argv[0] is used as the path and PATH is not searched, so it must name the program's file.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
}

ChildProgram::~ChildProgram()
{
    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

void ChildProgram::sendSignal (int signalNumber) const
{
    if (pid > 0)
        ::kill (pid, signalNumber);
}

ChildProgram::Ending ChildProgram::wait()
{
    Ending ending;
    if (pid <= 0)
        return ending;

    int status = 0;
    const auto start = juce::Time::getMillisecondCounter();
    // Polls with WNOHANG every 5 ms instead of blocking, so a hung child cannot hold the test past
    // the limit.
    auto ended = waitpid (pid, &status, WNOHANG);
    while (ended == 0 && juce::Time::getMillisecondCounter() - start < waitLimitMs)
    {
        juce::Thread::sleep (5);
        ended = waitpid (pid, &status, WNOHANG);
    }
    if (ended == 0)
        return ending; // the destructor kills it

    // Once reaped, or when waitpid failed, the pid is forgotten so the destructor never kills a
    // process id that may have been reused.
    pid = -1;
    if (ended < 0)
        return ending;

    ending.exited = WIFEXITED (status);
    // For example, exit(3) gives exited true and status 3, and a child killed by SIGKILL gives
    // exited false and status 9.
    ending.status = ending.exited ? WEXITSTATUS (status) : (WIFSIGNALED (status) ? WTERMSIG (status) : -1);
    return ending;
}

juce::File diagnosticsLogIn (const juce::File& home)
{
    return home.getChildFile (".local-state/vexoran/diagnostics.log");
}

juce::File presetLibraryIn (const juce::File& home)
{
    return home.getChildFile (".local-share/vexoran");
}

bool waitUntil (const std::function<bool()>& condition)
{
    // Checks before each 5 ms sleep for sixty seconds. The check after the loop still counts a
    // condition that became true during the last sleep.
    for (const auto start = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - start < 60000;)
    {
        if (condition())
            return true;
        juce::Thread::sleep (5);
    }
    return condition();
}
} // namespace Vexoran::HostTesting
