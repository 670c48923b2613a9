// A plug-in session in a process of its own, for the tests that run the command-line tools
// between sessions. It links the shared code as the plug-in does, so it writes the plug-in's
// log exactly as a host process would.
//
//   vexoran_session_child prepare-then-die   prepares a processor and ends with SIGKILL at once:
//                                            a host that crashes right after preparing
//   vexoran_session_child open-close         creates and destroys a processor and prints the
//                                            judgement of the previous session: a clean start

#include "diagnostics/SessionLog.h"
#include "engine/VexoranAudioProcessor.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "prepare-then-die" && mode != "open-close")
    {
        std::cerr << "usage: vexoran_session_child prepare-then-die|open-close" << std::endl;
        return 2;
    }

    auto processor = std::make_unique<VexoranAudioProcessor>();

    if (mode == "prepare-then-die")
    {
        processor->prepareToPlay (48000.0, 512);
        std::raise (SIGKILL);
    }

    const auto& log = Vexoran::Diagnostics::SessionLog::getInstance();
    std::cout << "unclean=" << log.previousSessionUnclean() << " idle=" << log.previousSessionIdle() << std::endl;
    processor.reset();
    return 0;
}
