/*
 * Turns the parameter state into the block the host stores, and back. writeStateBlock copies the
 * parameter tree, adds the A/B pair and the current preset's name and changed mark as root
 * attributes, and serialises it with juce::AudioProcessor::copyXmlToBinary. readStateBlockText
 * checks that block's header and text, and restoreStateBlock then parses, sanitises and applies
 * it. The restore replaces the parameters first, then sets the preset mark, and hands the A/B
 * store the parsed document rather than the sanitised tree.
 */
#include "presets/StateBlock.h"

#include "presets/PresetConstants.h"
#include "presets/PresetDocument.h"

#include <cstring>

namespace Vexoran
{
namespace
{
constexpr unsigned char magic[] = { 0x56, 0x43, 0x32, 0x21 }; // "VC2!"

// Builds the value lowest byte first, so the result is the same on any machine byte order.
juce::uint32 readLittleEndian32 (const unsigned char* bytes) noexcept
{
    return static_cast<juce::uint32> (bytes[0]) | (static_cast<juce::uint32> (bytes[1]) << 8)
         | (static_cast<juce::uint32> (bytes[2]) << 16) | (static_cast<juce::uint32> (bytes[3]) << 24);
}

// When createXml yields nothing, destination is left untouched; in writeStateBlock the block then
// stays empty.
void writeBlock (const juce::ValueTree& state, juce::MemoryBlock& destination)
{
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}
} // namespace

bool readStateBlockText (const void* data, size_t size, juce::String& text)
{
    // The size bounds are checked before any byte of the buffer is read.
    if (data == nullptr || size < Presets::minStateBlockBytes || size > Presets::maxStateBlockBytes)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (std::memcmp (bytes, magic, sizeof (magic)) != 0)
        return false;

    const auto length = static_cast<size_t> (readLittleEndian32 (bytes + 4));
    // The length must be non-zero, must fit in what follows the header, and must stay within the
    // document limit.
    if (length == 0 || length > size - Presets::stateHeaderBytes || length > Presets::maxDocumentBytes)
        return false;

    // Only well-formed UTF-8 fills text; otherwise the block is refused.
    return isWellFormedUtf8 (bytes + Presets::stateHeaderBytes, length, text);
}

void writeStateBlock (juce::AudioProcessorValueTreeState& parameters, const PresetManager& presets, juce::MemoryBlock& destination,
                      const AbCompare* abCompare)
{
    auto state = parameters.copyState();
    // An invalid tree writes nothing, so destination keeps whatever it held.
    if (! state.isValid())
        return;
    if (abCompare != nullptr)
        abCompare->writeTo (state);

    // The name is written only while a preset is current, and the changed mark only with a name,
    // so an unnamed state is never marked changed.
    const auto name = presets.getCurrentIndex() >= 0 ? presets.getStateName() : juce::String();
    const auto changed = name.isNotEmpty() && presets.isDirty();
    state.setProperty (Presets::presetNameAttribute, name, nullptr);
    state.setProperty (Presets::presetDirtyAttribute, changed, nullptr);

    juce::MemoryBlock block;
    writeBlock (state, block);

    if (block.getSize() > Presets::maxStateBlockBytes)
    {
        // Extra root attributes carried in from an earlier state can push the block past what
        // the reader accepts, and the host would then lose the whole sound on the next load.
        // The sound and the preset mark matter more than the extras.
        juce::ValueTree trimmed (state.getType());
        trimmed.setProperty (Presets::presetNameAttribute, name, nullptr);
        trimmed.setProperty (Presets::presetDirtyAttribute, changed, nullptr);
        if (abCompare != nullptr)
            abCompare->writeTo (trimmed);
        for (const auto& child : state)
            trimmed.appendChild (child.createCopy(), nullptr);
        block.reset();
        writeBlock (trimmed, block);
    }

    // Destination is replaced only here, once the final block is built.
    destination = std::move (block);
}

bool restoreStateBlock (const void* data, size_t size, juce::AudioProcessorValueTreeState& parameters, PresetManager& presets,
                        AbCompare* abCompare)
{
    juce::String text;
    if (! readStateBlockText (data, size, text))
        return false;

    const auto document = parseGuardedXml (text);
    if (document == nullptr)
        return false;

    // The parameters receive the sanitised tree, not the raw document.
    const auto tree = sanitiseState (*document, parameters);

    {
        // The scope ends before restoreCurrent runs, so the name and changed mark from the block
        // are applied after the parameters.
        const PresetManager::ScopedApplying quiet (presets);
        parameters.replaceState (tree);
    }

    presets.restoreCurrent (tree.getProperty (Presets::presetNameAttribute).toString(),
                            static_cast<bool> (tree.getProperty (Presets::presetDirtyAttribute, false)));
    // The A/B store reads the unsanitised document, given the name and changed state as
    // restoreCurrent left them.
    if (abCompare != nullptr)
        abCompare->readFrom (*document, parameters, presets.getStateName(), presets.isDirty());
    return true;
}
} // namespace Vexoran
