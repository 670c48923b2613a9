#pragma once

#include "editor/LayoutRegistry.h"
#include "editor/art/ArtResources.h"
#include "editor/art/Sprite.h"
#include "editor/windows/PopupDrawing.h"
#include "presets/PresetConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace Vexoran
{
/** The fixed texts, names and measures of the save and rename popup. */
namespace SavePopup
{
namespace Texts
{
inline constexpr const char* saveTitle = "Save preset"; // accessible titles
inline constexpr const char* renameTitle = "Rename preset";
inline constexpr const char* savePanelTitle = "SAVE PRESET"; // painted on the title tab
inline constexpr const char* renamePanelTitle = "RENAME PRESET";
inline constexpr const char* saveLabel = "Save";
inline constexpr const char* renameLabel = "Rename";
inline constexpr const char* cancelLabel = "Cancel";
inline constexpr const char* closeLabel = "Close";
inline constexpr const char* nameFieldTitle = "Preset name";
inline constexpr const char* namePlaceholder = "Preset name";
inline constexpr const char* nameTaken = Presets::Texts::nameTakenText; // when the check gives no reason of its own
} // namespace Texts

/** Layout items of the popup's registry, in design units of the 300 x 162 panel. */
namespace Items
{
inline constexpr const char* nameField = "popup_nameField";
inline constexpr const char* saveButton = "popup_saveBtn";
inline constexpr const char* cancelButton = "popup_cancelBtn";
} // namespace Items

namespace Design
{
inline constexpr float width = 300.0f, height = 162.0f;
inline constexpr Art::DesignRect warningLine { 20.0f, 88.0f, 260.0f, 16.0f };
inline constexpr float nameFont = 18.0f, nameIndent = 8.0f, labelFont = 21.0f, warningFont = 11.5f;

// Panel width: 80 % of the editor's width up to 240 pixels, but never less than 56 % of the
// width, and never so wide that the panel would be taller than 90 % of the height.
inline constexpr double widthShare = 0.8, minimumWidth = 240.0, widthFloorShare = 0.56, heightShare = 0.9;
} // namespace Design

namespace Colours
{
inline constexpr uint32_t ink = PopupDrawing::Colours::ink;
inline constexpr uint8_t placeholderAlpha = 0x8C;
inline constexpr uint32_t selection = 0x73F5B832;
inline constexpr uint32_t caret = 0xFFAA2818;
inline constexpr uint32_t warning = 0xFFAA2818;
} // namespace Colours

/** The panel art and the close button's art: resources of the settings window's group. */
namespace ArtNames
{
inline constexpr const char* panel = "settings_bg_png";
inline constexpr const char* close = "closebutton_png";
} // namespace ArtNames
} // namespace SavePopup

//==============================================================================
/** The small panel in which the user types a preset name, to save the current sound under a
    new name or to rename a preset. It knows nothing about presets: `isNameTaken` says whether a
    name is usable, `onSubmit` receives the trimmed name, `onCancel` is asked to hide it.

    The popup covers the whole editor: a translucent backdrop (a click on it cancels) with the
    panel centred on it. Its three controls are placed from the popup's layout registry (items
    "popup_nameField", "popup_saveBtn", "popup_cancelBtn" in 300 x 162 design units). The panel
    and close art are loaded when the popup is shown and released when it is hidden; without
    them the panel and close button are drawn by hand. Message thread only. */
class PresetSavePopup : public juce::Component
{
public:
    /** The name field: a text editor that hands the Tab key to the popup instead of typing it. */
    class NameEditor : public juce::TextEditor
    {
    public:
        NameEditor();

        bool keyPressed (const juce::KeyPress&) override;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
    };

    /** A button that draws nothing: the popup draws it, and repaints when its state changes.
        Escape, Return and Tab go to the popup's key handler. */
    class HitButton : public juce::Button
    {
    public:
        explicit HitButton (const juce::String& name);

        bool keyPressed (const juce::KeyPress&) override;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;

    protected:
        void paintButton (juce::Graphics&, bool, bool) override {}
        void buttonStateChanged() override;
    };

    explicit PresetSavePopup (const Editor::LayoutRegistry& layout, Art::ArtSource& artSource = Art::ArtSource::getDefault());
    ~PresetSavePopup() override;

    //==============================================================================
    std::function<void (const juce::String& name)> onSubmit; // the trimmed name the user confirmed
    std::function<void()> onCancel;                           // asked to dismiss the popup
    std::function<bool (const juce::String& name)> isNameTaken;
    /** When set, replaces `isNameTaken`: the line that says why a name cannot be used, empty
        when it can ("That name already exists." for a clash, another line for a name that is
        reserved or nothing once cleaned). */
    std::function<juce::String (const juce::String& name)> nameProblem;

    //==============================================================================
    /** Sets the mode (save or rename) with its titles and button text, puts `initialText` into
        the name field, validates, shows the popup in front with the keyboard focus in the name
        field and all its text selected. */
    void show (const juce::String& initialText, bool renameMode);

    /** Checks the trimmed text: taken when it is not empty and `isNameTaken` says so; it can be
        submitted when it is not empty and not taken. The save button is enabled only then. */
    void validate();

    /** Validates and, when the name can be submitted, calls `onSubmit` with it. The popup does
        not hide itself. */
    void submit();

    /** Puts the panel and close art in place (an invalid image draws the hand-drawn stand-in);
        the popup keeps them until it is hidden. */
    void setArt (juce::Image panelArt, juce::Image closeImage);
    /** Drops the art (done when the popup is hidden). */
    void releaseArt();
    bool hasPanelArt() const noexcept { return background.isLoaded(); }
    bool hasCloseArt() const noexcept { return closeArt.isLoaded(); }

    /** Adds the popup's three items with their built-in rectangles to a registry. */
    static void registerLayoutItems (Editor::LayoutRegistry& registry);

    //==============================================================================
    /** The panel in pixels of a popup of width x height; empty when it is not drawn. */
    static juce::Rectangle<int> panelBoundsFor (int width, int height) noexcept;
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBoundsFor (getWidth(), getHeight()); }
    /** A layout item (or any design rectangle) in pixels of this component. */
    juce::Rectangle<int> itemBounds (const juce::String& item) const;
    juce::Rectangle<int> designToBounds (juce::Rectangle<float> design) const noexcept;
    /** Where the refused-name message is written. */
    juce::Rectangle<int> getWarningBounds() const noexcept;

    bool showsNameTaken() const noexcept { return nameTaken; }
    bool canSubmitName() const noexcept { return canSubmit; }
    bool isRenameMode() const noexcept { return renameMode; }
    const juce::String& getButtonText() const noexcept { return buttonText; }
    const juce::String& getWarningText() const noexcept { return warning; }
    juce::String getPanelTitle() const;
    juce::String getTrimmedText() const;

    NameEditor& getNameEditor() noexcept { return nameEditor; }
    HitButton& getSaveButton() noexcept { return saveButton; }
    HitButton& getCancelButton() noexcept { return cancelButton; }
    HitButton& getCloseButton() noexcept { return closeButton; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

private:
    void cancel();
    void moveFocus (int direction);
    void paintButton (juce::Graphics&, HitButton& button, bool accent);
    float neededArtScale() const;
    void loadArt (float scale);

    NameEditor nameEditor;
    HitButton saveButton, cancelButton, closeButton;
    Art::Sprite background, closeArt;
    bool nameTaken = false;
    juce::String warning;
    bool canSubmit = false;
    bool renameMode = false;
    juce::String buttonText { SavePopup::Texts::saveLabel };
    const Editor::LayoutRegistry& layout;

    Art::ArtSource& artSource;
    float loadedArtScale = 0.0f; // the tier the popup loaded its art at; 0 when it has none of its own

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePopup)
};
} // namespace Vexoran
