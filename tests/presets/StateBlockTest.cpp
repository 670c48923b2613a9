/*
 * Tests the saved state block: four magic bytes, a little-endian 32-bit length, single-line XML
 * text and a final zero byte. blockWithText builds such blocks by hand, with any claimed length
 * and with or without the zero, so that malformed input can be fed to the processor. The cases
 * cover a round trip of every parameter with the preset name and its changed mark, refusal of bad
 * blocks without side effects, restores during audio processing, carried unknown attributes and
 * the optional A/B pair.
 */
#include "PresetTestSupport.h"

#include "engine/ParameterIDs.h"
#include "presets/PresetConstants.h"
#include "presets/StateBlock.h"

#include <cstring>
#include <thread>

using namespace Vexoran;
using namespace Vexoran::Testing;

namespace
{
// The length is written lowest byte first and taken as given rather than from the text, so a
// caller can claim a length that disagrees with the bytes.
juce::MemoryBlock blockWithText (const std::string& text, juce::uint32 length, bool zeroAtEnd = true)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const unsigned char le[] = { static_cast<unsigned char> (length), static_cast<unsigned char> (length >> 8),
                                 static_cast<unsigned char> (length >> 16), static_cast<unsigned char> (length >> 24) };
    block.append (le, 4);
    block.append (text.data(), text.size());
    // An empty string literal of length 1 is just its terminating zero.
    if (zeroAtEnd)
        block.append ("", 1);
    return block;
}

// A well-formed block: the claimed length is the text size, which leaves out the final zero.
juce::MemoryBlock blockFor (const std::string& text) { return blockWithText (text, static_cast<juce::uint32> (text.size())); }

const std::string restoredDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vexoran vexoranPresetName=\"Glue Bus\" "
                                     "vexoranPresetDirty=\"1\"><PARAM id=\"tapeSat\" value=\"77\"/></Vexoran>";
} // namespace

class StateBlock : public PresetLibraryFixture
{
protected:
    juce::MemoryBlock getState()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    void setState (const juce::MemoryBlock& block) { processor->setStateInformation (block.getData(), static_cast<int> (block.getSize())); }

    // Skips the 8-byte header and drops the final zero; a 100-byte block gives the 91 bytes from 8
    // to 98.
    static juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
    }
};

TEST_F (StateBlock, IsMagicLengthSingleLineXmlAndAZeroByte)
{
    const auto block = getState();
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "\x56\x43\x32\x21", 4), 0);
    // The length must equal the size less the 8-byte header and the final zero.
    const auto length = static_cast<size_t> (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24));
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Vexoran "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.containsChar (0));

    // No preset current: an empty name and no changed mark.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasAttribute ("vexoranPresetName"));
    EXPECT_EQ (xml->getStringAttribute ("vexoranPresetName"), "");
    EXPECT_EQ (xml->getStringAttribute ("vexoranPresetDirty"), "0");
    EXPECT_EQ (xml->getNumChildElements(), numParameters);

    // Writing does not touch the live tree.
    EXPECT_FALSE (tree().state.hasProperty ("vexoranPresetName"));
}

