#pragma once

#include "editor/windows/HitAreas.h"
#include "editor/windows/PopupDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Vexoran
{
/** The fixed texts, measures and colours of the crash-report prompt. */
namespace CrashPrompt
{
namespace Texts
{
inline constexpr const char* accessibleTitle = "Crash report";
inline constexpr const char* crashHeading = "CRASH REPORT";
inline constexpr const char* manualHeading = "DIAGNOSTICS";
inline constexpr const char* offerTitle = "UNEXPECTED SHUTDOWN";
inline constexpr const char* offerBody = "Vexoran didn't shut down cleanly last time. You can send the activity log so it gets fixed. "
                                         "Nothing is sent unless you press SEND.";
inline constexpr const char* sendingTitle = "SENDING...";
inline constexpr const char* sendingBody = "Uploading the report. This takes a moment.";
inline constexpr const char* sentTitle = "THANKS!";
inline constexpr const char* sentBody = "The report is on its way. It genuinely helps - this is how the crash gets tracked down.";
inline constexpr const char* referencePrefix = "  Reference: ";
inline constexpr const char* failedTitle = "COULDN'T SEND";
inline constexpr const char* failedBody = "The report didn't upload - you're probably offline. Nothing was sent, and nothing is stored "
                                          "anywhere but on this machine.";
inline constexpr const char* notNow = "NOT NOW";
inline constexpr const char* sendReport = "SEND REPORT";
inline constexpr const char* close = "CLOSE";
inline constexpr const char* tryAgain = "TRY AGAIN";
inline constexpr const char* neverAsk = "Don't ask me again";
inline constexpr const char* showPreview = "SEE EXACTLY WHAT GETS SENT";
inline constexpr const char* hidePreview = "HIDE WHAT GETS SENT";
inline constexpr const char* noteTitle = "Optional report note";
inline constexpr const char* noteHint = "What were you doing? (optional)";
inline constexpr const char* previewTitle = "Exact report contents";
} // namespace Texts

/** Measures in units of a 300th of the card's width, unless said otherwise. */
namespace Design
{
inline constexpr double widthShare = 0.8, minimumWidth = 240.0, widthFloorShare = 0.56, heightShare = 0.92;
inline constexpr float unitsAcross = 300.0f;
inline constexpr int noteMaxLength = 500;

inline constexpr float side = 16.0f;      // from the card's sides to the content
inline constexpr float contentTop = 31.0f; // below the panel's top band and its title tab
inline constexpr float bottom = 14.0f;
inline constexpr float titleFont = 22.0f, titleHeight = 26.0f, titleGap = 4.0f;
inline constexpr float bodyFont = 12.5f, bodyGap = 10.0f;
inline constexpr float noteFont = 12.5f, noteHeight = 40.0f, noteIndent = 6.0f, noteGap = 6.0f;
inline constexpr float toggleFont = 13.0f, toggleHeight = 16.0f, toggleGap = 6.0f;
inline constexpr float previewFont = 10.5f, previewHeight = 140.0f;
inline constexpr int previewMinimumPixels = 60;
inline constexpr float buttonsGap = 12.0f, buttonHeight = 32.0f, buttonSpacing = 10.0f, labelFont = 18.0f;
inline constexpr double singleButtonShare = 0.45; // of the card's width
inline constexpr float linkGap = 6.0f, linkFont = 12.5f, linkHeight = 16.0f, linkPadding = 4.0f;
} // namespace Design

namespace Colours
{
inline constexpr uint32_t body = PopupDrawing::Colours::ink;
inline constexpr uint32_t sentBody = 0xFF1E5B2C; // a deep green: the one good-news state
inline constexpr uint32_t title = PopupDrawing::Colours::ink;
inline constexpr uint32_t toggle = 0xFFAA2818;
inline constexpr uint32_t toggleHovered = 0xFFE23A1E;
inline constexpr uint32_t link = 0xFF5C4630;
inline constexpr uint32_t linkHovered = 0xFF9A6A2E;
inline constexpr uint8_t hintAlpha = 0x8C;
inline constexpr uint32_t selection = 0x73F5B832;
inline constexpr uint32_t caret = 0xFFAA2818;
inline constexpr uint32_t previewBackground = 0xFFFCF3DA;
inline constexpr uint32_t previewOutline = PopupDrawing::Colours::ink;
} // namespace Colours
} // namespace CrashPrompt

//==============================================================================
/** The prompt that offers to send the activity log after an unclean shutdown, and shows the
    upload's progress and outcome. It covers the whole editor: a veil with a card centred on it
    whose height follows its content. It only shows and reports: `onSend` receives the user's
    trimmed note, `onDismiss` and `onNeverAsk` are asked to act. Message thread only. */
class CrashReportPrompt : public juce::Component
{
public:
    enum class State
    {
        offer = 0,
        sending = 1,
        sent = 2,
        failed = 3
    };

    CrashReportPrompt();
    ~CrashReportPrompt() override;

    /** The offer shows the note field; the other states hide and disable it. */
    void setState (State);
    State getState() const noexcept { return state; }

    /** The report exactly as it would be sent, for the preview. */
    void setReportText (const juce::String&);
    const juce::String& getReportText() const noexcept { return reportText; }

    /** Texts of a report the user asked for; empty ones take the crash texts. */
    void setOverrides (const juce::String& title, const juce::String& body);

    /** The reference the server gave the report, shown once it is sent. */
    void setReference (const juce::String&);

    /** The panel art (the settings window's background) and the close button's art; invalid
        images draw the hand-drawn stand-ins. */
    void setArt (const juce::Image& background, const juce::Image& closeButton);

    bool isPreviewShown() const noexcept { return previewShown; }

    juce::TextEditor& getReportNote() noexcept { return reportNote; }
    juce::TextEditor& getReportPreview() noexcept { return reportPreview; }

    std::function<void (const juce::String& trimmedNote)> onSend;
    std::function<void()> onDismiss, onNeverAsk;

    //==============================================================================
    /** The card's width on a prompt `width` pixels wide. */
    static int cardWidthFor (int width) noexcept;

    /** Where the parts are, in this component's pixels; empty rectangles for parts the state
        does not show. */
    struct Layout
    {
        juce::Rectangle<int> card, close, title, body, note, toggle, preview, link;
        juce::Rectangle<int> leftButton, rightButton; // a single button is the right one
    };
    const Layout& getLayout() const noexcept { return layout; }

    juce::String getHeading() const;
    juce::String getTitleText() const;
    juce::String getBodyText() const;
    juce::Colour getBodyColour() const noexcept;
    /** The labels of the buttons shown, left to right. */
    juce::StringArray getButtonLabels() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    struct ButtonSpec
    {
        const char* label = nullptr;
        bool primary = false;
        juce::Rectangle<int> bounds;
        void (CrashReportPrompt::*action)() = nullptr;
    };

    std::vector<ButtonSpec> buttons() const;
    void layOut();
    void dismiss();
    void send();
    void togglePreview();
    void neverAsk();
    juce::TextLayout bodyLayout (float width) const;
    float unit() const noexcept;
    bool isHovered (juce::Rectangle<int> area) const noexcept;
    bool isPressed (juce::Rectangle<int> area) const noexcept;
    void paintButton (juce::Graphics&, const ButtonSpec&);

    State state = State::offer;
    bool previewShown = false;
    juce::String reportText, titleOverride, bodyOverride, reference;
    juce::Image background, closeArt;
    juce::TextEditor reportNote, reportPreview;
    Layout layout;
    HitAreas hits;
    juce::Point<float> hoverPoint = HitAreas::nowhere(), pressPoint = HitAreas::nowhere();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrashReportPrompt)
};
} // namespace Vexoran
