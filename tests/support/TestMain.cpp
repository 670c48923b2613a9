#include "support/TestEnvironment.h"
#include "support/WindowServer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <filesystem>
#include <system_error>

int main (int argc, char** argv)
{
    // Before anything can look at the user's folders.
    Vexoran::Testing::redirectUserFolders();
    Vexoran::Testing::prepareWindowServer();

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
