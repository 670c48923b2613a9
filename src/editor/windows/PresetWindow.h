#pragma once

#include "editor/Controls.h"
#include "editor/LayoutRegistry.h"
#include "editor/art/EditorArt.h"
#include "editor/windows/PresetSearch.h"
#include "editor/windows/ScrolledList.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace Vexoran
{
/** The preset browser: a panel over the editor with the groups on the left, the presets of the
    selected group in the middle, the current preset's name and six action buttons on the right,
    and a strip under the groups for import and for the selection mode (export or delete many
    presets at once). It keeps no preset data: every paint and refresh reads the library through
    the callbacks, and every action is a callback. An empty callback makes its action a no-op.
    With its own keyboard focus it takes Up and Down (a cursor in the preset list), Return (the
    cursor's row, as a click on it), Escape (the search's text first, then the selection mode,
    then the browser), and a typed letter or digit, which starts a search in the search field;
    every other key goes on to the editor, and so to the host.

    The search field lists the presets of every group whose names hold its text, each with its
    group; "Favourites" in the groups list lists the presets marked with a star.

    The window covers the whole editor; the panel is drawn at its 1800 x 1355 design size scaled
    into the middle, and its items come from the preset-window layout registry. */
class PresetWindow : public juce::Component,
                     public juce::Timer
{
public:
    using Entry = PresetManager::PresetEntry;

    PresetWindow (const Editor::LayoutRegistry& layout, Art::EditorArt& art);
    ~PresetWindow() override;

    //==============================================================================
    // Callbacks, wired by the editor.
    std::function<void (int index)> onLoad;
    std::function<void()> onSaveAs;
    std::function<void (int index)> onRename;
    std::function<void (int index)> onDuplicate;
    std::function<void (int index)> onDelete;
    std::function<void (int index)> onToggleStartup;
    std::function<void()> onReveal;
    std::function<void()> onClose;
    std::function<void()> onImport;
    std::function<void (const juce::Array<juce::File>& files)> onExport;
    std::function<void (const juce::Array<juce::File>& files)> onDeleteFiles;
    std::function<void (int index)> onConfirmDelete;
    std::function<std::vector<Entry>()> getEntries;
    std::function<int()> getCurrentIndex;
    std::function<juce::String()> getStartupName;
    std::function<bool (const juce::String& name)> isFavourite;
    std::function<void (const juce::String& name)> toggleFavourite;
    std::function<juce::StringArray()> getGroupNames;

    //==============================================================================
    /** Loads the art, resets the selection mode, selects the current preset's group, scrolls
        both lists so the selected group and the current preset show, and shows the browser with
        the keyboard focus. */
    void open();
    /** Hides the browser and releases its art. */
    void close();
    /** "All Presets" and the library's groups; the selected group is kept by name, and brought
        into view when the list or its place in it changed. */
    void rebuildGroups();
    /** The rows of the selected group; when they or the current preset changed, the keyboard
        cursor goes to the current preset and the list shows it. Both offsets stay in range. */
    void refresh();
    /** Selects a group by exact name ("All Presets" when there is none), in view, with its
        preset list at the top (or at the current preset when the group holds it). */
    void selectGroup (const juce::String& name);
    /** A message box or chooser that an action of the browser led to has closed, whatever the
        answer: the browser takes the keyboard focus back once nothing modal is left. */
    void dialogClosed();

    //==============================================================================
    /** The action buttons, in the order of their callbacks. */
    enum ActionButton
    {
        saveAsButton,
        renameButton,
        duplicateButton,
        deleteButton,
        startupButton,
        revealButton,
        numActionButtons
    };

    /** Where the marks of a row sit: the star or tick box at the right, the delete mark left of it. */
    struct MarkAreas
    {
        juce::Rectangle<int> star;
        juce::Rectangle<int> remove;
    };
    static MarkAreas markAreasFor (juce::Rectangle<int> row) noexcept;

    /** The panel in pixels of this component. */
    juce::Rectangle<int> panelBounds() const noexcept;
    /** A rectangle of the panel's 1800 x 1355 design space in pixels of this component. */
    juce::Rectangle<int> designToBounds (juce::Rectangle<float> design) const noexcept;
    /** A layout item in pixels of this component. */
    juce::Rectangle<int> rectFor (const juce::String& name) const;
    /** The area whose outside closes the browser when clicked. */
    juce::Rectangle<int> contentBounds() const noexcept;
    /** The height of a row in either list. */
    int rowHeight() const noexcept;
    /** A row of the group list or of the preset list where it stands now (before clipping). */
    juce::Rectangle<int> groupRowBounds (int row) const;
    juce::Rectangle<int> presetRowBounds (int row) const;
    /** The two lists as they stand: their rows, offsets' range and scrollbars. */
    Editor::ScrolledList groupList() const;
    Editor::ScrolledList presetList() const;
    /** A strip button of the current mode (0..1 normal, 0..2 selection mode). */
    juce::Rectangle<float> stripButtonArea (int button) const;

    const juce::StringArray& getGroups() const noexcept { return groups; }
    int getSelectedGroup() const noexcept { return selectedGroup; }
    const std::vector<int>& getRows() const noexcept { return rows; }
    const std::set<juce::String>& getTicked() const noexcept { return ticked; }
    bool isSelectionMode() const noexcept { return selectionMode; }
    float getGroupScroll() const noexcept { return groupScroll; }
    float getPresetScroll() const noexcept { return presetScroll; }
    int getHoveredRow() const noexcept { return hoveredRow; }
    /** The preset-list row the keyboard moves and Return loads, -1 none. */
    int getCursorRow() const noexcept { return cursorRow; }
    /** Rename and delete act on file presets only, and are drawn disabled on the others. */
    bool areFileActionsEnabled() const;
    int getHoveredStripButton() const noexcept { return hoveredStripButton; }
    juce::Button& getActionButton (ActionButton which) noexcept { return *actionButtons[(size_t) which]; }
    bool isActionHovered (ActionButton which) const noexcept { return actionHover[(size_t) which]; }

    /** The search field ("presetSearch" in the layout), and the text it holds. */
    PresetSearchField& getSearchField() noexcept { return search; }
    juce::String getSearchText() const { return search.getText(); }
    bool isSearching() const { return getSearchText().trim().isNotEmpty(); }

    /** The header's two lines: the preset's name and its tag. */
    juce::StringArray headerLines() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void timerCallback() override;

private:
    enum class TickState
    {
        none,
        partial,
        full
    };

    // What the callbacks report, with empty callbacks standing for an empty library.
    std::vector<Entry> fetchEntries() const;
    int fetchCurrentIndex (const std::vector<Entry>& entries) const;
    bool favourite (const juce::String& name) const;

    enum class List
    {
        none,
        groups,
        presets
    };

    Editor::ScrolledList listFor (List which) const;
    float& scrollOf (List which) noexcept { return which == List::groups ? groupScroll : presetScroll; }
    List listUnder (juce::Point<float> position) const;
    List scrollbarUnder (juce::Point<float> position) const;
    void setScroll (List which, float offset);
    bool pressScrollbar (juce::Point<float> position);
    void dragScrollbar (juce::Point<float> position);
    void scrollByWheel (List which, float deltaY);
    void clampScrolls();
    int currentRow (const std::vector<Entry>& entries) const;
    void moveCursor (int step);
    void activateCursorRow();
    int stripButtonAt (juce::Point<float> position) const;
    int stripButtonCount() const noexcept { return selectionMode ? 3 : 2; }
    void updateHover (juce::Point<float> position);

    juce::Array<juce::File> filesOfGroup (const std::vector<Entry>& entries, const juce::String& group) const;
    TickState groupTickState (const juce::Array<juce::File>& files) const;
    juce::Array<juce::File> tickedFiles() const;
    void setSelectionMode (bool on);
    void closeFromBrowser();
    bool escapeOneStep();
    bool startSearchWith (const juce::KeyPress& key);
    void searchChanged();
    void clearSearch();
    std::vector<int> rowsFor (const std::vector<Entry>& entries) const;

    void clickStripButton (int button);
    void clickGroupRow (int row, juce::Point<float> position);
    void clickPresetRow (int row, juce::Point<float> position);
    void runAction (ActionButton which);
    void updateActionButtons();

    void paintGroups (juce::Graphics&, const std::vector<Entry>& entries);
    void paintPresets (juce::Graphics&, const std::vector<Entry>& entries, int current);
    void paintHeader (juce::Graphics&, const std::vector<Entry>& entries, int current);
    void paintStrip (juce::Graphics&);
    void paintTickBox (juce::Graphics&, juce::Rectangle<int> markArea, TickState state) const;
    void paintScrollbars (juce::Graphics&);
    void paintDisabledActions (juce::Graphics&);
    void paintSearchField (juce::Graphics&);

    const Editor::LayoutRegistry& layout;
    Art::EditorArt& art;

    juce::StringArray groups;
    int selectedGroup = 0;
    std::vector<int> rows;
    float groupScroll = 0.0f, presetScroll = 0.0f;
    int hoveredRow = -1;
    int hoveredStripButton = -1;
    int cursorRow = -1;
    int seenCurrent = -1; // the current index the rows were last brought to
    List hoveredScrollbar = List::none;
    List draggedScrollbar = List::none;
    float thumbGrab = 0.0f;  // where the dragged thumb was taken, from its top
    float wheelRows = 0.0f;  // the part of a row the wheel has moved but not yet scrolled
    int scaledRowHeight = 0; // the row height the offsets were measured in
    List wheelList = List::none;
    bool selectionMode = false;
    std::set<juce::String> ticked;
    std::array<bool, numActionButtons> actionHover {};
    std::array<std::unique_ptr<Editor::InvisibleHitButton>, numActionButtons> actionButtons;
    PresetSearchField search;
    juce::String listedQuery; // the search text the rows were listed for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetWindow)
};
} // namespace Vexoran
