// vexoran-lv2-ttl: writes the LV2 bundle's Turtle files at build time.
//   vexoran-lv2-ttl BUNDLE_DIR LIBRARY_FILE_NAME
#include "LV2Description.h"

#include "diagnostics/SessionLog.h"
#include "engine/VexoranAudioProcessor.h"

#include <iostream>

int main (int argc, char** argv)
{
    // Describing the plug-in is no session of it: nothing goes to the user's log or folders.
    Vexoran::Diagnostics::keepProcessOutOfSharedLog();

    if (argc != 3)
    {
        std::cerr << "usage: vexoran-lv2-ttl BUNDLE_DIR LIBRARY_FILE_NAME\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! bundle.createDirectory())
        return 1;

    VexoranAudioProcessor processor;
    const auto text = Vexoran::Lv2::describeBundle (processor, argv[2]);
    const std::pair<const char*, const juce::String*> files[] {
        { "manifest.ttl", &text.manifest }, { "dsp.ttl", &text.dsp }, { "ui.ttl", &text.ui }, { "presets.ttl", &text.presets }
    };
    for (const auto& [name, content] : files)
    {
        if (! bundle.getChildFile (name).replaceWithText (*content, false, false, "\n"))
        {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }
    }
    return 0;
}
