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
constexpr int selectionStripFirst = 2; // export, delete, cancel
constexpr juce::uint8 stripHoverAlpha = 0x38;
constexpr float stripWidth = Art::presetStripCanvas.w;
constexpr float stripHeight = Art::presetStripCanvas.h;

constexpr juce::uint32 dimColour = 0x82000000;
constexpr int timerIntervalMs = 33;

// Layout item names.
constexpr const char* groupListItem = "pw_groupList";
constexpr const char* presetListItem = "pw_presetList";
constexpr const char* headerItem = "pw_header";
constexpr const char* stripItem = "pw_btnOverlay";
constexpr const char* actionItems[PresetWindow::numActionButtons] = { "pw_saveasBtn",  "pw_renameBtn",  "pw_duplicateBtn",
                                                                      "pw_deleteBtn",  "pw_startupBtn", "pw_revealBtn" };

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

int markMargin (int rowHeight, int divisor) noexcept
{
    const auto margin = rowHeight / divisor;
    return margin >= minMarkMargin ? std::max (margin, fallbackMarkMargin) : fallbackMarkMargin;
}

juce::Font listFont (int rowHeight) { return juce::Font (std::max (minListFont, listFontFraction * (float) rowHeight), juce::Font::bold); }

void drawSeparator (juce::Graphics& g, juce::Rectangle<int> row)
{
    g.setColour (colour (Palette::brown).withAlpha (separatorAlpha));
    g.fillRect (row.getX() + separatorInset, row.getBottom() - 1, row.getWidth() - 2 * separatorInset, 1);
}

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
    groups.add (Presets::allPresetsGroup);
    setWantsKeyboardFocus (true);

    for (int i = 0; i < numActionButtons; ++i)
    {
        auto& button = actionButtons[(size_t) i];
        button = std::make_unique<Editor::InvisibleHitButton> (actionItems[i]);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->onClick = [this, i] { runAction ((ActionButton) i); };
        addAndMakeVisible (*button);
    }
}

PresetWindow::~PresetWindow()
{
    stopTimer();
}

//==============================================================================
void PresetWindow::open()
{
    art.loadPresetBrowserArt (art.getStackScale() > 0.0f ? art.getStackScale() : Art::artScale ((float) getWidth(), 1.0f));

    selectionMode = false;
    ticked.clear();
    hoveredStripButton = -1;
    rebuildGroups();

    const auto entries = fetchEntries();
    if (const auto current = fetchCurrentIndex (entries); current >= 0)
        if (const auto group = groups.indexOf (entries[(size_t) current].group); group >= 0)
            selectedGroup = group;

    refresh();
    groupScroll = presetScroll = 0.0f;

    setVisible (true);
    toFront (true);
    if (isShowing()) // painted off screen (snapshots, tests) there is no focus to take
        grabKeyboardFocus();
    updateActionButtons();
    repaint();
}

void PresetWindow::close()
{
    setVisible (false);
    art.releasePresetBrowserArt();
}

void PresetWindow::rebuildGroups()
{
    const auto remembered = juce::isPositiveAndBelow (selectedGroup, groups.size()) ? groups[selectedGroup]
                                                                                     : juce::String (Presets::allPresetsGroup);
    juce::StringArray next (Presets::allPresetsGroup);
    if (getGroupNames)
        for (const auto& name : getGroupNames())
            if (! next.contains (name))
                next.add (name);

    groups = std::move (next);
    selectedGroup = std::max (0, groups.indexOf (remembered));
}

void PresetWindow::refresh()
{
    selectedGroup = juce::jlimit (0, groups.size() - 1, selectedGroup);

    const auto entries = fetchEntries();
    const auto& group = groups[selectedGroup];
    const auto all = group == Presets::allPresetsGroup;
    rows.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        if (all || entries[i].group == group)
            rows.push_back ((int) i);

    if (hoveredRow >= (int) rows.size())
        hoveredRow = -1;
    if (isVisible())
        presetScroll = juce::jlimit (0.0f, maxScroll ((int) rows.size(), rectFor (presetListItem)), presetScroll);
}

void PresetWindow::selectGroup (const juce::String& name)
{
    rebuildGroups();
    selectedGroup = std::max (0, groups.indexOf (name));
    presetScroll = 0.0f;
    refresh();
    repaint();
}

//==============================================================================
PresetWindow::MarkAreas PresetWindow::markAreasFor (juce::Rectangle<int> row) noexcept
{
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
    const auto panelWidth = std::min (w * panelWidthPercent / 100, maxPanelWidth);
    const auto panelHeight = Editor::roundEven (panelWidth / panelAspect);
    return { (w - panelWidth) / 2, std::max (0, (h - panelHeight) / 2 - h / raiseDivisor), panelWidth, panelHeight };
}

