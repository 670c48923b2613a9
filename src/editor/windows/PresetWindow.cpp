/*
 * Draws and drives the preset browser: a dimmed backdrop with a panel holding a group list, a
 * preset list, a header, a button strip, six action buttons and a search field, all placed from
 * layout items in design units scaled into `panelBounds`. Nothing about presets is stored here:
 * entries, the current index, group names, favourites and the startup name are fetched through
 * callbacks each time they are needed. `rows` holds indices into the fetched entries for the rows
 * the preset list shows. `refresh` rebuilds `rows` and keeps the cursor and scroll offsets
 * consistent. Mouse, wheel and key handlers change the selection, ticks, cursor and scroll, and
 * user actions leave through the `on...` callbacks. While visible, a timer polls the action
 * buttons' hover and enablement.
 */
#include "editor/windows/PresetWindow.h"

#include "editor/art/ArtConstants.h"
#include "editor/art/ArtResources.h"
#include "editor/art/ArtTable.h"
#include "presets/PresetConstants.h"

#include <algorithm>
#include <cmath>

namespace Vexoran
{
namespace
{
namespace Palette = Art::Palette;

// Panel geometry: the art's 1800 x 1355 design space, centred a little above the middle.
constexpr int panelWidthPercent = 94;
// A panel is 94 % of the editor's width, at most 1530 pixels, and its height follows from
// `panelAspect`.
constexpr int maxPanelWidth = 1530;
constexpr double panelAspect = 1.3284132;
constexpr int raiseDivisor = 24; // the panel sits h / 24 above the vertical centre
constexpr float designWidth = Art::presetWindowCanvas.w;
constexpr float designHeight = Art::presetWindowCanvas.h;

// Outside this design rectangle a click closes the browser.
constexpr Art::DesignRect contentBox { 23, 143, 1756, 1018 };

// Rows and their marks.
constexpr double designRowHeight = 90.0;
constexpr int minRowHeight = 18;
constexpr int markWidthDivisor = 6;
constexpr int markMarginDivisor = 6;
constexpr int deleteGapDivisor = 8;
// See `markMargin`: with the divisors below, a 36 pixel row gets 36 / 6 = 6 pixels, but 36 / 8 = 4
// falls under 5 and is replaced by 4.
constexpr int minMarkMargin = 5; // a margin below this is replaced by the fallback
constexpr int fallbackMarkMargin = 4;
constexpr int textInset = 12;
constexpr int textGapBeforeMarks = 24;
constexpr int separatorInset = 10;
constexpr juce::uint8 separatorAlpha = 0x2E;

constexpr float listFontFraction = 0.42f;
constexpr float minListFont = 11.0f;
constexpr float starFontFraction = 0.55f;
constexpr float deleteFontFraction = 0.5f;
constexpr juce::uint8 deleteAlpha = 0xEB;

// The startup badge left of the marks.
constexpr double badgeFraction = 0.7;
constexpr int minBadgeSide = 14;
constexpr int maxBadgeSide = 22;
constexpr int badgeGapDivisor = 10;
constexpr int minBadgeGap = 4;
constexpr float badgeCornerFraction = 0.2f;
constexpr float badgeLetterFraction = 0.7f;

// Header.
constexpr float headerNameFraction = 0.36f;
constexpr float minHeaderName = 18.0f, maxHeaderName = 56.0f;
constexpr double headerNameArea = 0.6; // the name is centred in the upper 60 %
constexpr float headerTagFraction = 0.13f;
constexpr float minHeaderTag = 10.0f, maxHeaderTag = 20.0f;

// Tick boxes.
constexpr int tickInsetDivisor = 6;
// See `paintTickBox`: for a mark area narrower than 18 pixels, width / 6 falls under 3 and the
// inset becomes 2.
constexpr int minTickInset = 3; // an inset below this is replaced by the fallback
constexpr int fallbackTickInset = 2;
constexpr float tickCorner = 3.0f;
constexpr juce::uint8 tickOutlineAlpha = 0xD9;
constexpr float tickOutlineFraction = 0.08f;
constexpr float minTickOutline = 1.2f;
constexpr float partialCorner = 1.5f;
constexpr juce::uint8 partialAlpha = 0x8C;
constexpr float fullInset = 2.0f;
constexpr float fullCorner = 2.0f;
constexpr float checkFraction = 0.85f;

// Strip: images per mode (indices into the strip files), and the hover light.
constexpr int normalStripFirst = 0;    // import, select
// In selection mode the strip reads its images and hit rectangles from index 2 on, so button 0
// there is index 2 of the strip tables.
constexpr int selectionStripFirst = 2; // export, delete, cancel
constexpr juce::uint8 stripHoverAlpha = 0x38;
constexpr float stripWidth = Art::presetStripCanvas.w;
constexpr float stripHeight = Art::presetStripCanvas.h;

constexpr juce::uint32 dimColour = 0x82000000;
// 33 ms is roughly thirty polls a second of the action buttons' hover and enablement.
constexpr int timerIntervalMs = 33;

// The wheel moves whole rows, three a notch as list views do. A notch is what the framework's
// platform layer reports as deltaY for one click of a wheel; finer (smooth) deltas add up.
#if JUCE_MAC
constexpr float wheelNotch = 10.0f / 256.0f;
#elif JUCE_WINDOWS
constexpr float wheelNotch = 60.0f / 256.0f;
#else
constexpr float wheelNotch = 50.0f / 256.0f;
#endif
constexpr float rowsPerNotch = 3.0f;
// A small bias so that fractions of a notch that should add up to a whole row are not truncated
// one short.
constexpr float wheelTolerance = 1.0e-3f;

// The keyboard cursor's row: a lighter wash of the current preset's amber.
constexpr juce::uint8 cursorAlpha = 0x66;

// A disabled action button is washed over with the panel's paper, as if printed faintly.
constexpr juce::uint32 disabledWash = 0xB8F1E2C0;
constexpr float disabledWashCorner = 0.18f; // of the button's height

// Layout item names.
constexpr const char* groupListItem = "pw_groupList";
constexpr const char* presetListItem = "pw_presetList";
constexpr const char* headerItem = "pw_header";
constexpr const char* stripItem = "pw_btnOverlay";
constexpr const char* searchItem = "presetSearch";
// Indexed by the `ActionButton` values. A button's bounds, its lit sprite (`i + 1` in `paint`) and
// its entry in `runAction`'s table are all found by the same index, so this order must follow the
// enum.
constexpr const char* actionItems[PresetWindow::numActionButtons] = { "pw_saveasBtn",  "pw_renameBtn",  "pw_duplicateBtn",
                                                                      "pw_deleteBtn",  "pw_startupBtn", "pw_revealBtn" };

// The search field: its art holds a magnifier in a square at the left; the text runs from
// there to the right end, its letters about half the field's height.
constexpr float searchTextInsetFraction = 0.16f;
constexpr float searchFontFraction = 0.5f;
constexpr float minSearchFont = 9.0f;

// A search's matches show their group, in lighter ink at the right of the row.
constexpr float groupFontFraction = 0.3f;
constexpr float minGroupFont = 9.0f;
constexpr juce::uint8 groupAlpha = 0xB0;
constexpr int minGroupSharePercent = 25, maxGroupSharePercent = 45;

// Texts.
constexpr const char* factoryTag = "FACTORY PRESET";
constexpr const char* userTag = "USER PRESET";
constexpr const char* initTag = "INIT STATE";
constexpr const char* selectedGroupMark = ">";
constexpr const char* startupLetter = "S";
const juce::String filledStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85"));
const juce::String hollowStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
const juce::String deleteMark = juce::String (juce::CharPointer_UTF8 ("\xc3\x97"));
const juce::String checkMark = juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93"));

juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

// Any index outside the entries, including -1 for "no current preset", counts as not a file
// preset.
bool isFilePreset (const std::vector<PresetManager::PresetEntry>& entries, int index)
{
    return juce::isPositiveAndBelow (index, (int) entries.size()) && entries[(size_t) index].isFile();
}

int markMargin (int rowHeight, int divisor) noexcept
{
    const auto margin = rowHeight / divisor;
    // Because the margin is only kept when it is at least 5, the `std::max` with the fallback of 4
    // never changes it. It is the smaller margins that become 4.
    return margin >= minMarkMargin ? std::max (margin, fallbackMarkMargin) : fallbackMarkMargin;
}

juce::Font listFont (int rowHeight) { return juce::Font (std::max (minListFont, listFontFraction * (float) rowHeight), juce::Font::bold); }

void drawSeparator (juce::Graphics& g, juce::Rectangle<int> row)
{
    g.setColour (colour (Palette::brown).withAlpha (separatorAlpha));
    g.fillRect (row.getX() + separatorInset, row.getBottom() - 1, row.getWidth() - 2 * separatorInset, 1);
}

/** Where a row's name may run to while no mark is shown: as far as in a row as wide as its
    list, so the scrollbar's gutter takes the empty end of the row and no letter of the name. */
int nameLimitWithoutMarks (juce::Rectangle<int> row, juce::Rectangle<int> list)
{
    // The mark areas are measured in a row stretched to the list's right edge, and the name stops
    // at where the star's right side would then be.
    return PresetWindow::markAreasFor (row.withRight (list.getRight())).star.getRight();
}

/** Draws a match's group right-aligned before the marks, in what the name leaves of the row
    (but never less than a share of it); returns where the name must end. */
int drawGroupOfMatch (juce::Graphics& g, const juce::String& group, const juce::String& name, const juce::Font& nameFont,
                      juce::Rectangle<int> row, int leftmostMark)
{
    // Example: 400 pixels available, a 200 pixel name and a 90 pixel group. Then leftByName = 400
    // - 200 - 24 = 176, min (92, 176) = 92, and the clamp to 25..45 % of 400 raises that to 100.
    // The group fills the 100 pixels left of `right`.
    const juce::Font font (std::max (minGroupFont, groupFontFraction * (float) row.getHeight()));
    // The group ends half a gap before the marks, while `drawName` keeps a full gap; the returned
    // edge becomes the name's limit.
    const auto right = leftmostMark - textGapBeforeMarks / 2;
    const auto available = right - (row.getX() + textInset);
    if (available <= 0)
        return leftmostMark;
    const auto leftByName = available - nameFont.getStringWidth (name) - textGapBeforeMarks;
    const auto width = juce::jlimit (available * minGroupSharePercent / 100, available * maxGroupSharePercent / 100,
                                     std::min (font.getStringWidth (group) + 2, leftByName));
    // Only a row with one or two pixels available can reach this, because the clamp's lower bound
    // is positive otherwise.
    if (width <= 0)
        return leftmostMark;
    g.setColour (colour (Palette::brown).withAlpha (groupAlpha));
    g.setFont (font);
    g.drawText (group, juce::Rectangle<int> (right - width, row.getY(), width, row.getHeight()), juce::Justification::centredRight, true);
    return right - width;
}

// The name runs from the row's inset to one gap before the leftmost mark, with an ellipsis when it
// does not fit. Nothing is drawn when no width is left.
void drawName (juce::Graphics& g, const juce::String& name, juce::Rectangle<int> row, int leftmostMark, const juce::Font& font)
{
    const auto left = row.getX() + textInset;
    const auto right = leftmostMark - textGapBeforeMarks;
    if (right <= left)
        return;
    g.setColour (colour (Palette::darkBrown));
    g.setFont (font);
    g.drawText (name, juce::Rectangle<int> (left, row.getY(), right - left, row.getHeight()), juce::Justification::centredLeft, true);
}
} // namespace

//==============================================================================
PresetWindow::PresetWindow (const Editor::LayoutRegistry& layoutRegistry, Art::EditorArt& editorArt)
    : layout (layoutRegistry), art (editorArt)
{
    // `groups` starts with the all-presets entry, so `groups[selectedGroup]` with the initial
    // index is valid before the first `rebuildGroups`.
    groups.add (Presets::allPresetsGroup);
    setWantsKeyboardFocus (true);

    for (int i = 0; i < numActionButtons; ++i)
    {
        auto& button = actionButtons[(size_t) i];
        button = std::make_unique<Editor::InvisibleHitButton> (actionItems[i]);
        // The action buttons never take the keyboard focus, so the browser keeps Up, Down, Return,
        // Escape and typed letters after a click on them.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        // The loop index is captured by value, so it picks both the button and its action.
        button->onClick = [this, i] { runAction ((ActionButton) i); };
        addAndMakeVisible (*button);
    }

    search.onTextChange = [this] { searchChanged(); };
    // The field passes navigation keys to this window's `keyPressed`. For those four keys that
    // method never reaches `startSearchWith`, so there is no loop back into the field.
    search.onBrowserKey = [this] (const juce::KeyPress& key) { return keyPressed (key); };
    addAndMakeVisible (search);
}

PresetWindow::~PresetWindow()
{
    stopTimer();
}

//==============================================================================
void PresetWindow::open()
{
    // Prefers the scale reported by the editor's art stack; when that is zero or less, the scale
    // is derived from this component's width.
    art.loadPresetBrowserArt (art.getStackScale() > 0.0f ? art.getStackScale() : Art::artScale ((float) getWidth(), 1.0f));

    // Each opening starts clean: no selection mode, no ticks, no hover or drag, and an empty
    // search.
    selectionMode = false;
    ticked.clear();
    hoveredStripButton = -1;
    hoveredScrollbar = draggedScrollbar = List::none;
    search.clear();
    rebuildGroups();

    // When there is a current preset whose group is listed, the browser opens on that group;
    // otherwise the previous selection stays.
    const auto entries = fetchEntries();
    if (const auto current = fetchCurrentIndex (entries); current >= 0)
        if (const auto group = groups.indexOf (entries[(size_t) current].group); group >= 0)
            selectedGroup = group;

    // `refresh` must run first, because `currentRow` looks the current preset up in the freshly
    // built `rows`.
    refresh();
    cursorRow = currentRow (entries);
    groupScroll = groupList().centredIfHidden (selectedGroup, 0.0f);
    presetScroll = presetList().centredIfHidden (cursorRow, 0.0f);

    setVisible (true);
    toFront (true);
    if (isShowing()) // painted off screen (snapshots, tests) there is no focus to take
        grabKeyboardFocus();
    // Enables rename and delete only when the current preset is a file.
    updateActionButtons();
    repaint();
}

// Only hides the window and releases the art; lists, scroll and cursor stay as they are until the
// next `open` resets them.
void PresetWindow::close()
{
    setVisible (false);
    art.releasePresetBrowserArt();
}

void PresetWindow::rebuildGroups()
{
    // The selection is remembered by name, so it survives groups being added or removed around it.
    const auto remembered = juce::isPositiveAndBelow (selectedGroup, groups.size()) ? groups[selectedGroup]
                                                                                     : juce::String (Presets::allPresetsGroup);
    // The list is always the all-presets and favourites entries first, followed by each name from
    // `getGroupNames` that is not already listed, in the order given.
    juce::StringArray next (Presets::allPresetsGroup, Presets::favouritesGroup);
    if (getGroupNames)
        for (const auto& name : getGroupNames())
            if (! next.contains (name))
                next.add (name);

    const auto previousSelected = selectedGroup;
    const auto listChanged = next != groups;
    groups = std::move (next);
    // If the remembered group has gone, `indexOf` gives -1 and the selection falls back to index
    // 0, the all-presets entry.
    selectedGroup = std::max (0, groups.indexOf (remembered));

    // The view is moved only when the list or the selected index changed; otherwise the user's
    // scroll position is just clamped to the new length.
    if (listChanged || selectedGroup != previousSelected)
        groupScroll = groupList().centredIfHidden (selectedGroup, groupScroll);
    groupScroll = groupList().clamped (groupScroll);
}

void PresetWindow::refresh()
{
    // `groups` always holds at least the all-presets entry, so the upper bound is never below 0.
    selectedGroup = juce::jlimit (0, groups.size() - 1, selectedGroup);

    const auto entries = fetchEntries();
    auto next = rowsFor (entries);
    // Recording the listed text lets `searchChanged` skip the notification the field sends later
    // for the same text.
    listedQuery = getSearchText();

    const auto rowsChanged = next != rows;
    const auto current = fetchCurrentIndex (entries);
    const auto currentChanged = current != seenCurrent;
    rows = std::move (next);
    seenCurrent = current;

    // A hover on a row that no longer exists is dropped, so no stale row is drawn lit.
    if (hoveredRow >= (int) rows.size())
        hoveredRow = -1;

    // A new list shows its current preset; a new current preset in the same list (a click, a
    // Return) moves the view no more than needed.
    if (rowsChanged || currentChanged)
    {
        cursorRow = currentRow (entries);
        presetScroll = rowsChanged ? presetList().centredIfHidden (cursorRow, presetScroll)
                                   : presetList().keepingInView (cursorRow, presetScroll);
    }
    // -1 stays allowed: it means no cursor, for example when the current preset is filtered out.
    cursorRow = juce::jlimit (-1, (int) rows.size() - 1, cursorRow);
    clampScrolls();
    updateActionButtons();
}

std::vector<int> PresetWindow::rowsFor (const std::vector<Entry>& entries) const
{
    // A search looks through every group; otherwise the selected group (or filter) decides.
    const auto query = getSearchText();
    // A query of spaces only does not count as a search.
    const auto searching = query.trim().isNotEmpty();
    const auto& group = groups[selectedGroup];
    const auto all = group == Presets::allPresetsGroup;
    const auto favourites = group == Presets::favouritesGroup;

    std::vector<int> next;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        // While searching, every entry is matched regardless of the selected group. Otherwise
        // "all" shows everything, favourites asks the callback, and any other group compares the
        // entry's group name. Rows keep the entries' order.
        const auto shown = searching ? matchesSearch (entry.name, query)
                                     : all || (favourites ? favourite (entry.name) : entry.group == group);
        if (shown)
            next.push_back ((int) i);
    }
    return next;
}

