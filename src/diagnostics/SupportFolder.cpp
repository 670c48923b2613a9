#include "diagnostics/SupportFolder.h"

namespace Vexoran::Diagnostics
{
juce::Array<juce::File> supportCandidates (const juce::File& applicationData, const juce::File& home)
{
    juce::Array<juce::File> candidates;
    candidates.addIfNotAlreadyThere (applicationData.getChildFile ("Application Support").getChildFile ("Vexoran Audio").getChildFile ("Vexoran"));
    candidates.addIfNotAlreadyThere (applicationData.getChildFile ("Audio").getChildFile ("Presets").getChildFile ("Vexoran Audio").getChildFile ("Vexoran"));
    candidates.addIfNotAlreadyThere (home.getChildFile (".vexoran"));
    return candidates;
}

juce::Array<juce::File> supportCandidates()
{
    return supportCandidates (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
                              juce::File::getSpecialLocation (juce::File::userHomeDirectory));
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