juce::Rectangle<int> PresetWindow::designToBounds (juce::Rectangle<float> design) const noexcept
{
    const auto panel = panelBounds();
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
    return std::max (minRowHeight, Editor::roundEven (designRowHeight * panelBounds().getHeight() / designHeight));
}

juce::Rectangle<int> PresetWindow::groupRowBounds (int row) const
{
    const auto list = rectFor (groupListItem);
    const auto rh = rowHeight();
    return { list.getX(), list.getY() + row * rh - Editor::roundEven (groupScroll), list.getWidth(), rh };
}

juce::Rectangle<int> PresetWindow::presetRowBounds (int row) const
{
    const auto list = rectFor (presetListItem);
    const auto rh = rowHeight();
    return { list.getX(), list.getY() + row * rh - Editor::roundEven (presetScroll), list.getWidth(), rh };
}

juce::Rectangle<float> PresetWindow::stripButtonArea (int button) const
{
    if (! juce::isPositiveAndBelow (button, stripButtonCount()))
        return {};
    const auto strip = rectFor (stripItem).toFloat();
    const auto sx = strip.getWidth() / stripWidth, sy = strip.getHeight() / stripHeight;
    const auto& r = Art::presetStripButtons[(selectionMode ? selectionStripFirst : normalStripFirst) + button];
    return { strip.getX() + r.x * sx, strip.getY() + r.y * sy, r.w * sx, r.h * sy };
}

juce::StringArray PresetWindow::headerLines() const
{
    const auto entries = fetchEntries();
    const auto current = fetchCurrentIndex (entries);
    if (current < 0)
        return { Presets::initPresetName, initTag };
    const auto& entry = entries[(size_t) current];
    return { entry.name, entry.isFile() ? userTag : factoryTag };
}

//==============================================================================
std::vector<PresetWindow::Entry> PresetWindow::fetchEntries() const
{
    return getEntries ? getEntries() : std::vector<Entry> {};
}

int PresetWindow::fetchCurrentIndex (const std::vector<Entry>& entries) const
{
    const auto index = getCurrentIndex ? getCurrentIndex() : -1;
    return juce::isPositiveAndBelow (index, (int) entries.size()) ? index : -1;
}

bool PresetWindow::favourite (const juce::String& name) const
{
    return isFavourite && isFavourite (name);
}

float PresetWindow::maxScroll (int rowCount, const juce::Rectangle<int>& list) const noexcept
{
    return (float) std::max (0, rowHeight() * rowCount - list.getHeight());
}

int PresetWindow::rowAt (const juce::Rectangle<int>& list, float scroll, juce::Point<float> position, int rowCount) const noexcept
{
    if (! list.toFloat().contains (position))
        return -1;
    const auto row = (int) std::floor ((position.y - (float) list.getY() + (float) Editor::roundEven (scroll)) / (float) rowHeight());
    return juce::isPositiveAndBelow (row, rowCount) ? row : -1;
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
    const auto row = rowAt (rectFor (presetListItem), presetScroll, position, (int) rows.size());
    const auto strip = stripButtonAt (position);
    if (row != hoveredRow || strip != hoveredStripButton)
    {
        hoveredRow = row;
        hoveredStripButton = strip;
        repaint();
    }
}

juce::Array<juce::File> PresetWindow::filesOfGroup (const std::vector<Entry>& entries, const juce::String& group) const
{
    juce::Array<juce::File> files;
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
    return count == 0 ? TickState::none : count == files.size() ? TickState::full : TickState::partial;
}

juce::Array<juce::File> PresetWindow::tickedFiles() const
{
    juce::Array<juce::File> files;
    for (const auto& path : ticked)
        files.add (juce::File (path));
    return files;
}

void PresetWindow::setSelectionMode (bool on)
{
    selectionMode = on;
    ticked.clear();
}

void PresetWindow::closeFromBrowser()
{
    if (onClose)
        onClose();
    else
        close();
}

//==============================================================================
void PresetWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.position;
    if (! contentBounds().toFloat().contains (position))
    {
        closeFromBrowser();
        return;
    }

    if (const auto button = stripButtonAt (position); button >= 0)
    {
        clickStripButton (button);
        updateHover (position);
        repaint();
        return;
    }

    if (const auto row = rowAt (rectFor (groupListItem), groupScroll, position, groups.size()); row >= 0)
    {
        clickGroupRow (row, position);
        return;
    }

    if (const auto row = rowAt (rectFor (presetListItem), presetScroll, position, (int) rows.size()); row >= 0)
        clickPresetRow (row, position);
}