void PresetWindow::searchChanged()
{
    // The field tells of its changes later, and a clear that the browser made itself has
    // already been listed.
    if (getSearchText() == listedQuery)
        return;
    // The scroll is reset to the top before `refresh`, so a changed result list starts at its
    // first rows.
    presetScroll = 0.0f;
    refresh();
    // Return loads what the keyboard cursor is on: the first match unless the current preset is one.
    if (cursorRow < 0 && ! rows.empty() && isSearching())
        cursorRow = 0;
    repaint();
}

void PresetWindow::clearSearch()
{
    // An empty field needs no work.
    if (search.isEmpty())
        return;
    search.clear();
    // Listed at once instead of waiting for the field's notification; that later notification then
    // finds `listedQuery` equal and returns.
    searchChanged();
}

void PresetWindow::selectGroup (const juce::String& name)
{
    // Rebuilt first, so a group that has only just been created can be found by name. An unknown
    // name selects index 0.
    rebuildGroups();
    selectedGroup = std::max (0, groups.indexOf (name));
    presetScroll = 0.0f;
    refresh();
    cursorRow = currentRow (fetchEntries());
    groupScroll = groupList().centredIfHidden (selectedGroup, groupScroll);
    presetScroll = presetList().centredIfHidden (cursorRow, presetScroll);
    repaint();
}

