#include "PresetsCommand.h"
#include "StopSignals.h"

#include "diagnostics/SessionLog.h"

#include <iostream>

int main (int argc, char** argv)
{
    Vexoran::Tools::catchStopSignals();
    // Managing presets is not a plug-in session: it must neither hide a host's crash from the
    // plug-in's next start nor be taken for one.
    Vexoran::Diagnostics::keepProcessOutOfSharedLog();

    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto result = Vexoran::PresetsTool::runCommand (arguments, [] { return Vexoran::Tools::stopRequested(); });
    if (result.interrupted)
    {
        std::cerr << "vexoran-presets: interrupted" << std::endl;
        return Vexoran::Tools::exitStatusForSignal (Vexoran::Tools::stopSignal());
    }

    std::cout << result.output;
    if (result.error.isNotEmpty())
        std::cerr << "vexoran-presets: " << result.error << std::endl;
    return result.exitCode;
}
