/*
 * Two constant tables of key and text pairs hold the help bar's lines and the controls' tooltips.
 * HoverHelp copies hoverTexts into a map once, at its construction. tooltipFor scans the tooltips
 * table on each call through findText, which compares the key byte by byte and returns the first
 * entry that matches. defaultHelpText is the line shown when no control's text is current.
 */
#pragma once

#include "VexoranVersion.h"

#include <cstddef>

// The help bar's one-line descriptions, keyed by the control's component name (a parameter
// ID or a layout name). Wording is user-facing: change it deliberately.
namespace Vexoran::Editor
{
// Both members point at string literals, so entries own nothing and the tables can be constexpr.
struct HoverText
{
    // Matched exactly and case-sensitively against a component name or a key given to
    // HoverHelp::setKeyFor; a control whose key is not listed leaves the bar unchanged when
    // hovered.
    const char* key;
    // One line of user-facing text; the version string is joined in at compile time by literal
    // concatenation.
    const char* text;
};

// Shown by HoverHelp::displayedText whenever no current text is set.
inline constexpr const char* defaultHelpText = "Hover any control to see what it does";

// Order does not matter unless a key repeats, and then HoverHelp keeps the first entry; two
// different keys may share the same text.
inline constexpr HoverText hoverTexts[] = {
    { "inputGain", "Input Gain - pre-effects trim applied before any module touches the signal" },
    { "outputGain", "Output Gain - final post-Dry/Wet trim into the host" },
    { "masterDryWet", "Master Dry/Wet - blends the fully processed chain back against the input" },
    { "magnitude", "Magnitude - global intensity macro scaling every module's amount knob" },
    { "eqRangeSlider", "Master EQ - drag each handle to set the low- and high-band cutoff frequencies" },
    { "eqHpfFreq", "Low cutoff - HPF/Shelf frequency for the low side of the master EQ" },
    { "eqLpfFreq", "High cutoff - LPF/Shelf frequency for the high side of the master EQ" },
    { "eqLowMode", "Low Mode - Cut applies a 12 dB/oct HPF; Shelf applies a gentle low shelf" },
    { "eqHighMode", "High Mode - Cut applies a 12 dB/oct LPF; Shelf applies a gentle high shelf" },
    { "drive_title", "Drive - harmonic saturation, character, and damping for the drum bus" },
    { "distDrive", "Drive - overall amount of harmonic saturation pushed into the signal" },
    { "distCrunch", "Crunch - mid-band sine waveshaper for added grit and bite" },
    { "distDamp", "Damp - post-saturation low-pass to tame fizz from heavy drive" },
    { "driveMode_soft", "Drive Mode - Soft: tube-style, gentle compression of peaks" },
    { "driveMode_medium", "Drive Mode - Medium: balanced clip with audible harmonic colour" },
    { "driveMode_hard", "Drive Mode - Hard: aggressive clipping for punchy, crushed transients" },
    { "driveMode_thick", "Drive Mode - Thick Tube: rich even-order harmonics and body" },
    { "tape_title", "Tape - reel-to-reel saturation, wow, flutter, wear, and flux modulation" },
    { "tapeSat", "Tape Sat - magnetic saturation, adds warmth and gentle compression" },
    { "tapeWow", "Wow - slow pitch modulation that emulates an unstable tape transport" },
    { "tapeFlutter", "Flutter - faster pitch modulation, adds movement and analog wobble" },
    { "tapeWear", "Wear - high-frequency rolloff and dropout simulating worn tape" },
    { "tapeFlux", "Flux - flux-density colouration; subtle low-mid push and dynamic feel" },
    { "compressor_title", "Compressor - 1176-style transient shaping for the drum bus" },
    { "compAmount", "Comp Amount - drives the input into the compressor; more = harder ratio" },
    { "compTransients", "Transients - bipolar shaper: negative softens hits, positive sharpens them" },
    { "compAttack", "Attack - how quickly the compressor clamps down on incoming peaks" },
    { "compRelease", "Release - how quickly the compressor lets go after a peak passes" },
    { "boom_title", "Boom - low-end resonator that adds body and weight to kicks" },
    { "compBoomAmount", "Boom Amount - strength of the low-end resonator triggered by transients" },
    { "compBoomFreq", "Boom Frequency - centre frequency of the low-end resonance" },
    { "compBoomDecay", "Boom Decay - how long the boom tail rings out after each transient" },
    { "compBoomSolo", "Boom Solo - mute everything except the Boom band for tuning" },
    { "resampler_title", "Resampler - vintage downsampler and bit-crusher for lo-fi grit" },
    { "resMix", "Resampler Mix - blend between the dry signal and the crushed/downsampled signal" },
    { "srBtn_8k", "Sample Rate - 8 kHz: 80s sampler vibe, dark and gritty" },
    { "srBtn_11k", "Sample Rate - 11 kHz: classic boom-bap MPC territory" },
    { "srBtn_16k", "Sample Rate - 16 kHz: noticeable aliasing but more high-end intact" },
    { "srBtn_22k", "Sample Rate - 22 kHz: subtle vintage softening of the highs" },
    { "srBtn_44k", "Sample Rate - 44.1 kHz: bypass-equivalent, full bandwidth retained" },
    { "bdBtn_4", "Bit Depth - 4-bit: heavy quantisation, aggressive crunch and noise" },
    { "bdBtn_8", "Bit Depth - 8-bit: classic crushed sampler texture" },
    { "bdBtn_12", "Bit Depth - 12-bit: warm vintage hardware feel" },
    { "bdBtn_16", "Bit Depth - 16-bit: CD quality, very subtle crush" },
    { "bypass", "Global Power - toggles the entire plugin between active and bypass" },
    { "globalPowerButton", "Global Power - toggles the entire plugin between active and bypass" },
    { "settingsButton", "Settings - Vexoran " VEXORAN_VERSION_STRING " by Vexoran Audio; GUI scale, diagnostics, support links and a shortcut to your preset folder" },
    { "prevPresetButton", "Previous Preset - step backward through the preset list" },
    { "presetNameButton", "Current Preset - click to browse the full preset list" },
    { "nextPresetButton", "Next Preset - step forward through the preset list" },
    { "savePresetButton", "Save Preset - overwrite the current user preset, or save as new" },
    { "undoButton", "Undo - take back the window's last edit (host automation is left alone)" },
    { "redoButton", "Redo - make the edit you took back again" },
    { "abToggle", "A/B - switch between two complete settings; the lit letter is the one you hear" },
    { "abCopy", "Copy - copy the setting you hear over the other one" },
};

// Tooltips of the controls that carry one (dials by parameter ID, others by layout name).
inline constexpr HoverText tooltips[] = {
    { "distDrive", "Drive amount" },
    { "distCrunch", "Crunch - mid-band sine waveshaper" },
    { "distDamp", "Damp - post-distortion LPF" },
    { "tapeSat", "Tape saturation" },
    { "tapeWow", "Tape wow" },
    { "tapeFlutter", "Tape flutter" },
    { "tapeWear", "Tape wear" },
    { "tapeFlux", "Tape flux" },
    { "compBoomAmount", "Boom amount" },
    { "compBoomFreq", "Boom frequency" },
    { "compBoomDecay", "Boom decay" },
    { "compAmount", "Compressor amount" },
    { "compTransients", "Transients (bipolar)" },
    { "compAttack", "Compressor attack" },
    { "compRelease", "Compressor release" },
    { "resMix", "Resampler mix" },
    { "inputGain", "Input gain" },
    { "masterDryWet", "Dry/Wet" },
    { "outputGain", "Output gain" },
    { "eqLowMode", "Low side: Cut (HPF) or Shelf" },
    { "eqHighMode", "High side: Cut (LPF) or Shelf" },
    { "compBoomSolo", "Solo the Boom band (mutes the rest of the signal)" },
    { "globalPowerButton", "Global power - bypass all modules; click again to restore" },
    { "settingsButton", "Settings - Vexoran " VEXORAN_VERSION_STRING " by Vexoran Audio" },
    { "savePresetButton", "Save preset" },
};

/** The text for a key in one of the tables above, or nullptr. */
template <size_t N>
const char* findText (const HoverText (&table)[N], const char* key) noexcept
{
    // A linear scan over all N entries; the first equal key wins.
    for (const auto& entry : table)
    {
        // a walks the entry's key and b the key searched for.
        auto a = entry.key;
        auto b = key;
        // The walk stops at the end of the entry's key or at the first differing byte; comparing
        // against b's terminator is itself a difference, so a shorter key stops here too.
        while (*a != 0 && *a == *b)
            ++a, ++b;
        // Equal only when both strings end together: entry "tapeSat" against key "tape" stops at
        // 'S' against the terminator and fails, and "tapeWow" against "tapeWowX" stops with b
        // still on 'X'.
        if (*a == 0 && *b == 0)
            return entry.text;
    }
    // No entry matched the key.
    return nullptr;
}

/** A control's tooltip, empty where it has none. */
inline const char* tooltipFor (const char* key) noexcept
{
    // Only the tooltips table is searched; a key found only in hoverTexts gets no tooltip.
    const auto* text = findText (tooltips, key);
    // An empty string instead of nullptr, so callers can use the result directly without a null
    // check.
    return text != nullptr ? text : "";
}
} // namespace Vexoran::Editor
