// The editor's preset actions on a real library in a temporary folder, with message boxes
// and file choosers answered by the test.

#include "editor/PresetFlows.h"
#include "editor/ScriptedDialogs.h"
#include "presets/PresetConstants.h"
#include "presets/PresetTestSupport.h"
#include "support/ZipAssembler.h"

using namespace Vexoran;

namespace
{
// A real preset library is run through `PresetFlows`, with `dialogs` holding every question and
// file chooser until the test answers it.
class PresetFlowsTest : public Testing::PresetLibraryFixture
{
protected:
    void SetUp() override
    {
        PresetLibraryFixture::SetUp();
        // The flows are built after the base SetUp, so the library already exists. They are reset
        // in TearDown before the base removes it.
        flows = std::make_unique<Editor::PresetFlows> (library(), dialogs);
    }

    void TearDown() override
    {
        flows.reset();
        PresetLibraryFixture::TearDown();
    }

    juce::File userFile (const juce::String& name) { return userFolder.getChildFile (name + ".preset"); }

    void waitForImport()
    {
        // The wait ends at once if no import job exists, or when the job has finished. At most it
        // waits 500 rounds of 5 ms.
        for (int i = 0; i < 500 && library().hasImportJob() && library().getFinishedImportJob() == nullptr; ++i)
            juce::Thread::sleep (5);
    }

    Testing::ScriptedDialogs dialogs;
    std::unique_ptr<Editor::PresetFlows> flows;
};

TEST_F (PresetFlowsTest, NamesAreRefusedWithTheirOwnReason)
{
    ASSERT_TRUE (flows->savePresetAs ("Kick"));
    const auto kick = userFile ("Kick");

    struct Case
    {
        const char* typed;
        juce::File renaming;
        const char* problem;
    };
    // An empty problem means the name is accepted. While renaming Kick, its own name in other
    // letters is allowed, but its exact name and other existing names are taken. Blank names and
    // names starting with a dot are unusable.
    const Case cases[] = {
        { "Fresh Name", {}, "" },
        { "kick", {}, Presets::Texts::nameTakenText },
        { "CON", {}, Presets::Texts::nameUnusableText },
        { "   ", {}, Presets::Texts::nameUnusableText },
        { ".hidden", {}, Presets::Texts::nameUnusableText },
        { "KICK", kick, "" },                              // its own name in other letters
        { "Kick", kick, Presets::Texts::nameTakenText },   // its own exact name
        { "Glue Bus", kick, Presets::Texts::nameTakenText },
    };
    for (const auto& c : cases)
        EXPECT_EQ (flows->nameProblem (c.typed, c.renaming), juce::String (c.problem)) << c.typed;
}

TEST_F (PresetFlowsTest, RenameChangesOnlyTheLetterCaseOrRefusesATakenName)
{
    ASSERT_TRUE (flows->savePresetAs ("kick"));
    ASSERT_TRUE (flows->savePresetAs ("Snare"));
    const auto before = Testing::fileBytes (userFile ("Snare"));

    // A rename that changes only the letter case succeeds, and the current preset's name follows
    // it.
    EXPECT_TRUE (flows->renamePresetFile (userFile ("kick"), "Kick"));
    EXPECT_TRUE (userFile ("Kick").existsAsFile());
    EXPECT_FALSE (userFile ("kick").existsAsFile());
    EXPECT_EQ (currentName(), "Kick");

    // Renaming onto "snare" is refused because "Snare" exists. A message box says so, and Snare's
    // bytes stay unchanged.
    EXPECT_FALSE (flows->renamePresetFile (userFile ("Kick"), "snare"));
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].title, Presets::Texts::renameFailedTitle);
    EXPECT_TRUE (userFile ("Kick").existsAsFile());
    EXPECT_EQ (Testing::fileBytes (userFile ("Snare")), before);
}

TEST_F (PresetFlowsTest, ADeleteConfirmedAfterTheListChangedRemovesThePresetChosen)
{
    ASSERT_TRUE (flows->savePresetAs ("Mid"));
    ASSERT_TRUE (flows->savePresetAs ("Zed"));
    // The index is taken now, and the question waits until it is answered.
    flows->confirmRemovePreset (indexOf ("Mid", true));
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_EQ (dialogs.questions[0].first, "Remove \"Mid\" from disk? This can't be undone.");

    // Before the answer, an import rebuilds the list and moves every index.
    const auto pack = scratch.getChildFile ("Aaa.zip");
    // "Aaa" is presumably chosen so the imported pack lands before the user presets and moves
    // their indices. The answer must still remove Mid.
    ASSERT_TRUE (Testing::writeZip (pack, { Testing::zipEntry ("Alpha.preset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexoran></Vexoran>\n") }));
    library().startImport (pack);
    waitForImport();
    EXPECT_EQ (flows->collectFinishedImport(), "Aaa");

    dialogs.answer (true);
    EXPECT_FALSE (userFile ("Mid").existsAsFile());
    EXPECT_TRUE (userFile ("Zed").existsAsFile());
    EXPECT_TRUE (userFolder.getChildFile ("Packs/Aaa/Alpha.preset").existsAsFile());
}

