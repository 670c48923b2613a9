// The preset browser inside the real editor window, driven by mouse events through the window,
// against a library in a temporary folder; message boxes and file choosers answered by the test.

#include "editor/EditorTestSupport.h"
#include "editor/ScriptedDialogs.h"
#include "platform/FolderListing.h"
#include "support/TestEnvironment.h"
#include "presets/PresetConstants.h"

using namespace Vexoran::Testing;

namespace
{
class PresetBrowserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display (the test command runs under Xvfb)";
        Vexoran::Platform::deleteFolderTree (userFolder);
        ASSERT_TRUE (userFolder.createDirectory());
        scratch = juce::File (juce::String (temporaryHome())).getNonexistentChildFile ("browser-scratch", "");
        ASSERT_TRUE (scratch.createDirectory());

        rig = std::make_unique<EditorRig>();
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        rig->editor->useDialogsForTesting (std::move (scripted));
        for (auto* name : { "Alpha", "Beta", "Gamma" })
            ASSERT_TRUE (library().saveUserPreset (name));
        rig->showOnScreen();
    }

    void TearDown() override
    {
        rig.reset();
        Vexoran::Platform::deleteFolderTree (userFolder);
        Vexoran::Platform::deleteFolderTree (scratch);
    }

    Vexoran::PresetManager& library() { return rig->processor->getPresetManager(); }
    Vexoran::PresetWindow& browser() { return rig->editor->getPresetWindow(); }

    void openBrowser()
    {
        rig->click (rig->centreOf ("presetNameButton"));
        pumpMessages (50);
        ASSERT_TRUE (browser().isVisible());
    }

    void selectGroup (const juce::String& name)
    {
        scrollGroupsToEnd();
        const auto index = browser().getGroups().indexOf (name);
        ASSERT_GE (index, 0) << name;
        rig->click (browser().groupRowBounds (index).toFloat().getCentre());
    }

    int rowOf (const juce::String& name)
    {
        const auto entries = library().getEntries();
        const auto& rows = browser().getRows();
        for (size_t r = 0; r < rows.size(); ++r)
            if (entries[(size_t) rows[r]].name == name)
                return (int) r;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }

    juce::Point<float> rowCentre (const juce::String& name) { return browser().presetRowBounds (rowOf (name)).toFloat().getCentre(); }
    juce::Point<float> starOf (const juce::String& name)
    {
        return Vexoran::PresetWindow::markAreasFor (browser().presetRowBounds (rowOf (name))).star.toFloat().getCentre();
    }
    juce::Point<float> deleteMarkOf (const juce::String& name)
    {
        return Vexoran::PresetWindow::markAreasFor (browser().presetRowBounds (rowOf (name))).remove.toFloat().getCentre();
    }
    void clickAction (Vexoran::PresetWindow::ActionButton which)
    {
        rig->click (browser().getActionButton (which).getBounds().toFloat().getCentre());
        pumpMessages (50);
    }
    void clickStrip (int button) { rig->click (browser().stripButtonArea (button).getCentre()); }

    /** Scrolls the group list to its end, where the user and pack groups are. */
    void scrollGroupsToEnd() { rig->wheel (browser().rectFor ("pw_groupList").toFloat().getCentre(), -20.0f); }

    void tickGroup (const juce::String& name)
    {
        scrollGroupsToEnd();
        const auto index = browser().getGroups().indexOf (name);
        ASSERT_GE (index, 0) << name;
        rig->click (Vexoran::PresetWindow::markAreasFor (browser().groupRowBounds (index)).star.toFloat().getCentre());
    }

    juce::File user (const juce::String& name) { return userFolder.getChildFile (name + ".preset"); }
    juce::String fileText (const char* name) { return userFolder.getChildFile (name).loadFileAsString().trim(); }

    juce::File userFolder = Vexoran::PresetManager::defaultUserFolder();
    juce::File scratch;
    std::unique_ptr<EditorRig> rig;
    ScriptedDialogs* dialogs = nullptr;
};

TEST_F (PresetBrowserWindowTest, StarsStartupDuplicateAndDeletesThatAskFirst)
{
    openBrowser();
    selectGroup (Vexoran::Presets::userPresetsGroup);
    ASSERT_EQ (browser().getRows().size(), 3u);

    rig->click (starOf ("Alpha"));
    EXPECT_TRUE (library().isFavourite ("Alpha"));
    EXPECT_TRUE (fileText (Vexoran::Presets::favouritesFileName).contains ("Alpha"));

    rig->click (rowCentre ("Alpha"));
    EXPECT_EQ (library().getCurrentPresetName(), "Alpha");
    clickAction (Vexoran::PresetWindow::startupButton);
    EXPECT_EQ (fileText (Vexoran::Presets::startupFileName), "Alpha");

    clickAction (Vexoran::PresetWindow::duplicateButton);
    EXPECT_TRUE (user ("Alpha Copy").existsAsFile());
    EXPECT_EQ (library().getCurrentPresetName(), "Alpha Copy");

    // The delete button asks, like the row's mark: one click never loses a preset.
    clickAction (Vexoran::PresetWindow::deleteButton);
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_TRUE (user ("Alpha Copy").existsAsFile());
    dialogs->answer (true);
    EXPECT_FALSE (user ("Alpha Copy").existsAsFile());

    rig->mouse (rowCentre ("Beta"), {});
    rig->click (deleteMarkOf ("Beta"));
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_EQ (dialogs->questions[0].first, "Remove \"Beta\" from disk? This can't be undone.");
    dialogs->answer (false);
    EXPECT_TRUE (user ("Beta").existsAsFile());
}

