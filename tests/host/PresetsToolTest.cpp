/*
 * Runs vexoran-presets as a child process with its output discarded, and reads the child's exit
 * code and peak resident memory once it has been reaped. A plain "list" run sets the memory
 * baseline. Two hostile archives follow: an entry that inflates far past its declared size, and an
 * archive padded to one byte over 16 MiB. Each import must fail with exit code 1 and stay within 8
 * MiB of the baseline.
 */
#include "host/HostTestSupport.h"
#include "support/ZipAssembler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

using namespace Vexoran::HostTesting;
using namespace Vexoran::Testing;

namespace
{
struct MeasuredRun
{
    // Stays -1 when the spawn fails or the child ends by a signal rather than by exiting.
    int exitCode = -1;
    // Taken from ru_maxrss and read as KiB.
    long peakKiB = 0; // the child's largest resident set
};

/** Runs vexoran-presets as a child process and reads its peak memory from the kernel. */
MeasuredRun runPresetsTool (const std::vector<std::string>& arguments)
{
    std::vector<std::string> words { VEXORAN_PRESETS_TOOL };
    words.insert (words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    // posix_spawn needs argv to end in a null pointer; the pointers point into `words`, which
    // outlives the spawn.
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    MeasuredRun run;
    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    if (! spawned)
        return run;

    int status = 0;
    rusage usage {};
    // wait4 reaps this child only and fills `usage` for it; if it fails, `usage` stays zeroed and
    // the peak reads 0.
    if (wait4 (pid, &status, 0, &usage) == pid && WIFEXITED (status))
        run.exitCode = WEXITSTATUS (status);
    run.peakKiB = usage.ru_maxrss;
    return run;
}
} // namespace

TEST (PresetsTool, HostileArchivesCostBoundedMemory)
{
    ScratchFolder scratch;
    const auto baseline = runPresetsTool ({ "list" });
    ASSERT_EQ (baseline.exitCode, 0);

    // 256 MiB of zeros declared as 1,000 bytes.
    const auto bomb = scratch.file ("bomb.zip");
    ASSERT_TRUE (writeZip (bomb, { ZipEntry { "Bomb.preset", {}, true, 256LL << 20, 1000u, {} } }));
    const auto bombRun = runPresetsTool ({ "import", bomb.getFullPathName().toStdString() });
    EXPECT_EQ (bombRun.exitCode, 1);

    const auto oversized = scratch.file ("oversized.zip");
    const auto zipBytes = assembleZip ({ zipEntry ("Kick.preset", "<Vexoran/>") });
    ASSERT_TRUE (oversized.replaceWithData (zipBytes.getData(), zipBytes.getSize()));
    // truncate pads the file with zeros to 16,777,217 bytes.
    ASSERT_EQ (truncate (oversized.getFullPathName().toRawUTF8(), (16LL << 20) + 1), 0);
    const auto oversizedRun = runPresetsTool ({ "import", oversized.getFullPathName().toStdString() });
    EXPECT_EQ (oversizedRun.exitCode, 1);

    // Reading either whole would add 16 to 256 MiB; the import may add its buffers and one preset.
    EXPECT_LT (bombRun.peakKiB, baseline.peakKiB + 8 * 1024);
    EXPECT_LT (oversizedRun.peakKiB, baseline.peakKiB + 8 * 1024);
    std::cout << "[ measured ] peak resident set: list " << baseline.peakKiB << " KiB, zip bomb " << bombRun.peakKiB
              << " KiB, 16 MiB + 1 archive " << oversizedRun.peakKiB << " KiB\n";
}