void PresetWindow::dialogClosed()
{
    // Asynchronously, so the box has gone from the screen (and from the modal stack) first; a
    // box that opened another one leaves the focus to that one.
    juce::MessageManager::callAsync ([browser = juce::Component::SafePointer<PresetWindow> (this)]
                                     {
                                         // The browser may have been deleted or hidden before this
                                         // runs, and another modal box may now own the input; in
                                         // those cases the focus is left alone.
                                         if (browser != nullptr && browser->isShowing()
                                             && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
                                             browser->grabKeyboardFocus();
                                     });
}

//==============================================================================
PresetWindow::MarkAreas PresetWindow::markAreasFor (juce::Rectangle<int> row) noexcept
{
    // Example: a 600 x 36 row gives m = min (100, 36) = 36, e = 6 and f = 4. The star starts at
    // right - 42, and the delete mark at right - 82, so 4 pixels separate the two squares.
    const auto rw = row.getWidth(), rh = row.getHeight();
    const auto m = std::min (rw / markWidthDivisor, rh);
    const auto e = markMargin (rh, markMarginDivisor);
    const auto f = markMargin (rh, deleteGapDivisor);
    const auto right = row.getRight();
    return { { right - e - m, row.getY(), m, rh }, { right - 2 * m - e - f, row.getY(), m, rh } };
}

juce::Rectangle<int> PresetWindow::panelBounds() const noexcept
{
    const auto w = getWidth(), h = getHeight();
    // Example: a 1000 x 800 editor gives a panel 940 wide and about 940 / 1.328 ≈ 707.6 high
    // before Editor::roundEven. It is centred, then raised 800 / 24 = 33 pixels.
    const auto panelWidth = std::min (w * panelWidthPercent / 100, maxPanelWidth);
    const auto panelHeight = Editor::roundEven (panelWidth / panelAspect);
    // The raise never pushes the panel above the top edge.
    return { (w - panelWidth) / 2, std::max (0, (h - panelHeight) / 2 - h / raiseDivisor), panelWidth, panelHeight };
}

juce::Rectangle<int> PresetWindow::designToBounds (juce::Rectangle<float> design) const noexcept
{
    const auto panel = panelBounds();
    // Scales from the design canvas to the panel's pixel size, then shifts by the panel's
    // position, so every layout item follows the panel.
    return Editor::toBounds (design, designWidth, designHeight, panel.getWidth(), panel.getHeight()) + panel.getPosition();
}

juce::Rectangle<int> PresetWindow::rectFor (const juce::String& name) const
{
    return designToBounds (layout.find (name));
}

juce::Rectangle<int> PresetWindow::contentBounds() const noexcept
{
    return designToBounds ({ contentBox.x, contentBox.y, contentBox.w, contentBox.h });
}

int PresetWindow::rowHeight() const noexcept
{
    // 90 design units scaled by the panel's height over the design height: a panel half the design
    // height gets rows of about 45 pixels. Rows are never below 18 pixels.
    return std::max (minRowHeight, Editor::roundEven (designRowHeight * panelBounds().getHeight() / designHeight));
}

juce::Rectangle<int> PresetWindow::groupRowBounds (int row) const
{
    return groupList().rowBounds (row, groupScroll);
}

juce::Rectangle<int> PresetWindow::presetRowBounds (int row) const
{
    return presetList().rowBounds (row, presetScroll);
}

Editor::ScrolledList PresetWindow::groupList() const
{
    // A list is a value built afresh from the current geometry and row count, so it is never out
    // of date with a resize or a refresh.
    return { rectFor (groupListItem), rowHeight(), groups.size() };
}

Editor::ScrolledList PresetWindow::presetList() const
{
    return { rectFor (presetListItem), rowHeight(), (int) rows.size() };
}

Editor::ScrolledList PresetWindow::listFor (List which) const
{
    return which == List::groups ? groupList() : presetList();
}

juce::Rectangle<float> PresetWindow::stripButtonArea (int button) const
{
    // Indices outside the strip give an empty area, which contains no point.
    if (! juce::isPositiveAndBelow (button, stripButtonCount()))
        return {};
    const auto strip = rectFor (stripItem).toFloat();
    // The strip's rectangles are in its own art canvas and are scaled separately in x and y onto
    // the strip item.
    const auto sx = strip.getWidth() / stripWidth, sy = strip.getHeight() / stripHeight;
    const auto& r = Art::presetStripButtons[(selectionMode ? selectionStripFirst : normalStripFirst) + button];
    return { strip.getX() + r.x * sx, strip.getY() + r.y * sy, r.w * sx, r.h * sy };
}

juce::StringArray PresetWindow::headerLines() const
{
    const auto entries = fetchEntries();
    const auto current = fetchCurrentIndex (entries);
    // The same texts as `paintHeader` draws: the init name and tag when there is no current
    // preset.
    if (current < 0)
        return { Presets::initPresetName, initTag };
    const auto& entry = entries[(size_t) current];
    return { entry.name, entry.isFile() ? userTag : factoryTag };
}

//==============================================================================
std::vector<PresetWindow::Entry> PresetWindow::fetchEntries() const
{
    // Returned by value, so each caller works on its own list for the length of one operation.
    return getEntries ? getEntries() : std::vector<Entry> {};
}

int PresetWindow::fetchCurrentIndex (const std::vector<Entry>& entries) const
{
    const auto index = getCurrentIndex ? getCurrentIndex() : -1;
    // Anything out of range becomes -1, so callers may index `entries` after checking only for a
    // value of at least 0.
    return juce::isPositiveAndBelow (index, (int) entries.size()) ? index : -1;
}

bool PresetWindow::favourite (const juce::String& name) const
{
    return isFavourite && isFavourite (name);
}

int PresetWindow::currentRow (const std::vector<Entry>& entries) const
{
    const auto current = fetchCurrentIndex (entries);
    const auto found = std::find (rows.begin(), rows.end(), current);
    // -1 both when there is no current preset and when the current preset is not among the listed
    // rows.
    return current >= 0 && found != rows.end() ? (int) std::distance (rows.begin(), found) : -1;
}

bool PresetWindow::areFileActionsEnabled() const
{
    const auto entries = fetchEntries();
    return isFilePreset (entries, fetchCurrentIndex (entries));
}

PresetWindow::List PresetWindow::listUnder (juce::Point<float> position) const
{
    // The group list is tested first, so a point inside both list areas counts as the group list.
    if (groupList().area.toFloat().contains (position))
        return List::groups;
    if (presetList().area.toFloat().contains (position))
        return List::presets;
    return List::none;
}

PresetWindow::List PresetWindow::scrollbarUnder (juce::Point<float> position) const
{
    const auto which = listUnder (position);
    if (which == List::none)
        return List::none;
    const auto list = listFor (which);
    // A point counts as the scrollbar when it is inside the list area but outside its row area,
    // and only while the list has more rows than fit.
    return list.overflows() && ! list.rowArea().toFloat().contains (position) ? which : List::none;
}

void PresetWindow::setScroll (List which, float offset)
{
    auto& scroll = scrollOf (which);
    const auto next = listFor (which).clamped (offset);
    // A repaint happens only when the clamped offset actually moves.
    if (next != scroll)
    {
        scroll = next;
        repaint();
    }
}

void PresetWindow::clampScrolls()
{
    groupScroll = groupList().clamped (groupScroll);
    presetScroll = presetList().clamped (presetScroll);
}

bool PresetWindow::pressScrollbar (juce::Point<float> position)
{
    const auto which = scrollbarUnder (position);
    if (which == List::none)
        return false;

    const auto list = listFor (which);
    const auto thumb = list.thumb (scrollOf (which));
    if (thumb.getY() <= position.y && position.y < thumb.getBottom())
    {
        draggedScrollbar = which;
        // The pointer's distance from the thumb's top is kept, so a drag moves the thumb without
        // letting it jump under the pointer.
        thumbGrab = position.y - thumb.getY();
        repaint();
        return true;
    }

    // A press on the track beside the thumb pages towards it, as list views do.
    const auto page = list.visibleRows();
    setScroll (which, list.scrolledByRows (scrollOf (which), position.y < thumb.getY() ? -page : page));
    return true;
}

void PresetWindow::dragScrollbar (juce::Point<float> position)
{
    setScroll (draggedScrollbar, listFor (draggedScrollbar).offsetForThumbTop (position.y - thumbGrab));
}

void PresetWindow::scrollByWheel (List which, float deltaY)
{
    // Example on Windows: a deltaY of 60/256 gives -3 rows, three rows towards the top.
    const auto rowsMoved = -deltaY / wheelNotch * rowsPerNotch;
    // A switch to the other list, or a reversal of direction, discards any fraction left over.
    if (which != wheelList || wheelRows * rowsMoved < 0.0f)
        wheelRows = 0.0f;
    wheelList = which;
    wheelRows += rowsMoved;

    // Thirds of a notch must add up to a row, not to 0.99999.
    const auto whole = (int) (wheelRows + std::copysign (wheelTolerance, wheelRows));
    wheelRows -= (float) whole;
    if (whole != 0)
        setScroll (which, listFor (which).scrolledByRows (scrollOf (which), whole));
}

void PresetWindow::moveCursor (int step)
{
    if (rows.empty())
        return;
    // Without a cursor, Down starts at the first row and Up at the last. With one, the cursor is
    // clamped to the list's ends.
    if (cursorRow < 0)
        cursorRow = step > 0 ? 0 : (int) rows.size() - 1;
    else
        cursorRow = juce::jlimit (0, (int) rows.size() - 1, cursorRow + step);
    setScroll (List::presets, presetList().keepingInView (cursorRow, presetScroll));
    repaint();
}

void PresetWindow::activateCursorRow()
{
    if (! juce::isPositiveAndBelow (cursorRow, (int) rows.size()))
        return;
    // As a click on the row's name: a load, or in selection mode a tick.
    const auto row = presetRowBounds (cursorRow);
    // The point lies one pixel inside the row's left edge, clear of the marks, so it counts as a
    // click on the name.
    clickPresetRow (cursorRow, { (float) row.getX() + 1.0f, row.toFloat().getCentreY() });
}

int PresetWindow::stripButtonAt (juce::Point<float> position) const
{
    for (int i = 0; i < stripButtonCount(); ++i)
        if (stripButtonArea (i).contains (position))
            return i;
    return -1;
}

void PresetWindow::updateHover (juce::Point<float> position)
{
    // Each of the three hover states is recomputed from the point, and a repaint happens only when
    // one of them changed.
    const auto row = presetList().rowAt (position, presetScroll);
    const auto strip = stripButtonAt (position);
    const auto scrollbar = scrollbarUnder (position);
    if (row != hoveredRow || strip != hoveredStripButton || scrollbar != hoveredScrollbar)
    {
        hoveredRow = row;
        hoveredStripButton = strip;
        hoveredScrollbar = scrollbar;
        repaint();
    }
}

juce::Array<juce::File> PresetWindow::filesOfGroup (const std::vector<Entry>& entries, const juce::String& group) const
{
    juce::Array<juce::File> files;
    // The all-presets group gives no files, so it never shows a tick box.
    if (group == Presets::allPresetsGroup)
        return files;
    for (const auto& entry : entries)
        if (entry.isFile() && entry.group == group)
            files.add (entry.file);
    return files;
}

PresetWindow::TickState PresetWindow::groupTickState (const juce::Array<juce::File>& files) const
{
    int count = 0;
    for (const auto& file : files)
        count += ticked.count (file.getFullPathName()) > 0 ? 1 : 0;
    // An empty list counts as none, because that test comes before the comparison with its size.
    return count == 0 ? TickState::none : count == files.size() ? TickState::full : TickState::partial;
}

juce::Array<juce::File> PresetWindow::tickedFiles() const
{
    juce::Array<juce::File> files;
    // Ticks are kept as full path names and turned back into files here, in the order of the set.
    for (const auto& path : ticked)
        files.add (juce::File (path));
    return files;
}

void PresetWindow::setSelectionMode (bool on)
{
    selectionMode = on;
    // Ticks are cleared both on entering and on leaving selection mode.
    ticked.clear();
}

void PresetWindow::closeFromBrowser()
{
    // The owner may hide the browser itself through `onClose`; without that callback the browser
    // hides itself.
    if (onClose)
        onClose();
    else
        close();
}

//==============================================================================
void PresetWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.position;
    // The checks run in this order: a point outside the content box closes the browser, then
    // scrollbars, the strip, group rows, and last preset rows. The scrollbar goes before the rows
    // because its gutter lies inside the list areas.
    if (! contentBounds().toFloat().contains (position))
    {
        closeFromBrowser();
        return;
    }

    if (pressScrollbar (position))
        return;

    if (const auto button = stripButtonAt (position); button >= 0)
    {
        clickStripButton (button);
        updateHover (position);
        repaint();
        return;
    }

    if (const auto row = groupList().rowAt (position, groupScroll); row >= 0)
    {
        clickGroupRow (row, position);
        return;
    }

    if (const auto row = presetList().rowAt (position, presetScroll); row >= 0)
        clickPresetRow (row, position);
}

