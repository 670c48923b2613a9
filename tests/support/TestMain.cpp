#include "support/TestEnvironment.h"
#include "support/WindowServer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

int main (int argc, char** argv)
{
    // Before anything can look at the user's folders.
    Vexoran::Testing::redirectUserFolders();
    Vexoran::Testing::prepareWindowServer();
    // Editors check for updates when they open: here they reach a closed port on this machine,
    // and only tests that start a server on 127.0.0.1 point them anywhere else.
    ::setenv ("VEXORAN_BACKEND_URL", "http://127.0.0.1:1", 0);

    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    // Not JUCE's deleteRecursively: a failed test may leave names that are not UTF-8 behind.
    if (std::getenv ("VEXORAN_KEEP_TEST_HOME") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (Vexoran::Testing::temporaryHome(), ignored);
    }
    return result;
}
