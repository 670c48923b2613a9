// A user of an earlier release on Linux: the first real session finds the library and the
// diagnostics files in the XDG folders, with the old files moved there, and the log says so.

#include "diagnostics/Consent.h"
#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/FileContent.h"
#include "diagnostics/InstanceLifecycle.h"
#include "diagnostics/SessionLog.h"
#include "diagnostics/SupportFolder.h"
#include "platform/BoundedChild.h"
#include "platform/FolderListing.h"
#include "presets/PresetConstants.h"
#include "support/LibraryHost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

using namespace Vexoran;

TEST (FolderMove, TheFirstSessionMovesTheOldFoldersAndLogsIt)
{
    // A home folder under the test's temporary area, deleted first so files left by an earlier run
    // cannot affect the result.
    const auto home = juce::File (juce::String (Testing::temporaryHome())).getChildFile ("earlier-release-user");
    Platform::deleteFolderTree (home);
    // The library and support folders that an earlier release kept below .config.
    const auto oldLibrary = home.getChildFile (".config/Audio/Presets/Vexoran Audio/Vexoran");
    const auto oldSupport = home.getChildFile (".config/Application Support/Vexoran Audio/Vexoran");
    ASSERT_TRUE (oldLibrary.getChildFile ("Mine").createDirectory().wasOk());
    ASSERT_TRUE (oldSupport.createDirectory().wasOk());
    ASSERT_TRUE (oldLibrary.getChildFile ("Mine/Punch.preset").replaceWithText ("<Vexoran/>"));
    ASSERT_TRUE (oldLibrary.getChildFile (Presets::favouritesFileName).replaceWithText ("Glue Bus\n"));
    ASSERT_TRUE (oldSupport.getChildFile (Diagnostics::Texts::consentFileName).replaceWithText (Diagnostics::Texts::consentNever));

    // The session runs in a bounded child process because it changes HOME and the XDG variables
    // for the whole process. The child returns an empty string on success, or a message that says
    // what failed. Its bounds are 20 seconds and 1ull << 30.
    const auto child = Testing::runBoundedChild (
        [&]() -> std::string
        {
            // No XDG variables: the defaults below HOME, as on most desktops.
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            // With the XDG variables unset, the paths fall back to their defaults below the HOME
            // set above.
            for (const auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME" })
                ::unsetenv (variable);

            // Creating the host is what locates the library; the favourite check shows that the
            // old favourites file came along with it.
            auto* host = new Testing::LibraryHost();
            if (! host->presets.isFavourite ("Glue Bus"))
                return "the favourites did not move with the library";
            if (Diagnostics::readConsent() != Diagnostics::ConsentChoice::never)
                return "the consent file did not move";
            // The session's own log (this process may have inherited another's shared one).
            Diagnostics::SessionLog log (Diagnostics::resolveSupportFile (Diagnostics::Texts::logFileName));
            std::atomic<int> live { 0 };
            // Recording an instance and closing the session writes the log that the parent reads
            // below.
            Diagnostics::instanceCreated (log, live);
            log.closeSession();
            return {};
        },
        std::chrono::seconds (20), 1ull << 30);
    ASSERT_TRUE (child.succeeded()) << child.describe();

    // The XDG defaults below HOME: data goes in .local/share and state in .local/state.
    const auto library = home.getChildFile (".local/share/vexoran");
    const auto state = home.getChildFile (".local/state/vexoran");
    EXPECT_TRUE (library.getChildFile ("Mine/Punch.preset").existsAsFile());
    EXPECT_TRUE (library.getChildFile (Presets::favouritesFileName).existsAsFile());
    EXPECT_TRUE (state.getChildFile (Diagnostics::Texts::consentFileName).existsAsFile());
    // The old parent folders must be gone, not merely emptied.
    EXPECT_FALSE (home.getChildFile (".config/Audio").getChildFile ("Presets/Vexoran Audio").exists());
    EXPECT_FALSE (home.getChildFile (".config/Application Support/Vexoran Audio").exists());

    std::string log;
    ASSERT_TRUE (Diagnostics::readSmallFile (state.getChildFile (Diagnostics::Texts::logFileName), 1 << 20, log));
    // The log must name each move together with its source and destination paths.
    EXPECT_NE (log.find ("entries from " + oldLibrary.getFullPathName().toStdString() + " to " + library.getFullPathName().toStdString()),
               std::string::npos)
        << log;
    EXPECT_NE (log.find ("entries from " + oldSupport.getFullPathName().toStdString() + " to " + state.getFullPathName().toStdString()),
               std::string::npos)
        << log;
    Platform::deleteFolderTree (home);
}
