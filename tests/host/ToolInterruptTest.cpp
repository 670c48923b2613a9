// SIGINT and SIGTERM stop the command-line tools cleanly: one line, the shell's exit status
// for the signal, and every file as it was before the run.

#include "host/ChildProgram.h"
#include "host/HostTestSupport.h"
#include "support/ZipAssembler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace Vexoran::HostTesting;
using namespace Vexoran::Testing;

namespace
{
const struct
{
    int signalNumber;
    int exitStatus;
} stopSignals[] = { { SIGINT, 130 }, { SIGTERM, 143 } };

/** Every file and folder under the folder, hidden ones included, with its bytes. */
std::map<juce::String, juce::String> contentsOf (const juce::File& folder)
{
    std::map<juce::String, juce::String> contents;
    for (const auto& item : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
    {
        juce::MemoryBlock bytes;
        if (item.existsAsFile())
            item.loadFileAsData (bytes);
        contents[item.getRelativePathFrom (folder)] = item.isDirectory() ? juce::String ("(folder)") : bytes.toBase64Encoding();
    }
    return contents;
}

bool hasFileMatching (const juce::File& folder, const juce::String& pattern)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, pattern) > 0;
}
} // namespace

TEST (ToolInterrupts, RenderStopsMidRenderLeavingTheInputAndTheOutputFolderAsTheyWere)
{
    ScratchFolder scratch;
    const auto home = scratch.file ("home");
    const auto input = scratch.file ("input/noise.wav");
    const auto outputFolder = scratch.file ("output");
    ASSERT_TRUE (home.createDirectory() && input.getParentDirectory().createDirectory() && outputFolder.createDirectory());
    ASSERT_TRUE (writeNoiseWav (input, 600)); // ten minutes
    const auto output = outputFolder.getChildFile ("render.wav");
    ASSERT_TRUE (output.replaceWithText ("an earlier render"));
    ASSERT_TRUE (outputFolder.getChildFile ("notes.txt").replaceWithText ("kept"));
    const auto inputSize = input.getSize();
    const auto inputModified = input.getLastModificationTime();

    for (const auto& stop : stopSignals)
    {
        SCOPED_TRACE (stop.signalNumber);
        const auto before = contentsOf (outputFolder);
        const auto log = scratch.folder.getNonexistentChildFile ("render", ".out");

        ChildProgram render ({ VEXORAN_RENDER_TOOL, "--quiet", "--preset", "Boom-Bap Bus", input.getFullPathName().toStdString(),
                               output.getFullPathName().toStdString() },
                             home, log);
        ASSERT_TRUE (render.started());
        // The temporary file appears as the block loop begins; the render then takes seconds.
        ASSERT_TRUE (waitUntil ([&] { return hasFileMatching (outputFolder, "render_temp*.wav"); }));
        render.sendSignal (stop.signalNumber);

        const auto ending = render.wait();
        EXPECT_TRUE (ending.exited);
        EXPECT_EQ (ending.status, stop.exitStatus);
        EXPECT_EQ (log.loadFileAsString(), "vexoran-render: interrupted\n");
        EXPECT_EQ (contentsOf (outputFolder), before);
        EXPECT_EQ (input.getSize(), inputSize);
        EXPECT_EQ (input.getLastModificationTime(), inputModified);
    }
    EXPECT_EQ (output.loadFileAsString(), "an earlier render");
}

