#include "PresetsCommand.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto result = Vexoran::PresetsTool::runCommand (arguments);
    std::cout << result.output;
    if (result.error.isNotEmpty())
        std::cerr << "vexoran-presets: " << result.error << std::endl;
    return result.exitCode;
}
