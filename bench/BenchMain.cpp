#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <filesystem>
#include <system_error>

int main (int argc, char** argv)
{
    // Before anything can look at the user's folders: an editor remembers its width there.
    Vexoran::Testing::redirectUserFolders();

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    std::error_code ignored;
    std::filesystem::remove_all (Vexoran::Testing::temporaryHome(), ignored);
    return 0;
}
