#include "support/TestEnvironment.h"
#include "support/WindowServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

int main (int argc, char** argv)
{
    // The plug-in looks at the user's folders when it is made: never the real ones.
    Vexoran::Testing::redirectUserFolders();
    Vexoran::Testing::prepareWindowServer();
    ::setenv ("VEXORAN_BACKEND_URL", "http://127.0.0.1:1", 0);

    testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (Vexoran::Testing::temporaryHome(), ignored);
    return result;
}
