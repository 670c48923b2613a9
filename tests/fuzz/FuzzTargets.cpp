#include "FuzzTargets.h"

#include "support/LibraryHost.h"

#include "engine/ParameterLayout.h"
#include "platform/PropertyList.h"
#include "presets/ImportJob.h"
#include "presets/PresetConstants.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFiles.h"
#include "presets/PresetManager.h"
#include "presets/StateBlock.h"

#include <cstdlib>

namespace Vexoran::Fuzzing
{
namespace
{
using PresetHost = Vexoran::Testing::LibraryHost;

// Walks every value as often as it is referred to, as a caller would: the reader promises that
// this stays within its value limit and its depth, and that dictionaries pair each key with a
// value and name no key twice.
bool keepsItsPromises (const Platform::PropertyListValue& value, int depth, size_t& valuesSeen)
{
    using Kind = Platform::PropertyListValue::Kind;
    valuesSeen += 1 + static_cast<size_t> (value.keys().size());
    if (! value.isValid() || depth > Platform::maximumPropertyListDepth || valuesSeen > Platform::maximumPropertyListValues)
        return false;

    const auto isContainer = value.kind == Kind::array || value.kind == Kind::dictionary;
    if ((! isContainer && ! value.items().empty()) || (value.kind != Kind::data && ! value.data().isEmpty()))
        return false;

    if (value.kind == Kind::dictionary)
    {
        auto keys = value.keys();
        const auto count = keys.size();
        keys.removeDuplicates (false);
        if (static_cast<size_t> (count) != value.items().size() || keys.size() != count)
            return false;
    }
    else if (! value.keys().isEmpty())
    {
        return false;
    }

    for (const auto& item : value.items())
        if (! keepsItsPromises (item, depth + 1, valuesSeen))
            return false;

    return true;
}

PresetHost& host()
{
    // Never torn down: the fuzzer leaves through exit(), where JUCE's shutdown order is not ours.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new PresetHost();
    juce::ignoreUnused (juce);
    return *instance;
}
} // namespace

void stateBlock (const uint8_t* data, size_t size)
{
    auto& h = host();
    if (! restoreStateBlock (data, size, h.parameters, h.presets))
        return;

    juce::MemoryBlock written;
    writeStateBlock (h.parameters, h.presets, written);
    if (! restoreStateBlock (written.getData(), written.getSize(), h.parameters, h.presets))
        std::abort(); // the host would lose this sound with its next project load
}

void presetText (const uint8_t* data, size_t size)
{
    auto& h = host();
    juce::MemoryInputStream stream (data, size, false);
    juce::String text;
    if (! readPresetText (stream, text))
        return;

    const auto document = parseGuardedXml (text);
    if (document == nullptr)
        std::abort(); // accepted once, refused the second time

    const auto tree = sanitiseState (*document, h.parameters);
    if (tree.getNumChildren() != numParameters)
        std::abort();
}

void propertyList (const uint8_t* data, size_t size)
{
    const auto value = Platform::parsePropertyList (data, size);
    if (! value.isValid())
        return;

    size_t valuesSeen = 0;
    if (! keepsItsPromises (value, 0, valuesSeen))
        std::abort();
}

void packImport (const uint8_t* data, size_t size)
{
    auto& h = host();
    const auto folder = h.presets.getUserFolder().getChildFile ("fuzz");
    const auto archive = folder.getChildFile ("pack.zip");
    const auto staging = folder.getChildFile (".import-fuzz");
    folder.createDirectory();
    archive.replaceWithData (data, size);

    PresetManager::ImportJob job (archive, staging);
    job.run(); // on this thread: the fuzzer wants the whole import in one call

    if (! job.ok)
    {
        if (staging.exists())
            std::abort(); // a failed import left files behind
        return;
    }

    const auto written = staging.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    if (written.isEmpty() || written.size() > Presets::maxImportedPresets)
        std::abort();
    for (const auto& file : written)
    {
        juce::String text;
        if (! file.isAChildOf (staging) || ! file.hasFileExtension ("preset") || ! readPresetFile (file, text))
            std::abort(); // outside the staging folder, or a preset the library could not read
    }
    // The job's destructor removes the staging folder.
}
} // namespace Vexoran::Fuzzing
