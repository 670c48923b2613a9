// The release number is written once (the VERSION file); everything a user or a host reads it from
// must agree: the plug-in's own version (what VST3 and LV2 hosts show), the log, the reports and
// the update check, and the settings button's help text.

#include "diagnostics/DiagnosticsTexts.h"
#include "editor/HoverTexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Vexoran;

TEST (OneVersion, ThePluginTheDiagnosticsAndTheHelpTextsNameTheSameRelease)
{
    EXPECT_STREQ (Diagnostics::Texts::productVersion, JucePlugin_VersionString);
    EXPECT_STREQ (Version::string, JucePlugin_VersionString);
    EXPECT_STREQ (Version::lv2Uri, JucePlugin_LV2URI);

    int settingsTexts = 0;
    const auto check = [&] (const auto& entries)
    {
        for (const auto& entry : entries)
            if (std::strcmp (entry.key, "settingsButton") == 0)
            {
                ++settingsTexts;
                EXPECT_NE (std::string (entry.text).find (std::string ("Vexoran ") + JucePlugin_VersionString + " by"), std::string::npos)
                    << entry.text;
            }
    };
    check (Editor::hoverTexts);
    check (Editor::tooltips);
    EXPECT_EQ (settingsTexts, 2);
}