TEST_F (StateBlock, RoundTripsEveryParameterThePresetNameAndItsChangedMark)
{
    ASSERT_TRUE (library().loadPreset (indexOf ("Punch & Air"))); // escaped in the XML
    // The fixed seed makes the setting repeatable; moving every host parameter off the preset's
    // values should leave the library dirty.
    juce::Random random (7);
    for (auto* parameter : hostParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    ASSERT_TRUE (library().isDirty());
    const auto block = getState();

    // Plain values are read in parameterSpecs order, before reopen discards the processor.
    std::vector<float> expected;
    for (const auto& spec : parameterSpecs())
        expected.push_back (value (spec.id));

    reopen();
    setState (block);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (value (parameterSpecs()[i].id), expected[i], 1e-6f * (1.0f + std::abs (expected[i]))) << parameterSpecs()[i].id;
    EXPECT_EQ (currentName(), "Punch & Air");
    EXPECT_TRUE (library().isDirty());
    EXPECT_TRUE (library().handlePendingNotification());

    // A clean preset comes back clean.
    ASSERT_TRUE (library().loadPreset (indexOf ("Glue Bus")));
    const auto clean = getState();
    reopen();
    setState (clean);
    EXPECT_EQ (currentName(), "Glue Bus");
    EXPECT_FALSE (library().isDirty());
}

TEST_F (StateBlock, RefusedBlocksChangeNothing)
{
    const auto good = blockFor (restoredDocument);
    auto wrongMagic = good;
    // Only the fourth byte changes, so the magic fails while the length and text stay valid.
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    // Each block fails one check. 8 bytes hold a header but no text or zero. 262,145 spaces plus
    // the header and zero make 262,154 bytes. L = size - 7 comes from claiming two more than the
    // text, since a block is its text plus 9 bytes.
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "8 bytes", blockWithText ("", 0, false) },
        { "262,154 bytes", blockWithText (std::string (262145, ' '), 262145) },
        { "a wrong magic", wrongMagic },
        { "L = 0", blockWithText (restoredDocument, 0) },
        { "L = size - 7", blockWithText (restoredDocument, static_cast<juce::uint32> (restoredDocument.size() + 2)) },
        { "L above 262,144", blockWithText (std::string (262144, ' '), 262145) },
        { "malformed UTF-8", blockFor ("<Vexoran a=\"\xED\xA0\x80\"/>") },
        { "a zero inside the text", blockWithText (std::string ("<Vexoran/>\0<x/>", 15), 15) },
        { "a document type", blockFor ("<!DOCTYPE x><Vexoran/>") },
        { "another root", blockFor ("<Other vexoranPresetName=\"Glue Bus\"/>") },
    };

    // A dirty preset with a changed width makes any partial restore show in the saved block.
    ASSERT_TRUE (library().loadPreset (indexOf ("Tight Snap")));
    set (ParamID::stereoWidth, 140.0f);
    const auto before = getState();

    for (const auto& c : cases)
    {
        setState (c.block);
        EXPECT_EQ (getState(), before) << c.what;
        EXPECT_EQ (currentName(), "Tight Snap") << c.what;
        EXPECT_TRUE (library().isDirty()) << c.what;
    }
    // A null pointer and a negative size must also be refused without change.
    processor->setStateInformation (nullptr, 100);
    processor->setStateInformation (good.getData(), -1);
    EXPECT_EQ (getState(), before);
}

TEST_F (StateBlock, AcceptsALengthThatCountsTheFinalZeroAndFindsTheFirstEntryByName)
{
    // A user file named like a factory preset, so after the rescan the name occurs twice in the
    // list.
    writePreset ("Glue Bus.preset");
    rescan();

    setState (blockWithText (restoredDocument, static_cast<juce::uint32> (restoredDocument.size() + 1)));
    EXPECT_EQ (value (ParamID::tapeSat), 77.0f);
    EXPECT_EQ (value (ParamID::compAmount), 0.0f); // absent: its default
    EXPECT_EQ (library().getCurrentIndex(), 3);    // the factory "Glue Bus" comes first
    EXPECT_TRUE (library().isDirty());
}

TEST_F (StateBlock, AnUnknownPresetNameLeavesNoneCurrentAndClean)
{
    ASSERT_TRUE (library().loadPreset (indexOf ("Glue Bus")));
    // Gone matches no entry, so the dirty mark is dropped as well; the unknown extra attribute is
    // kept.
    setState (blockFor ("<Vexoran vexoranPresetName=\"Gone\" vexoranPresetDirty=\"1\" extra=\"x\"/>"));
    EXPECT_EQ (library().getCurrentIndex(), -1);
    EXPECT_FALSE (library().isDirty());
    EXPECT_TRUE (library().handlePendingNotification());
    // compEnabled is absent from the block and reads back as 0.
    EXPECT_EQ (value (ParamID::compEnabled), 0.0f);

    // The extra attribute travels on with the next state.
    EXPECT_TRUE (textOf (getState()).contains ("extra=\"x\""));
}

