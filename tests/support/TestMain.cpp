#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Before anything can look at the user's folders.
    Vexoran::Testing::redirectUserFolders();

    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    if (std::getenv ("VEXORAN_KEEP_TEST_HOME") == nullptr)
        juce::File (juce::String (Vexoran::Testing::temporaryHome())).deleteRecursively();
    return result;
}
