/*
 * Gives the process one fresh temporary home with its own XDG folders; later calls change nothing.
 * temporaryHome() returns that path, or an empty string before the first call.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace Vexoran::Testing
{
namespace
{
std::string home;
}

void redirectUserFolders()
{
    if (! home.empty())
        return;

    char pattern[] = "/tmp/vexoran-test-home-XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        throw std::runtime_error ("cannot create a temporary home folder");
    home = pattern;

    // A failed mkdir is not reported; the variable still points at the path.
    const auto sub = [] (const char* name) {
        const auto path = home + "/" + name;
        mkdir (path.c_str(), 0700);
        return path;
    };

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", sub (".config").c_str(), 1);
    setenv ("XDG_DATA_HOME", sub (".local-share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", sub (".cache").c_str(), 1);
    setenv ("XDG_STATE_HOME", sub (".local-state").c_str(), 1);
}

const std::string& temporaryHome() { return home; }
} // namespace Vexoran::Testing