void PresetWindow::mouseUp (const juce::MouseEvent& e)
{
    // Ends a scrollbar drag. Hover is recomputed at the release point, because it was frozen while
    // dragging.
    if (std::exchange (draggedScrollbar, List::none) != List::none)
    {
        hoveredScrollbar = List::none;
        updateHover (e.position);
        repaint();
    }
}

void PresetWindow::clickStripButton (int button)
{
    // In normal mode, button 0 imports and any other button enters selection mode.
    if (! selectionMode)
    {
        if (button == 0)
        {
            if (onImport)
                onImport();
        }
        else
        {
            setSelectionMode (true);
        }
        return;
    }

    // In selection mode, 0 exports and 1 deletes the ticked files, and any other button leaves the
    // mode.
    switch (button)
    {
        case 0:
            if (onExport)
                onExport (tickedFiles());
            break;
        case 1:
            if (onDeleteFiles)
                onDeleteFiles (tickedFiles());
            break;
        default:
            setSelectionMode (false);
            break;
    }
}

void PresetWindow::clickGroupRow (int row, juce::Point<float> position)
{
    if (selectionMode)
    {
        const auto files = filesOfGroup (fetchEntries(), groups[row]);
        // In selection mode, a click on a group's tick box ticks all its file presets, or unticks
        // them all when every one is already ticked. A partial group therefore becomes full.
        if (! files.isEmpty() && markAreasFor (groupRowBounds (row)).star.toFloat().contains (position))
        {
            const auto untick = groupTickState (files) == TickState::full;
            for (const auto& file : files)
            {
                if (untick)
                    ticked.erase (file.getFullPathName());
                else
                    ticked.insert (file.getFullPathName());
            }
            repaint();
            return;
        }
    }

    // Picking a group ends a search: the list shows what was picked.
    if (row != selectedGroup || isSearching())
    {
        selectedGroup = row;
        presetScroll = 0.0f;
        // Cleared before `refresh`, which records the empty text, so the field's later
        // notification is ignored.
        search.clear();
        refresh();
        repaint();
    }
}