void PresetWindow::clickStripButton (int button)
{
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

    if (row != selectedGroup)
    {
        selectedGroup = row;
        presetScroll = 0.0f;
        refresh();
        repaint();
    }
}

void PresetWindow::clickPresetRow (int row, juce::Point<float> position)
{
    const auto entries = fetchEntries();
    const auto index = rows[(size_t) row];
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return;

    const auto& entry = entries[(size_t) index];
    if (selectionMode)
    {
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
    if (entry.isFile() && marks.remove.toFloat().contains (position))
    {
        if (onConfirmDelete)
            onConfirmDelete (index);
    }
    else if (marks.star.toFloat().contains (position))
    {
        if (toggleFavourite)
            toggleFavourite (entry.name);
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
    updateHover (e.position);
}

void PresetWindow::mouseExit (const juce::MouseEvent&)
{
    if (hoveredRow != -1 || hoveredStripButton != -1)
    {
        hoveredRow = hoveredStripButton = -1;
        repaint();
    }
}

void PresetWindow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto position = e.position;
    const auto step = -wheel.deltaY * (float) rowHeight();
    const auto scroll = [&] (float& offset, const juce::Rectangle<int>& list, int count)
    {
        const auto next = juce::jlimit (0.0f, maxScroll (count, list), offset + step);
        if (next != offset)
        {
            offset = next;
            repaint();
        }
    };

    if (const auto groupList = rectFor (groupListItem); groupList.toFloat().contains (position))
        scroll (groupScroll, groupList, groups.size());
    else if (const auto presetList = rectFor (presetListItem); presetList.toFloat().contains (position))
        scroll (presetScroll, presetList, (int) rows.size());

    updateHover (position);
}

bool PresetWindow::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (selectionMode)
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

//==============================================================================
void PresetWindow::runAction (ActionButton which)
{
    if (which == saveAsButton || which == revealButton)
    {
        if (const auto& action = which == saveAsButton ? onSaveAs : onReveal)
            action();
        return;
    }

    const auto current = fetchCurrentIndex (fetchEntries());
    if (current < 0)
        return;

    const std::function<void (int)>* actions[] = { nullptr, &onRename, &onDuplicate, &onDelete, &onToggleStartup };
    if (const auto& action = *actions[which])
        action (current);
}

void PresetWindow::updateActionButtons()
{
    const auto entries = fetchEntries();
    const auto current = fetchCurrentIndex (entries);
    const auto filePreset = current >= 0 && entries[(size_t) current].isFile();
    actionButtons[renameButton]->setEnabled (filePreset);
    actionButtons[deleteButton]->setEnabled (filePreset);
}

void PresetWindow::visibilityChanged()
{
    if (isVisible())
    {
        startTimer (timerIntervalMs);
        return;
    }

    stopTimer();
    hoveredRow = hoveredStripButton = -1;
    actionHover.fill (false);
}

void PresetWindow::timerCallback()
{
    updateActionButtons();

    auto changed = false;
    for (size_t i = 0; i < actionHover.size(); ++i)
    {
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
        art.getPresetBrowserSprite (0).draw (g, w, h);
        for (size_t i = 0; i < actionHover.size(); ++i)
            if (actionHover[i])
                art.getPresetBrowserSprite (i + 1).draw (g, w, h);
    }

    paintGroups (g, entries);
    paintPresets (g, entries, current);
    paintHeader (g, entries, current);
    paintStrip (g);
}

void PresetWindow::paintGroups (juce::Graphics& g, const std::vector<Entry>& entries)
{
    const auto list = rectFor (groupListItem);
    const auto font = listFont (rowHeight());

    juce::Graphics::ScopedSaveState state (g);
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
        auto leftmost = marks.star.getRight();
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
        if (index == current)
        {
            g.setColour (colour (Palette::amber));
            g.fillRect (row);
        }

        const auto marks = markAreasFor (row);
        auto leftmost = marks.star.getRight();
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

    for (int i = 0; i < stripButtonCount(); ++i)
        if (const auto& image = art.getPresetStripImage ((size_t) (first + i)); image.isValid())
            g.drawImage (image, strip, juce::RectanglePlacement::stretchToFit);

    if (juce::isPositiveAndBelow (hoveredStripButton, stripButtonCount()))
        if (const auto& image = art.getPresetStripImage ((size_t) (first + hoveredStripButton)); image.isValid())
        {
            g.setColour (juce::Colours::white.withAlpha (stripHoverAlpha));
            g.drawImage (image, strip, juce::RectanglePlacement::stretchToFit, true);
        }
}

void PresetWindow::paintTickBox (juce::Graphics& g, juce::Rectangle<int> markArea, TickState state) const
{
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