TEST_F (PresetFlowsTest, CancelledDeletesKeepThePresetAndBatchDeleteAsksFirst)
{
    ASSERT_TRUE (flows->savePresetAs ("Keep"));
    ASSERT_TRUE (flows->savePresetAs ("Gone One"));
    ASSERT_TRUE (flows->savePresetAs ("Gone Two"));

    flows->confirmRemovePreset (indexOf ("Keep", true));
    dialogs.answer (false);
    EXPECT_TRUE (userFile ("Keep").existsAsFile());

    // An empty selection raises a message and asks nothing.
    flows->confirmBatchDelete ({});
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_EQ (dialogs.messages[0].text, Presets::Texts::nothingSelectedText);

    flows->confirmBatchDelete ({ userFile ("Gone One"), userFile ("Gone Two") });
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_EQ (dialogs.questions[0].first, "Remove 2 presets from disk? This can't be undone.");
    EXPECT_TRUE (userFile ("Gone One").existsAsFile()) << "nothing goes before the answer";
    dialogs.answer (true);
    EXPECT_FALSE (userFile ("Gone One").existsAsFile());
    EXPECT_FALSE (userFile ("Gone Two").existsAsFile());
    EXPECT_TRUE (userFile ("Keep").existsAsFile());
}

TEST_F (PresetFlowsTest, AnswersArrivingAfterTheEditorClosedDoNothing)
{
    ASSERT_TRUE (flows->savePresetAs ("Stay"));
    flows->confirmRemovePreset (indexOf ("Stay", true));
    // The answer callback is kept while the flows are destroyed. Calling it afterwards must leave
    // the preset on disk.
    auto answer = dialogs.questions.front().second;
    flows.reset();
    answer (true);
    EXPECT_TRUE (userFile ("Stay").existsAsFile());
}

TEST_F (PresetFlowsTest, ExportedSelectionReimportsAndStartupToggles)
{
    ASSERT_TRUE (flows->savePresetAs ("Warm"));
    ASSERT_TRUE (flows->savePresetAs ("Crisp"));

    flows->exportSelectedPresets ({ userFile ("Warm"), userFile ("Crisp") });
    ASSERT_TRUE (dialogs.pendingExport != nullptr);
    // A ".tar" name chosen for the export still produces "mine.zip" beside it.
    dialogs.pendingExport (scratch.getChildFile ("mine.tar"));
    ASSERT_EQ (dialogs.messages.back().title, Presets::Texts::exportCompleteTitle);
    const auto archive = scratch.getChildFile ("mine.zip");
    ASSERT_TRUE (archive.existsAsFile());

    flows->openImportChooser();
    ASSERT_TRUE (dialogs.pendingImport != nullptr);
    dialogs.pendingImport (archive);
    waitForImport();
    // The finished import is named after the archive, and its presets land under `Packs/mine`.
    EXPECT_EQ (flows->collectFinishedImport(), "mine");
    EXPECT_TRUE (userFolder.getChildFile ("Packs/mine/Warm.preset").existsAsFile());
    EXPECT_TRUE (userFolder.getChildFile ("Packs/mine/Crisp.preset").existsAsFile());

    // Toggling the startup preset twice stores "Warm" and then clears it.
    flows->toggleStartup (indexOf ("Warm", true));
    EXPECT_EQ (library().readStartupPreset(), "Warm");
    flows->toggleStartup (indexOf ("Warm", true));
    EXPECT_EQ (library().readStartupPreset(), "");
}
} // namespace

namespace
{
TEST_F (PresetFlowsTest, ClosingTheEditorCancelsARunningImport)
{
    // A folder of many presets keeps the import busy for a while.
    const auto source = scratch.getChildFile ("Many");
    ASSERT_TRUE (source.createDirectory());
    // Four hundred small presets keep the import busy long enough for the editor to close while it
    // runs.
    for (int i = 0; i < 400; ++i)
        source.getChildFile ("P" + juce::String (i) + ".preset").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexoran></Vexoran>\n");

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    library().startImport (source);
    ASSERT_TRUE (library().hasImportJob());
    // Destroying the editor must cancel the job. No pack folder or ".import-*" staging folder may
    // remain.
    editor.reset();

    EXPECT_FALSE (library().hasImportJob());
    EXPECT_FALSE (userFolder.getChildFile ("Packs").getChildFile ("Many").exists());
    for (const auto& child : userFolder.findChildFiles (juce::File::findDirectories, false, ".import-*"))
        ADD_FAILURE() << "staging folder left behind: " << child.getFullPathName();
}
} // namespace