void PresetWindow::clickPresetRow (int row, juce::Point<float> position)
{
    const auto entries = fetchEntries();
    // `row` comes from `rowAt` or the clamped cursor, so it is within `rows`. The index may still
    // be outside entries that changed since, and is checked next.
    const auto index = rows[(size_t) row];
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return;

    const auto& entry = entries[(size_t) index];
    // The keyboard cursor follows the last clicked row.
    cursorRow = row;
    if (selectionMode)
    {
        // Only file presets can be ticked. `erase` returns 0 when the path was not ticked, and
        // then it is inserted, so a click toggles the tick.
        if (entry.isFile())
        {
            const auto path = entry.file.getFullPathName();
            if (ticked.erase (path) == 0)
                ticked.insert (path);
            repaint();
        }
        return;
    }

    const auto marks = markAreasFor (presetRowBounds (row));
    // The delete area counts only for file presets; on a factory preset a click there falls
    // through to loading it. The areas are hit-tested whether or not their marks are drawn.
    if (entry.isFile() && marks.remove.toFloat().contains (position))
    {
        if (onConfirmDelete)
            onConfirmDelete (index);
    }
    else if (marks.star.toFloat().contains (position))
    {
        if (toggleFavourite)
            toggleFavourite (entry.name);
        refresh(); // a preset unmarked in the favourites leaves them
    }
    else if (onLoad)
    {
        onLoad (index);
    }
    repaint();
}