TEST_F (StateBlock, RestoringWhileTheAudioThreadProcessesIsSafe)
{
    processor->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (library().loadPreset (indexOf ("Vinyl Drums")));
    const auto busy = getState();
    ASSERT_TRUE (library().loadPreset (indexOf ("Init")));
    const auto quiet = getState();

    std::atomic<bool> stop { false };
    // Processes noise and reads every host parameter while the main thread restores and saves, so
    // both threads work on the same parameters at once.
    std::thread audio ([this, &stop] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            fillNoise (buffer, 0.5f, 1);
            processor->processBlock (buffer, midi);
            for (auto* parameter : hostParameters())
                (void) parameter->getValue();
        }
    });

    // The last pass is i = 99, which is odd, so quiet is restored last; that is why Init and clean
    // are expected at the end.
    for (int i = 0; i < 100; ++i)
    {
        setState (i % 2 == 0 ? busy : quiet);
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        EXPECT_GT (block.getSize(), 9u);
    }

    // Joined before releaseResources, so no processBlock is still running when the resources are
    // released.
    stop = true;
    audio.join();
    processor->releaseResources();
    EXPECT_EQ (currentName(), "Init");
    EXPECT_FALSE (library().isDirty());
}

TEST_F (StateBlock, AStateGrownPastTheReadersLimitByCarriedAttributesStaysReadable)
{
    // Accepted as it is, but with every parameter filled in it would no longer fit.
    const auto text = "<Vexoran vexoranPresetName=\"Glue Bus\" vexoranPresetDirty=\"1\" extra=\"" + std::string (261000, 'x')
                    + "\"><PARAM id=\"tapeSat\" value=\"44\"/></Vexoran>";
    setState (blockFor (text));
    ASSERT_EQ (value (ParamID::tapeSat), 44.0f);

    const auto block = getState();
    // 262,153 is 262,144 bytes of text plus the 8-byte header and the final zero: the written
    // block must stay within what a reader accepts.
    EXPECT_LE (block.getSize(), 262153u);

    reopen();
    setState (block);
    EXPECT_EQ (value (ParamID::tapeSat), 44.0f);
    EXPECT_EQ (currentName(), "Glue Bus");
    EXPECT_TRUE (library().isDirty());
}

namespace
{
// Gives the parameter's slot in parameterSpecs, which is also its slot in the plain value vectors;
// an unknown id records a failure and returns 0, so the test runs on.
size_t specIndex (const char* id)
{
    for (size_t i = 0; i < parameterSpecs().size(); ++i)
        if (std::strcmp (parameterSpecs()[i].id, id) == 0)
            return i;
    ADD_FAILURE() << "no parameter " << id;
    return 0;
}

// A size mismatch stops the comparison before any index is read.
void expectSameSetting (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-6f * (1.0f + std::abs (expected[i]))) << parameterSpecs()[i].id;
}
} // namespace

