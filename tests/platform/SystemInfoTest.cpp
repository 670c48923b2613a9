/*
 * Checks the Linux system-information helpers in two ways. The os-release and cpuinfo parsers get
 * fixed sample texts, while the live descriptions of this machine are checked only for their
 * shape. The process probe is tried on this process, on a child that has exited and been reaped,
 * and on ids that name no single process.
 */
#include "platform/Processes.h"
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace Vexoran::Platform;

TEST (PlatformSystemInfo, PrettyNameFromOsRelease)
{
    // The samples cover double quotes, single quotes, no quotes, and backslash-escaped quotes and
    // backslashes inside double quotes. A key that only begins with PRETTY_NAME gives an empty
    // name, and so does empty text.
    const std::pair<const char*, const char*> cases[] = {
        { "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n", "Debian GNU/Linux 12 (bookworm)" },
        { "PRETTY_NAME='Arch Linux'\n", "Arch Linux" },
        { "PRETTY_NAME=Gentoo\n", "Gentoo" },
        { "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ OS\"\n", "Say \"hi\" \\ OS" },
        { "NAME=Foo\nPRETTY_NAMES=\"nope\"\n", "" },
        { "", "" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (prettyNameFromOsRelease (text), expected) << text;
}

TEST (PlatformSystemInfo, ModelNameFromCpuInfo)
{
    // Only the first model name line counts, so the second processor's "other" is ignored. Text
    // with no model name line gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        { "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 85\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nprocessor\t: 1\nmodel name\t: other\n",
          "Intel(R) Xeon(R) CPU @ 2.20GHz" },
        { "processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\n", "" }, // some ARM kernels name no model
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (modelNameFromCpuInfo (text), expected);
}

TEST (PlatformSystemInfo, DescribesThisMachine)
{
    const auto system = systemDescription();
    EXPECT_TRUE (system.startsWith ("Linux ")) << system;
    // Length over 6 means something follows the six-character "Linux " prefix.
    EXPECT_GT (system.length(), 6) << "a distribution name or the kernel release follows";
    EXPECT_FALSE (cpuDescription().containsChar ('\n'));
    EXPECT_EQ (hostDescription(), "Unknown") << "a test program is no recognised host";
}

TEST (PlatformProcesses, ProbeTellsLiveFromGone)
{
    EXPECT_TRUE (isProcessAlive (currentProcessId()));

    // The child exits at once, and waitpid reaps it before the probe. An unreaped child would
    // linger as a zombie whose id still exists.
    const auto child = fork();
    if (child == 0)
        _exit (0);
    ASSERT_GT (child, 0);
    waitpid (child, nullptr, 0);
    EXPECT_FALSE (isProcessAlive (static_cast<int> (child)));

    // Ids 0 and -1 name no single process and must probe as not alive.
    EXPECT_FALSE (isProcessAlive (0));
    EXPECT_FALSE (isProcessAlive (-1));
}