void PresetWindow::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
}

void PresetWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedScrollbar != List::none)
        dragScrollbar (e.position);
    else
        updateHover (e.position);
}

void PresetWindow::mouseExit (const juce::MouseEvent&)
{
    // While a scrollbar is dragged, leaving the window keeps the lit bar.
    if (draggedScrollbar != List::none)
        return;
    if (hoveredRow != -1 || hoveredStripButton != -1 || hoveredScrollbar != List::none)
    {
        hoveredRow = hoveredStripButton = -1;
        hoveredScrollbar = List::none;
        repaint();
    }
}

void PresetWindow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto position = e.position;
    // The wheel scrolls the list under the pointer. Hover is then recomputed, because other rows
    // have moved under it.
    if (const auto which = listUnder (position); which != List::none)
        scrollByWheel (which, wheel.deltaY);
    updateHover (position);
}

bool PresetWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        moveCursor (key == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        activateCursorRow();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
        return escapeOneStep();
    // Any other key is used only if it starts a search; a false result lets it go on to the host.
    return startSearchWith (key);
}

bool PresetWindow::escapeOneStep()
{
    // Each Escape undoes one layer: first the search, then selection mode, then the browser
    // itself. The key is always consumed.
    if (! search.isEmpty())
    {
        clearSearch();
    }
    else if (selectionMode)
    {
        setSelectionMode (false);
        hoveredStripButton = -1;
        repaint();
    }
    else
    {
        closeFromBrowser();
    }
    return true;
}