TEST (ToolInterrupts, BatchRenderStopsEveryJobLeavingNoTemporaryFileAndEarlierOutputsAsTheyWere)
{
    ScratchFolder scratch;
    const auto home = scratch.file ("home");
    const auto inputs = scratch.file ("input");
    const auto outputFolder = scratch.file ("output");
    ASSERT_TRUE (home.createDirectory() && inputs.getChildFile ("sub").createDirectory() && outputFolder.createDirectory());
    for (const auto* name : { "one.wav", "two.wav", "sub/three.wav" })
        ASSERT_TRUE (writeNoiseWav (inputs.getChildFile (name), 300)); // five minutes each
    ASSERT_TRUE (outputFolder.getChildFile ("one.wav").replaceWithText ("an earlier render"));

    for (const auto& stop : stopSignals)
    {
        SCOPED_TRACE (stop.signalNumber);
        const auto before = contentsOf (outputFolder);
        const auto inputsBefore = contentsOf (inputs);
        const auto log = scratch.folder.getNonexistentChildFile ("batch", ".out");

        ChildProgram render ({ VEXORAN_RENDER_TOOL, "--quiet", "--jobs", "2", "--preset", "Boom-Bap Bus", "--out-dir",
                               outputFolder.getFullPathName().toStdString(), inputs.getFullPathName().toStdString() },
                             home, log);
        ASSERT_TRUE (render.started());
        // Both jobs have their temporary files open before the signal.
        ASSERT_TRUE (waitUntil ([&] { return outputFolder.findChildFiles (juce::File::findFiles, true, "*_temp*.wav").size() == 2; }));
        render.sendSignal (stop.signalNumber);

        const auto ending = render.wait();
        EXPECT_TRUE (ending.exited);
        EXPECT_EQ (ending.status, stop.exitStatus);
        EXPECT_EQ (log.loadFileAsString(), "vexoran-render: interrupted (0 of 3 files rendered)\n");
        // The folder for the subfolder's render may stand, empty; no file is added or changed.
        auto after = contentsOf (outputFolder);
        after.erase ("sub");
        EXPECT_EQ (after, before);
        EXPECT_EQ (contentsOf (inputs), inputsBefore);
    }
}

TEST (ToolInterrupts, PresetsImportStopsWhileItRunsLeavingTheLibraryAsItWas)
{
    ScratchFolder scratch;
    const auto home = scratch.file ("home");
    ASSERT_TRUE (home.createDirectory());
    const auto library = presetLibraryIn (home);
    ASSERT_TRUE (library.getChildFile ("Packs/Glue").createDirectory());
    ASSERT_TRUE (library.getChildFile ("Mine.preset").replaceWithText ("<Vexoran/>"));
    ASSERT_TRUE (library.getChildFile ("Packs/Glue/Tape.preset").replaceWithText ("<Vexoran/>"));

    // As large as the import limits allow: a thousand presets of 15 kB each.
    std::vector<ZipEntry> entries;
    const auto padding = juce::String::repeatedString ("x", 15000);
    for (int i = 0; i < 1000; ++i)
        entries.push_back (zipEntry ("Hit " + juce::String (i) + ".preset", "<Vexoran note=\"" + padding + "\"/>"));
    const auto archive = scratch.file ("Big.zip");
    ASSERT_TRUE (writeZip (archive, entries));

    // A first run does its one-time work (the library's folders, the legacy copy) before the
    // library is looked at.
    {
        ChildProgram list ({ VEXORAN_PRESETS_TOOL, "list" }, home, scratch.file ("list.out"));
        const auto ending = list.wait();
        ASSERT_TRUE (ending.exited && ending.status == 0) << scratch.file ("list.out").loadFileAsString();
    }

    for (const auto& stop : stopSignals)
    {
        SCOPED_TRACE (stop.signalNumber);
        const auto before = contentsOf (library);
        const auto log = scratch.folder.getNonexistentChildFile ("import", ".out");

        ChildProgram import ({ VEXORAN_PRESETS_TOOL, "import", archive.getFullPathName().toStdString() }, home, log);
        ASSERT_TRUE (import.started());
        // Signalled once the first presets are staged, with most of the archive still to go.
        ASSERT_TRUE (waitUntil ([&] {
            for (const auto& staging : library.findChildFiles (juce::File::findDirectories, false, ".import-*"))
                if (staging.getNumberOfChildFiles (juce::File::findFiles) > 0)
                    return true;
            return false;
        }));
        import.sendSignal (stop.signalNumber);

        const auto ending = import.wait();
        EXPECT_TRUE (ending.exited);
        EXPECT_EQ (ending.status, stop.exitStatus);
        EXPECT_EQ (log.loadFileAsString(), "vexoran-presets: interrupted\n");
        EXPECT_FALSE (hasFileMatching (library, ".import-*"));
        EXPECT_EQ (contentsOf (library), before);
    }
}