// The A/B pair is an optional child of the state: a state with it is read whole by the new
// reader and as before by today's, and a state without it (saved by an earlier release) loads
// as it always did with a fresh pair.
TEST_F (StateBlock, CarriesTheAbPairThatTodaysReaderPassesOverAndReadsStatesWithoutIt)
{
    ASSERT_TRUE (library().loadPreset (indexOf ("Glue Bus")));
    // convertTo0to1 turns the plain 30 into the normalised value that setValueNotifyingHost takes.
    tree().getParameter (ParamID::tapeSat)->setValueNotifyingHost (tree().getParameter (ParamID::tapeSat)->convertTo0to1 (30.0f));
    AbMark mark;
    mark.active = 1;
    mark.otherValues = AbCompare::plainValuesOf (tree());
    // The other side differs in tapeSat and distMode, so a reader that skipped the pair could not
    // reproduce it.
    mark.otherValues[specIndex (ParamID::tapeSat)] = 77.0f;
    mark.otherValues[specIndex (ParamID::distMode)] = 2.0f;
    mark.otherPreset = "Punch & Air";
    mark.otherPresetDirty = true;
    processor->getAbCompare().set (mark);
    const auto block = getState();
    const auto live = AbCompare::plainValuesOf (tree());
    ASSERT_TRUE (textOf (block).contains (Presets::abValuesAttribute));

    // The new reader: the live setting, the name, and the pair.
    reopen();
    setState (block);
    expectSameSetting (AbCompare::plainValuesOf (tree()), live);
    EXPECT_EQ (currentName(), "Glue Bus");
    const auto read = processor->getAbCompare().get();
    EXPECT_EQ (read.active, 1);
    expectSameSetting (read.otherValues, mark.otherValues);
    EXPECT_EQ (read.otherPreset, "Punch & Air");
    EXPECT_TRUE (read.otherPresetDirty);

    // Today's reader (no pair to fill): the very same parameters and name, the child ignored.
    reopen();
    // Called without the A/B object, this reader leaves the pair uninitialised.
    ASSERT_TRUE (restoreStateBlock (block.getData(), block.getSize(), tree(), library()));
    expectSameSetting (AbCompare::plainValuesOf (tree()), live);
    EXPECT_EQ (currentName(), "Glue Bus");
    EXPECT_FALSE (processor->getAbCompare().isInitialised());

    // A state saved before the pair existed: loads as always, and B is a copy of it.
    reopen();
    setState (blockFor (restoredDocument));
    EXPECT_NEAR (value (ParamID::tapeSat), 77.0f, 1e-4f);
    EXPECT_EQ (currentName(), "Glue Bus");
    EXPECT_TRUE (library().isDirty());
    const auto fresh = processor->getAbCompare().get();
    EXPECT_EQ (fresh.active, 0);
    EXPECT_EQ (fresh.otherValues, AbCompare::plainValuesOf (tree()));
    EXPECT_EQ (fresh.otherPreset, "Glue Bus");
}

TEST_F (StateBlock, AnAbPairThatCannotBeReadLeavesTheSettingLoadedAndStartsAFreshPair)
{
    // The active mark C cannot be read, so the pair starts fresh from the live values, while the
    // PARAM still loads.
    const std::string withDamagedPair = "<Vexoran vexoranAbActive=\"C\" vexoranAbValues=\"tapeSat=99\"><PARAM id=\"tapeSat\" value=\"55\"/></Vexoran>";
    setState (blockFor (withDamagedPair));
    EXPECT_NEAR (value (ParamID::tapeSat), 55.0f, 1e-4f);
    EXPECT_EQ (processor->getAbCompare().get().otherValues, AbCompare::plainValuesOf (tree()));

    // Values out of range or unreadable in the pair pass the same gate as the live ones.
    const std::string withWildPair = "<Vexoran vexoranAbActive=\"B\" vexoranAbValues=\"tapeSat=1000000000 tapeWow=x nonsense=3\">"
                                     "<PARAM id=\"tapeSat\" value=\"55\"/></Vexoran>";
    // The active mark is readable here, so the pair is kept; tapeSat at 1e9 is clamped to its
    // range end, and tapeWow, which is not a number, takes its default.
    setState (blockFor (withWildPair));
    const auto pair = processor->getAbCompare().get();
    EXPECT_EQ (pair.active, 1);
    EXPECT_EQ (pair.otherValues[specIndex (ParamID::tapeSat)], tree().getParameter (ParamID::tapeSat)->getNormalisableRange().end);
    EXPECT_EQ (pair.otherValues[specIndex (ParamID::tapeWow)], parameterSpecs()[specIndex (ParamID::tapeWow)].defaultValue);
}