bool PresetWindow::startSearchWith (const juce::KeyPress& key)
{
    // Letters and digits typed at the browser are meant for the search; the space bar and
    // shortcuts with a modifier stay the host's (transport, undo and the like).
    const auto character = key.getTextCharacter();
    const auto mods = key.getModifiers();
    // Shift is allowed, so capital letters start a search too.
    if (! juce::CharacterFunctions::isLetterOrDigit (character) || mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    // The field takes the focus first and then receives the letter, so the key that started the
    // search is not lost.
    search.grabKeyboardFocus();
    search.insertTextAtCaret (juce::String::charToString (character));
    return true;
}

//==============================================================================
void PresetWindow::runAction (ActionButton which)
{
    // Save-as and reveal do not depend on a current preset.
    if (which == saveAsButton || which == revealButton)
    {
        if (const auto& action = which == saveAsButton ? onSaveAs : onReveal)
            action();
        return;
    }

    const auto current = fetchCurrentIndex (fetchEntries());
    // Rename and delete need the current preset to be a file; duplicate and startup need only some
    // current preset.
    if (current < 0 || ((which == renameButton || which == deleteButton) && ! areFileActionsEnabled()))
        return;

    // Indexed by `ActionButton`: slot 0 is never read, because save-as returned above. Reveal is
    // past the table's end, but it also returned above.
    const std::function<void (int)>* actions[] = { nullptr, &onRename, &onDuplicate, &onDelete, &onToggleStartup };
    if (const auto& action = *actions[which])
        action (current);
}

void PresetWindow::updateActionButtons()
{
    const auto filePreset = areFileActionsEnabled();
    // A change in enablement needs a repaint, because `paint` washes the disabled buttons over.
    if (filePreset != actionButtons[renameButton]->isEnabled())
        repaint();
    actionButtons[renameButton]->setEnabled (filePreset);
    actionButtons[deleteButton]->setEnabled (filePreset);
}

void PresetWindow::visibilityChanged()
{
    // The timer runs only while the browser is visible.
    if (isVisible())
    {
        startTimer (timerIntervalMs);
        return;
    }

    stopTimer();
    // Hover and drag state are dropped on hiding, so the next showing does not light anything
    // stale.
    hoveredRow = hoveredStripButton = -1;
    hoveredScrollbar = draggedScrollbar = List::none;
    actionHover.fill (false);
}

void PresetWindow::timerCallback()
{
    // Re-reading the current preset each tick keeps rename and delete in step with it, however it
    // came to change.
    updateActionButtons();

    auto changed = false;
    for (size_t i = 0; i < actionHover.size(); ++i)
    {
        // The action buttons draw nothing, so their hover is polled here, and `paint` draws their
        // lit sprites from `actionHover`.
        const auto over = actionButtons[i]->isOver();
        changed = changed || over != actionHover[i];
        actionHover[i] = over;
    }
    if (changed)
        repaint();
}

void PresetWindow::resized()
{
    for (size_t i = 0; i < actionButtons.size(); ++i)
        actionButtons[i]->setBounds (rectFor (actionItems[i]));

    const auto field = rectFor (searchItem);
    const auto fieldHeight = field.getHeight();
    // The field's height is trimmed off the left for the magnifier square, and 16 % of it off the
    // right. A 40 pixel field loses 40 pixels on the left and 6 on the right, and gets a font of
    // max (9, 20) = 20.
    search.setBounds (field.withTrimmedLeft (fieldHeight).withTrimmedRight (juce::roundToInt (searchTextInsetFraction * (float) fieldHeight)));
    search.applyFontToAllText (juce::Font (std::max (minSearchFont, searchFontFraction * (float) fieldHeight)));

    // The offsets are in pixels: a new scale keeps the same rows at the top.
    const auto rh = rowHeight();
    // Example: rows grow from 40 to 50 pixels, so a scroll of 200 becomes 250 and row 5 stays at
    // the top. The first resize has no earlier height and skips this.
    if (scaledRowHeight > 0 && rh != scaledRowHeight)
    {
        const auto ratio = (float) rh / (float) scaledRowHeight;
        groupScroll *= ratio;
        presetScroll *= ratio;
    }
    scaledRowHeight = rh;
    refresh();
}

//==============================================================================
void PresetWindow::paint (juce::Graphics& g)
{
    const auto entries = fetchEntries();
    const auto current = fetchCurrentIndex (entries);

    g.fillAll (colour (dimColour));

    const auto panel = panelBounds();
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (panel.getPosition());
        const auto w = (float) panel.getWidth(), h = (float) panel.getHeight();
        // Sprite 0 is the panel. Sprite i + 1 is drawn over it for each hovered action button i.
        art.getPresetBrowserSprite (0).draw (g, w, h);
        for (size_t i = 0; i < actionHover.size(); ++i)
            if (actionHover[i])
                art.getPresetBrowserSprite (i + 1).draw (g, w, h);
    }

    // The disabled wash is painted right after the art, so the lists, header and strip are drawn
    // above it.
    if (! isFilePreset (entries, current))
        paintDisabledActions (g);
    paintGroups (g, entries);
    paintPresets (g, entries, current);
    paintScrollbars (g);
    paintHeader (g, entries, current);
    paintStrip (g);
    paintSearchField (g);
}

void PresetWindow::paintSearchField (juce::Graphics& g)
{
    // Without a valid image, the field's background is left undrawn; the field itself is
    // transparent.
    if (const auto& image = art.getPresetSearchImage(); image.isValid())
        g.drawImage (image, rectFor (searchItem).toFloat(), juce::RectanglePlacement::stretchToFit);
}

void PresetWindow::paintDisabledActions (juce::Graphics& g)
{
    g.setColour (colour (disabledWash));
    for (const auto which : { renameButton, deleteButton })
    {
        const auto area = rectFor (actionItems[which]).toFloat();
        g.fillRoundedRectangle (area, disabledWashCorner * area.getHeight());
    }
}

void PresetWindow::paintScrollbars (juce::Graphics& g)
{
    // The dragged bar is lit wherever the pointer has gone; otherwise the one under the pointer.
    const auto lit = draggedScrollbar != List::none ? draggedScrollbar : hoveredScrollbar;
    for (const auto which : { List::groups, List::presets })
        listFor (which).paintScrollbar (g, scrollOf (which), which == lit);
}

void PresetWindow::paintGroups (juce::Graphics& g, const std::vector<Entry>& entries)
{
    const auto list = rectFor (groupListItem);
    const auto font = listFont (rowHeight());

    juce::Graphics::ScopedSaveState state (g);
    // Rows are clipped to the list, and rows wholly outside it are skipped before drawing.
    g.reduceClipRegion (list);

    for (int r = 0; r < groups.size(); ++r)
    {
        const auto row = groupRowBounds (r);
        if (row.getBottom() <= list.getY() || row.getY() >= list.getBottom())
            continue;

        if (r == selectedGroup)
        {
            g.setColour (colour (Palette::amber));
            g.fillRect (row);
        }

        const auto marks = markAreasFor (row);
        auto leftmost = nameLimitWithoutMarks (row, list);
        // In selection mode, a group with file presets shows a tick box in place of the selected
        // group's mark.
        const auto files = selectionMode ? filesOfGroup (entries, groups[r]) : juce::Array<juce::File>();
        if (! files.isEmpty())
        {
            paintTickBox (g, marks.star, groupTickState (files));
            leftmost = marks.star.getX();
        }
        else if (r == selectedGroup)
        {
            g.setColour (colour (Palette::darkBrown));
            g.setFont (font);
            g.drawText (selectedGroupMark, marks.star, juce::Justification::centred, false);
            leftmost = marks.star.getX();
        }

        drawName (g, groups[r], row, leftmost, font);
        // A separator is drawn under every row but the last.
        if (r < groups.size() - 1)
            drawSeparator (g, row);
    }
}