TEST_F (PresetBrowserWindowTest, ATickedGroupExportsToAPackThatImportsBackAndBatchDeleteAsks)
{
    openBrowser();

    clickStrip (1); // Select
    ASSERT_TRUE (browser().isSelectionMode());
    tickGroup (Vexoran::Presets::userPresetsGroup);
    EXPECT_EQ (browser().getTicked().size(), 3u);

    clickStrip (0); // Export
    ASSERT_TRUE (dialogs->pendingExport != nullptr);
    dialogs->pendingExport (scratch.getChildFile ("Trio.zip"));
    ASSERT_FALSE (dialogs->messages.empty());
    EXPECT_EQ (dialogs->messages.back().title, Vexoran::Presets::Texts::exportCompleteTitle);
    EXPECT_EQ (dialogs->messages.back().text, "Saved Trio.zip (3 presets)");

    clickStrip (2); // Cancel
    ASSERT_FALSE (browser().isSelectionMode());
    clickStrip (0); // Import
    ASSERT_TRUE (dialogs->pendingImport != nullptr);
    dialogs->pendingImport (scratch.getChildFile ("Trio.zip"));
    for (int i = 0; i < 100 && ! userFolder.getChildFile ("Packs/Trio").isDirectory(); ++i)
        pumpMessages (20);
    pumpMessages (50);
    for (auto* name : { "Alpha", "Beta", "Gamma" })
        EXPECT_TRUE (userFolder.getChildFile ("Packs/Trio").getChildFile (juce::String (name) + ".preset").existsAsFile()) << name;
    EXPECT_EQ (browser().getGroups()[browser().getSelectedGroup()], "Trio") << "the imported group is shown";
    EXPECT_EQ (browser().getRows().size(), 3u);

    clickStrip (1); // Select
    tickGroup ("Trio");
    clickStrip (1); // Delete
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_EQ (dialogs->questions[0].first, "Remove 3 presets from disk? This can't be undone.");
    EXPECT_TRUE (userFolder.getChildFile ("Packs/Trio").isDirectory());
    dialogs->answer (true);
    EXPECT_FALSE (userFolder.getChildFile ("Packs/Trio").exists());
    EXPECT_TRUE (user ("Alpha").existsAsFile());
}
} // namespace

namespace
{
/** Replaces the field's text the way a user does: select everything, then type. */
void typeName (juce::TextEditor& field, const juce::String& text)
{
    field.grabKeyboardFocus();
    field.selectAll();
    for (auto c : text)
        field.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    pumpMessages (5);
}

void pressReturn (juce::Component& focused)
{
    focused.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);
}

TEST_F (PresetBrowserWindowTest, SavePopupSavesRenamesAndRefusesNamesWithTheirReason)
{
    auto& popup = rig->editor->getSavePopup();
    auto& field = popup.getNameEditor();

    library().loadPreset (0); // a factory preset: Save asks for a name
    rig->click (rig->centreOf ("savePresetButton"));
    ASSERT_TRUE (popup.isVisible());
    EXPECT_FALSE (popup.isRenameMode());
    EXPECT_EQ (popup.getWarningText(), "That name already exists.") << "the factory preset's own name is proposed and taken";

    typeName (field, "Groove");
    EXPECT_EQ (popup.getWarningText(), "");
    rig->snapshot(); // kept for a person to see under VEXORAN_TEST_SNAPSHOTS
    pressReturn (field);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (user ("Groove").existsAsFile());
    EXPECT_EQ (library().getCurrentPresetName(), "Groove");

    // Rename from the browser: taken and unusable names are refused, each with its reason.
    openBrowser();
    clickAction (Vexoran::PresetWindow::renameButton);
    ASSERT_TRUE (popup.isVisible());
    EXPECT_TRUE (popup.isRenameMode());
    EXPECT_EQ (popup.getTrimmedText(), "Groove");
    const auto alpha = user ("Alpha").loadFileAsString();

    typeName (field, "alpha");
    EXPECT_EQ (popup.getWarningText(), "That name already exists.");
    rig->snapshot();
    pressReturn (field);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_TRUE (user ("Groove").existsAsFile());
    EXPECT_EQ (user ("Alpha").loadFileAsString(), alpha);

    typeName (field, "CON");
    EXPECT_EQ (popup.getWarningText(), "That name can't be used for a preset.");

    // Only the letter case changes.
    typeName (field, "GROOVE");
    EXPECT_EQ (popup.getWarningText(), "");
    pressReturn (field);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_TRUE (user ("GROOVE").existsAsFile());
    EXPECT_FALSE (user ("Groove").existsAsFile());
    EXPECT_EQ (library().getCurrentPresetName(), "GROOVE");
    EXPECT_TRUE (dialogs->messages.empty());

    // Save goes back to saving a new preset after a rename; Escape cancels.
    browser().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_FALSE (browser().isVisible());
    library().loadPreset (0);
    rig->click (rig->centreOf ("savePresetButton"));
    ASSERT_TRUE (popup.isVisible());
    EXPECT_FALSE (popup.isRenameMode());
    field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (10);
    EXPECT_FALSE (popup.isVisible());
}
} // namespace
