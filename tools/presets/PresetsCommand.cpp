#include "PresetsCommand.h"

#include "engine/VexoranAudioProcessor.h"
#include "presets/PresetConstants.h"
#include "presets/PresetPacks.h"

namespace Vexoran::PresetsTool
{
namespace
{
constexpr int importPollMs = 10;

CommandResult failure (const juce::String& message) { return { 1, {}, message }; }

juce::Array<juce::File> filesNamed (const std::vector<PresetManager::PresetEntry>& entries, const juce::String& name, bool& factoryOnly)
{
    juce::Array<juce::File> files;
    factoryOnly = false;
    for (const auto& entry : entries)
        if (entry.name == name)
        {
            if (entry.isFile())
                files.add (entry.file);
            else
                factoryOnly = true;
        }

    if (files.isEmpty())
        for (const auto& entry : entries)
            if (entry.isFile() && entry.group == name)
                files.add (entry.file);

    factoryOnly = factoryOnly && files.isEmpty();
    return files;
}
} // namespace

juce::String usageText()
{
    return "usage: vexoran-presets list\n"
           "       vexoran-presets import PATH          (a .zip pack, a .preset file or a folder of them)\n"
           "       vexoran-presets export OUT.zip NAME... (user or pack presets; a group name exports the group)\n";
}

juce::String listPresets (const PresetManager& presets)
{
    const auto entries = presets.getEntries();
    const auto startup = presets.readStartupPreset();

    juce::String text;
    for (const auto& group : presets.getGroupNames())
    {
        text << group << "\n";
        for (const auto& entry : entries)
            if (entry.group == group)
            {
                text << "  " << entry.name;
                if (presets.isFavourite (entry.name))
                    text << "  [favourite]";
                if (startup.isNotEmpty() && entry.name == startup)
                    text << "  [startup]";
                text << "\n";
            }
    }
    return text;
}

CommandResult importPresets (PresetManager& presets, const juce::File& source)
{
    if (! source.exists())
        return failure ("'" + source.getFullPathName() + "' does not exist");

    presets.startImport (source);

    ImportOutcome outcome;
    while (! outcome.finished)
    {
        outcome = finishImport (presets);
        if (! outcome.finished)
            juce::Thread::sleep (importPollMs);
    }

    if (! outcome.ok)
        return failure (juce::String (Presets::Texts::importFailedTitle) + ": " + Presets::Texts::importFailedText);

    return { 0, "imported into \"" + outcome.group + "\"\n", {} };
}

CommandResult exportPresets (const PresetManager& presets, const juce::File& target, const juce::StringArray& names)
{
    const auto entries = presets.getEntries();
    juce::Array<juce::File> files;
    for (const auto& name : names)
    {
        bool factoryOnly = false;
        const auto found = filesNamed (entries, name, factoryOnly);
        if (factoryOnly)
            return failure ("'" + name + "' is a factory preset; only user and pack presets are files that can be exported");
        if (found.isEmpty())
            return failure ("no user or pack preset or group is named '" + name + "'");
        files.addArray (found);
    }

    const auto outcome = exportPresetPack (files, target);
    if (! outcome.ok)
        return failure (outcome.title + ": " + outcome.text);

    return { 0, outcome.text + "\n", {} };
}

CommandResult runCommand (const juce::StringArray& arguments)
{
    const auto command = arguments[0];
    if (command == "--help" || command == "-h")
        return { 0, usageText(), {} };

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto argumentsOk = (command == "list" && arguments.size() == 1)
                          || (command == "import" && arguments.size() == 2)
                          || (command == "export" && arguments.size() >= 3);
    if (! argumentsOk)
        return { 2, {}, "expected 'list', 'import PATH' or 'export OUT.zip NAME...' (see --help)" };

    VexoranAudioProcessor processor;
    auto& presets = processor.getPresetManager();

    if (command == "list")
        return { 0, listPresets (presets), {} };
    if (command == "import")
        return importPresets (presets, cwd.getChildFile (arguments[1]));

    juce::StringArray names (arguments);
    names.removeRange (0, 2);
    return exportPresets (presets, cwd.getChildFile (arguments[1]), names);
}
} // namespace Vexoran::PresetsTool