void PresetWindow::paintPresets (juce::Graphics& g, const std::vector<Entry>& entries, int current)
{
    const auto list = rectFor (presetListItem);
    const auto rh = rowHeight();
    const auto font = listFont (rh);
    const auto startupName = getStartupName ? getStartupName() : juce::String();

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (list);

    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto index = rows[r];
        const auto row = presetRowBounds ((int) r);
        if (! juce::isPositiveAndBelow (index, (int) entries.size()) || row.getBottom() <= list.getY() || row.getY() >= list.getBottom())
            continue;

        const auto& entry = entries[(size_t) index];
        // The current preset gets the full amber; the cursor row gets a lighter wash only when it
        // is another row.
        if (index == current)
        {
            g.setColour (colour (Palette::amber));
            g.fillRect (row);
        }
        else if ((int) r == cursorRow)
        {
            g.setColour (colour (Palette::amber).withAlpha (cursorAlpha));
            g.fillRect (row);
        }

        const auto marks = markAreasFor (row);
        auto leftmost = nameLimitWithoutMarks (row, list);
        // In selection mode, only file presets get a tick box, and no stars or delete marks are
        // shown.
        if (selectionMode)
        {
            if (entry.isFile())
            {
                paintTickBox (g, marks.star, ticked.count (entry.file.getFullPathName()) > 0 ? TickState::full : TickState::none);
                leftmost = marks.star.getX();
            }
        }
        else
        {
            const auto hovered = (int) r == hoveredRow;
            const auto isFavourite = favourite (entry.name);
            // A star is shown on the hovered row or on a favourite, and a delete mark only on a
            // hovered file preset. Each drawn mark moves the name's limit left.
            if (hovered || isFavourite)
            {
                g.setColour (colour (Palette::darkBrown));
                g.setFont (juce::Font (starFontFraction * (float) rh));
                g.drawText (isFavourite ? filledStar : hollowStar, marks.star, juce::Justification::centred, false);
                leftmost = marks.star.getX();
            }
            if (hovered && entry.isFile())
            {
                g.setColour (colour (Palette::red).withAlpha (deleteAlpha));
                g.setFont (juce::Font (deleteFontFraction * (float) rh, juce::Font::bold));
                g.drawText (deleteMark, marks.remove, juce::Justification::centred, false);
                leftmost = marks.remove.getX();
            }
        }

        if (startupName.isNotEmpty() && entry.name == startupName)
        {
            // Example: a 36 pixel row gives about 25.2 before Editor::roundEven, clamped to a side
            // of 22, and a gap of max (3, 4) = 4. The badge sits just left of the leftmost mark
            // shown.
            const auto side = juce::jlimit (minBadgeSide, maxBadgeSide, Editor::roundEven (badgeFraction * rh));
            const auto gap = std::max (rh / badgeGapDivisor, minBadgeGap);
            const juce::Rectangle<int> badge (leftmost - gap - side, row.getCentreY() - side / 2, side, side);
            g.setColour (colour (Palette::red));
            g.fillRoundedRectangle (badge.toFloat(), badgeCornerFraction * (float) side);
            g.setColour (colour (Palette::cream));
            g.setFont (juce::Font (badgeLetterFraction * (float) side, juce::Font::bold));
            g.drawText (startupLetter, badge, juce::Justification::centred, false);
            leftmost = badge.getX();
        }

        if (isSearching())
            leftmost = drawGroupOfMatch (g, entry.group, entry.name, font, row, leftmost);
        drawName (g, entry.name, row, leftmost, font);
        if (r + 1 < rows.size())
            drawSeparator (g, row);
    }
}

void PresetWindow::paintHeader (juce::Graphics& g, const std::vector<Entry>& entries, int current)
{
    const auto header = rectFor (headerItem);
    const auto hh = (float) header.getHeight();
    const auto name = current >= 0 ? entries[(size_t) current].name : juce::String (Presets::initPresetName);
    // Example: a header 100 pixels high gives the name the upper 60 pixels in a font of 36, and
    // the tag the rest in a font of 13.
    const auto tag = current < 0 ? initTag : entries[(size_t) current].isFile() ? userTag : factoryTag;

    auto lower = header;
    const auto upper = lower.removeFromTop (Editor::roundEven (headerNameArea * hh));

    g.setColour (colour (Palette::darkBrown));
    g.setFont (juce::Font (juce::jlimit (minHeaderName, maxHeaderName, headerNameFraction * hh), juce::Font::bold));
    g.drawText (name, upper, juce::Justification::centred, true);

    g.setColour (colour (Palette::brown));
    g.setFont (juce::Font (juce::jlimit (minHeaderTag, maxHeaderTag, headerTagFraction * hh)));
    g.drawText (tag, lower, juce::Justification::centredTop, true);
}

void PresetWindow::paintStrip (juce::Graphics& g)
{
    const auto strip = rectFor (stripItem).toFloat();
    const auto first = selectionMode ? selectionStripFirst : normalStripFirst;

    // Each strip image covers the whole strip and is stretched onto it, so every button's image
    // lands in its own place.
    for (int i = 0; i < stripButtonCount(); ++i)
        if (const auto& image = art.getPresetStripImage ((size_t) (first + i)); image.isValid())
            g.drawImage (image, strip, juce::RectanglePlacement::stretchToFit);

    if (juce::isPositiveAndBelow (hoveredStripButton, stripButtonCount()))
        if (const auto& image = art.getPresetStripImage ((size_t) (first + hoveredStripButton)); image.isValid())
        {
            g.setColour (juce::Colours::white.withAlpha (stripHoverAlpha));
            // The hovered button's image is drawn again as a mask filled with translucent white,
            // which lights only that button's shape.
            g.drawImage (image, strip, juce::RectanglePlacement::stretchToFit, true);
        }
}

void PresetWindow::paintTickBox (juce::Graphics& g, juce::Rectangle<int> markArea, TickState state) const
{
    // Example: a 36 pixel mark area gets an inset of 6. Below 18 pixels the result is under 3, and
    // the inset becomes 2.
    auto inset = markArea.getWidth() / tickInsetDivisor;
    if (inset < minTickInset)
        inset = fallbackTickInset;
    const auto box = markArea.reduced (inset).toFloat();

    g.setColour (colour (Palette::cream));
    g.fillRoundedRectangle (box, tickCorner);
    g.setColour (colour (Palette::darkBrown).withAlpha (tickOutlineAlpha));
    g.drawRoundedRectangle (box, tickCorner, std::max (tickOutlineFraction * box.getHeight(), minTickOutline));

    if (state == TickState::partial)
    {
        g.setColour (colour (Palette::darkBrown).withAlpha (partialAlpha));
        // The partial state is a dark square a quarter in from each side, so it covers the centre
        // half of the box.
        g.fillRoundedRectangle (box.reduced (box.getWidth() / 4.0f), partialCorner);
    }
    else if (state == TickState::full)
    {
        g.setColour (colour (Palette::amber));
        g.fillRoundedRectangle (box.reduced (fullInset), fullCorner);
        g.setColour (colour (Palette::darkBrown));
        g.setFont (juce::Font (checkFraction * box.getHeight(), juce::Font::bold));
        g.drawText (checkMark, markArea, juce::Justification::centred, false);
    }
}
} // namespace Vexoran
