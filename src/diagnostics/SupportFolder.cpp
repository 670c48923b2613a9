#include "diagnostics/SupportFolder.h"

#include "platform/UserFolders.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace Vexoran::Diagnostics
{
juce::Array<juce::File> supportCandidates (const juce::File& stateFolder, const juce::File& dataFolder, const juce::File& home)
{
    juce::Array<juce::File> candidates;
    candidates.addIfNotAlreadyThere (stateFolder);
    candidates.addIfNotAlreadyThere (dataFolder);
    candidates.addIfNotAlreadyThere (home.getChildFile (".vexoran"));
    return candidates;
}

juce::Array<juce::File> supportCandidates()
{
    settleUserFolders();
    return supportCandidates (Platform::stateFolder(), Platform::dataFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

namespace
{
std::mutex folderMoveNoteLock;
juce::String folderMoveNote;

bool isBuildHelper()
{
    // Inside a plug-in JUCE's "current executable" is the plug-in's own library; the process
    // itself is the host application.
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName() == "vexoran-lv2-ttl";
}

juce::String describeMove (const Platform::FolderMove& move, const juce::File& from, const juce::File& to)
{
    if (! move.happened)
        return {};
    auto line = "moved " + juce::String (move.moved) + " entries from " + from.getFullPathName() + " to " + to.getFullPathName();
    if (move.left > 0)
        line << " (" << move.left << " left in place: the name was taken or the entry cannot cross file systems)";
    return line;
}
} // namespace

// The helper only describes the plug-in, yet it builds the processor and its window, which
// would make the user folders (and, made empty, keep the old ones from ever moving). On a build
// machine it gets private folders instead, removed when it ends.
static void giveBuildHelperPrivateFolders()
{
    static std::once_flag once;
    std::call_once (once, []
    {
        static char folder[] = "/tmp/vexoran-lv2-ttl-XXXXXX";
        if (::mkdtemp (folder) == nullptr)
            return;
        ::setenv ("XDG_DATA_HOME", folder, 1);
        ::setenv ("XDG_STATE_HOME", folder, 1);
        std::atexit ([] { juce::File (folder).deleteRecursively(); });
    });
}

void settleUserFolders()
{
    if (isBuildHelper())
        return giveBuildHelperPrivateFolders();

    // Once per pair of folders, which is once per process unless its environment changes.
    const auto data = Platform::dataFolder();
    const auto state = Platform::stateFolder();
    const auto key = data.getFullPathName() + "\n" + state.getFullPathName();

    static std::mutex settling;
    static juce::StringArray settled;
    const std::lock_guard<std::mutex> hold (settling);
    if (settled.contains (key))
        return;
    settled.add (key);

    juce::StringArray lines;
    for (const auto& [from, to] : { std::pair (Platform::legacyDataFolder(), data), std::pair (Platform::legacyStateFolder(), state) })
    {
        const auto line = describeMove (Platform::moveFolderContents (from, to), from, to);
        if (line.isNotEmpty())
            lines.add (line);
    }

    if (! lines.isEmpty())
    {
        const std::lock_guard<std::mutex> holdNote (folderMoveNoteLock);
        folderMoveNote = lines.joinIntoString ("; ");
    }
}

juce::String takeFolderMoveNote()
{
    const std::lock_guard<std::mutex> hold (folderMoveNoteLock);
    return std::exchange (folderMoveNote, {});
}

namespace
{
// Several host processes (plug-in scanners, for one) may start at once on a fresh account.
// juce::File::createDirectory gives up when another process creates one of the parents first,
// so each level is made on its own and judged by whether it exists afterwards.
bool createFolderWithParents (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! createFolderWithParents (parent))
        return false;

    folder.createDirectory();
    return folder.isDirectory();
}
} // namespace

bool ensureFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;

    return createFolderWithParents (folder) && folder.hasWriteAccess();
}

juce::File supportFolder (const juce::Array<juce::File>& candidates)
{
    for (const auto& candidate : candidates)
        if (ensureFolder (candidate))
            return candidate;

    return candidates.isEmpty() ? juce::File() : candidates.getFirst();
}

juce::File supportFolder()
{
    return supportFolder (supportCandidates());
}

juce::File resolveSupportFile (const juce::String& name, const juce::Array<juce::File>& candidates)
{
    juce::File newest;
    juce::int64 newestTime = 0;

    for (const auto& candidate : candidates)
    {
        const auto file = candidate.getChildFile (name);
        if (! file.existsAsFile())
            continue;

        const auto modified = file.getLastModificationTime().toMilliseconds();
        if (newest == juce::File() || modified > newestTime)
        {
            newest = file;
            newestTime = modified;
        }
    }

    if (newest != juce::File())
        return newest;

    const auto folder = supportFolder (candidates);
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

juce::File resolveSupportFile (const juce::String& name)
{
    return resolveSupportFile (name, supportCandidates());
}
} // namespace Vexoran::Diagnostics
