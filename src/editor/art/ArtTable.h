/*
 * Lists every art resource with its lookup name, its file name and its group, gives the size of
 * each window's design canvas, and places each layer on its canvas with a full art rectangle and
 * an integer opaque content rectangle. StackLayer values index stackPlacements, and ModuleArt rows
 * name a module's on and off layers by those same values, so the enum order and the row order must
 * agree. Most content rectangles are derived by insetBy8 rather than typed out. resourceTable is
 * the one source for the resource count, and each placement's file string matches the file column
 * of a row there.
 */
#pragma once

// The fixed facts of the artwork: which resources exist, the file each one is, and where
// every layer sits on its design canvas. Plain constant data with no JUCE dependency, so
// the art generator and the host tests read the very same table the editor loads from.

#include <cstddef>
#include <cstdint>

namespace Vexoran::Art
{
// A rectangle in design-canvas units, held as origin plus size; right() and bottom() derive the
// far edges, so eqFillArt reaches 433 + 673 = 1106 across and 2163 + 102 = 2265 down.
struct DesignRect
{
    // w and h are extents, not far edges, so a rectangle moves by changing x or y alone.
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    constexpr float right() const noexcept { return x + w; }
    constexpr float bottom() const noexcept { return y + h; }
    constexpr float centreX() const noexcept { return x + w * 0.5f; }
    constexpr float centreY() const noexcept { return y + h * 0.5f; }
};

// An integer rectangle, in the same origin-plus-size form, used for the opaque content part of a
// placement.
struct IntRect
{
    int x = 0, y = 0, w = 0, h = 0;
};

// The width and height that a placement's DesignRect coordinates are measured against.
struct CanvasSize
{
    float w = 0.0f, h = 0.0f;
};

// The canvas a Placement gets by default; background.jpg's art and content rectangles both fill it
// exactly at 1800 x 2400.
inline constexpr CanvasSize editorCanvas { 1800.0f, 2400.0f };
inline constexpr CanvasSize presetWindowCanvas { 1800.0f, 1355.0f };
// Used only by the pw-startup-hover placement; every other preset browser layer sits on
// presetWindowCanvas.
inline constexpr CanvasSize presetStartupCanvas { 1445.0f, 1088.0f };
inline constexpr CanvasSize settingsCanvas { 1800.0f, 1355.0f };
inline constexpr CanvasSize savePopupCanvas { 300.0f, 162.0f };
// Its width matches the strip buttons' far edges: select ends at 520 + 521 = 1041 and cancel at
// 692 + 349 = 1041.
inline constexpr CanvasSize presetStripCanvas { 1041.0f, 207.0f };

// The group each resourceTable row belongs to; rows of one group are kept together in the table.
enum class ArtGroup
{
    sharedControls,
    staticStack,
    dynamic,
    reelFrames,
    presetBrowser,
    savePopup,
    settings,
    barControls // the faces of the controls beside the preset bar (editor/ControlTable.h)
};

// One row of resourceTable: name is the key a lookup takes, file the file name inside the art
// folder. Both point at string literals with static storage.
struct ResourceEntry
{
    const char* name;
    const char* file;
    ArtGroup group;
};

// Counts reel_00 through reel_60 in the reelFrames group; reel_off sits in the dynamic group and
// is not one of the 61.
inline constexpr int numReelFrames = 61;

// Every art file, in table order. The names follow one rule (the file name with the dot
// made an underscore, dashes dropped, an underscore before a leading digit), which the
// tests check so a hand-typed name cannot drift from its file.
inline constexpr ResourceEntry resourceTable[] = {
    { "dial_png", "dial.png", ArtGroup::sharedControls },
    { "offknob_png", "offknob.png", ArtGroup::sharedControls },
    { "switch_png", "switch.png", ArtGroup::sharedControls },
    { "switchoff_png", "switch-off.png", ArtGroup::sharedControls },
    { "buttons_glow_png", "buttons_glow.png", ArtGroup::sharedControls },

    { "background_jpg", "background.jpg", ArtGroup::staticStack },
    { "driveon_png", "drive-on.png", ArtGroup::staticStack },
    { "driveoff_png", "drive-off.png", ArtGroup::staticStack },
    { "tapeon_png", "tape-on.png", ArtGroup::staticStack },
    { "tapeoff_png", "tape-off.png", ArtGroup::staticStack },
    { "boomon_png", "boom-on.png", ArtGroup::staticStack },
    { "boomoff_png", "boom-off.png", ArtGroup::staticStack },
    { "resampleron_png", "resampler-on.png", ArtGroup::staticStack },
    { "resampleroff_png", "resampler-off.png", ArtGroup::staticStack },
    { "compressoron_png", "compressor-on.png", ArtGroup::staticStack },
    { "compressoroff_png", "compressor-off.png", ArtGroup::staticStack },
    { "VU_png", "VU.png", ArtGroup::staticStack },
    { "IO_png", "IO.png", ArtGroup::staticStack },
    { "IOoff_png", "IO-off.png", ArtGroup::staticStack },
    { "topbar_new_png", "topbar_new.png", ArtGroup::staticStack },

    { "eqhandle_png", "eqhandle.png", ArtGroup::dynamic },
    { "eqhandleoff_png", "eqhandle-off.png", ArtGroup::dynamic },
    { "EQfill_png", "EQfill.png", ArtGroup::dynamic },
    { "EQfilloff_png", "EQfill-off.png", ArtGroup::dynamic },
    { "slider_png", "slider.png", ArtGroup::dynamic },
    { "modelight_png", "modelight.png", ArtGroup::dynamic },
    { "boomsoloon_png", "boomsolo-on.png", ArtGroup::dynamic },
    { "boomsolooff_png", "boomsolo-off.png", ArtGroup::dynamic },
    { "boomsolomoduleoff_png", "boomsolo-moduleoff.png", ArtGroup::dynamic },
    { "settingshover_png", "settings-hover.png", ArtGroup::dynamic },
    { "arrowlefthover_png", "arrowleft-hover.png", ArtGroup::dynamic },
    { "arrowrighthover_png", "arrowright-hover.png", ArtGroup::dynamic },
    { "savebuttonhover_png", "savebutton-hover.png", ArtGroup::dynamic },
    { "presetbarhover_png", "presetbar-hover.png", ArtGroup::dynamic },
    { "globaloff_png", "global-off.png", ArtGroup::dynamic },
    { "poweroff_png", "power-off.png", ArtGroup::dynamic },
    { "reel_off_png", "reel_off.png", ArtGroup::dynamic },

    { "reel_00_png", "reel_00.png", ArtGroup::reelFrames }, { "reel_01_png", "reel_01.png", ArtGroup::reelFrames },
    { "reel_02_png", "reel_02.png", ArtGroup::reelFrames }, { "reel_03_png", "reel_03.png", ArtGroup::reelFrames },
    { "reel_04_png", "reel_04.png", ArtGroup::reelFrames }, { "reel_05_png", "reel_05.png", ArtGroup::reelFrames },
    { "reel_06_png", "reel_06.png", ArtGroup::reelFrames }, { "reel_07_png", "reel_07.png", ArtGroup::reelFrames },
    { "reel_08_png", "reel_08.png", ArtGroup::reelFrames }, { "reel_09_png", "reel_09.png", ArtGroup::reelFrames },
    { "reel_10_png", "reel_10.png", ArtGroup::reelFrames }, { "reel_11_png", "reel_11.png", ArtGroup::reelFrames },
    { "reel_12_png", "reel_12.png", ArtGroup::reelFrames }, { "reel_13_png", "reel_13.png", ArtGroup::reelFrames },
    { "reel_14_png", "reel_14.png", ArtGroup::reelFrames }, { "reel_15_png", "reel_15.png", ArtGroup::reelFrames },
    { "reel_16_png", "reel_16.png", ArtGroup::reelFrames }, { "reel_17_png", "reel_17.png", ArtGroup::reelFrames },
    { "reel_18_png", "reel_18.png", ArtGroup::reelFrames }, { "reel_19_png", "reel_19.png", ArtGroup::reelFrames },
    { "reel_20_png", "reel_20.png", ArtGroup::reelFrames }, { "reel_21_png", "reel_21.png", ArtGroup::reelFrames },
    { "reel_22_png", "reel_22.png", ArtGroup::reelFrames }, { "reel_23_png", "reel_23.png", ArtGroup::reelFrames },
    { "reel_24_png", "reel_24.png", ArtGroup::reelFrames }, { "reel_25_png", "reel_25.png", ArtGroup::reelFrames },
    { "reel_26_png", "reel_26.png", ArtGroup::reelFrames }, { "reel_27_png", "reel_27.png", ArtGroup::reelFrames },
    { "reel_28_png", "reel_28.png", ArtGroup::reelFrames }, { "reel_29_png", "reel_29.png", ArtGroup::reelFrames },
    { "reel_30_png", "reel_30.png", ArtGroup::reelFrames }, { "reel_31_png", "reel_31.png", ArtGroup::reelFrames },
    { "reel_32_png", "reel_32.png", ArtGroup::reelFrames }, { "reel_33_png", "reel_33.png", ArtGroup::reelFrames },
    { "reel_34_png", "reel_34.png", ArtGroup::reelFrames }, { "reel_35_png", "reel_35.png", ArtGroup::reelFrames },
    { "reel_36_png", "reel_36.png", ArtGroup::reelFrames }, { "reel_37_png", "reel_37.png", ArtGroup::reelFrames },
    { "reel_38_png", "reel_38.png", ArtGroup::reelFrames }, { "reel_39_png", "reel_39.png", ArtGroup::reelFrames },
    { "reel_40_png", "reel_40.png", ArtGroup::reelFrames }, { "reel_41_png", "reel_41.png", ArtGroup::reelFrames },
    { "reel_42_png", "reel_42.png", ArtGroup::reelFrames }, { "reel_43_png", "reel_43.png", ArtGroup::reelFrames },
    { "reel_44_png", "reel_44.png", ArtGroup::reelFrames }, { "reel_45_png", "reel_45.png", ArtGroup::reelFrames },
    { "reel_46_png", "reel_46.png", ArtGroup::reelFrames }, { "reel_47_png", "reel_47.png", ArtGroup::reelFrames },
    { "reel_48_png", "reel_48.png", ArtGroup::reelFrames }, { "reel_49_png", "reel_49.png", ArtGroup::reelFrames },
    { "reel_50_png", "reel_50.png", ArtGroup::reelFrames }, { "reel_51_png", "reel_51.png", ArtGroup::reelFrames },
    { "reel_52_png", "reel_52.png", ArtGroup::reelFrames }, { "reel_53_png", "reel_53.png", ArtGroup::reelFrames },
    { "reel_54_png", "reel_54.png", ArtGroup::reelFrames }, { "reel_55_png", "reel_55.png", ArtGroup::reelFrames },
    { "reel_56_png", "reel_56.png", ArtGroup::reelFrames }, { "reel_57_png", "reel_57.png", ArtGroup::reelFrames },
    { "reel_58_png", "reel_58.png", ArtGroup::reelFrames }, { "reel_59_png", "reel_59.png", ArtGroup::reelFrames },
    { "reel_60_png", "reel_60.png", ArtGroup::reelFrames },

    { "presetwindowblank_png", "presetwindow-blank.png", ArtGroup::presetBrowser },
    { "pwsaveashover_png", "pw-saveas-hover.png", ArtGroup::presetBrowser },
    { "pwrenamehover_png", "pw-rename-hover.png", ArtGroup::presetBrowser },
    { "pwduplicatehover_png", "pw-duplicate-hover.png", ArtGroup::presetBrowser },
    { "pwdeletehover_png", "pw-delete-hover.png", ArtGroup::presetBrowser },
    { "pwstartuphover_png", "pw-startup-hover.png", ArtGroup::presetBrowser },
    { "pwrevealhover_png", "pw-reveal-hover.png", ArtGroup::presetBrowser },
    { "import_png", "import.png", ArtGroup::presetBrowser },
    { "select_png", "select.png", ArtGroup::presetBrowser },
    { "export_png", "export.png", ArtGroup::presetBrowser },
    { "delete_png", "delete.png", ArtGroup::presetBrowser },
    { "cancel_png", "cancel.png", ArtGroup::presetBrowser },
    { "presetsearch_png", "presetsearch.png", ArtGroup::presetBrowser },

    { "popupsavepresetwindow_png", "popup-savepresetwindow.png", ArtGroup::savePopup },
    { "popupsavebuttonhover_png", "popup-savebutton-hover.png", ArtGroup::savePopup },
    { "popupcancelbuttonhover_png", "popup-cancelbutton-hover.png", ArtGroup::savePopup },

    { "settings_bg_png", "settings_bg.png", ArtGroup::settings },
    { "settings_container_bg_png", "settings_container_bg.png", ArtGroup::settings },
    { "vexoran_logo_png", "vexoran_logo.png", ArtGroup::settings },
    { "general_active_png", "general_active.png", ArtGroup::settings },
    { "general_inactive_png", "general_inactive.png", ArtGroup::settings },
    { "about_active_png", "about_active.png", ArtGroup::settings },
    { "about_inactive_png", "about_inactive.png", ArtGroup::settings },
    { "general_blank_png", "general_blank.png", ArtGroup::settings },
    { "closebutton_png", "closebutton.png", ArtGroup::settings },
    { "_75_png", "75.png", ArtGroup::settings },
    { "_100_png", "100.png", ArtGroup::settings },
    { "_125_png", "125.png", ArtGroup::settings },
    { "_150_png", "150.png", ArtGroup::settings },
    { "_200_png", "200.png", ArtGroup::settings },
    { "contactsupport_png", "contactsupport.png", ArtGroup::settings },
    { "openmanual_png", "openmanual.png", ArtGroup::settings },
    { "website_png", "website.png", ArtGroup::settings },
    { "update_check_png", "update_check.png", ArtGroup::settings },

    { "undo_png", "undo.png", ArtGroup::barControls },
    { "redo_png", "redo.png", ArtGroup::barControls },
    { "aba_png", "ab-a.png", ArtGroup::barControls },
    { "abb_png", "ab-b.png", ArtGroup::barControls },
    { "abcopy_png", "ab-copy.png", ArtGroup::barControls },
    { "barhover_png", "bar-hover.png", ArtGroup::barControls },
};

// The element count of resourceTable, derived from its size, so adding or removing a row changes
// it without any other edit.
inline constexpr size_t numResources = sizeof (resourceTable) / sizeof (resourceTable[0]);

// The one resource compiled into the program rather than shipped as a file.
inline constexpr const char* fontResourceName = "Bangers_ttf";

/** A layer with its place on a canvas; the content rectangle is its opaque part. */
struct Placement
{
    // Must match the file column of a resourceTable row.
    const char* file;
    // Where the whole image sits on its canvas, transparent margins included.
    DesignRect art;
    // Lies inside art: drive-on.png spans 0..1008 across while its content spans 6..1000.
    IntRect content;
    // Defaults to editorCanvas, so stack and dynamic rows omit it and only the preset browser rows
    // name a canvas.
    CanvasSize canvas = editorCanvas;
};

/** Indices of the static layers, in load order. */
enum StackLayer
{
    // Each value is an index into stackPlacements and is what ModuleArt's onLayer and offLayer
    // hold.
    stackBackground,
    stackDriveOn,
    stackDriveOff,
    stackTapeOn,
    stackTapeOff,
    stackBoomOn,
    stackBoomOff,
    stackResamplerOn,
    stackResamplerOff,
    stackCompressorOn,
    stackCompressorOff,
    stackVU,
    stackIO,
    stackIOOff,
    stackTopBar,
    // Fifteen layers; it also sizes stackPlacements.
    numStackLayers
};

// Rows must follow StackLayer order, so stackVU (11) reads VU.png and stackTopBar (14) reads
// topbar_new.png. A row beyond numStackLayers fails to compile, while a missing row leaves the
// last element value-initialised with a null file.
inline constexpr Placement stackPlacements[numStackLayers] = {
    { "background.jpg", { 0, 0, 1800, 2400 }, { 0, 0, 1800, 2400 } },
    { "drive-on.png", { 0, 550, 1008, 503 }, { 6, 558, 994, 487 } },
    { "drive-off.png", { 0, 550, 1009, 503 }, { 5, 558, 996, 487 } },
    { "tape-on.png", { 0, 987, 1234, 580 }, { 6, 995, 1220, 564 } },
    { "tape-off.png", { 0, 987, 1234, 580 }, { 6, 995, 1220, 564 } },
    { "boom-on.png", { 1131, 986, 638, 581 }, { 1140, 994, 621, 565 } },
    { "boom-off.png", { 1131, 986, 638, 581 }, { 1140, 995, 621, 564 } },
    { "resampler-on.png", { 1, 1526, 943, 527 }, { 9, 1534, 926, 511 } },
    { "resampler-off.png", { 1, 1526, 943, 527 }, { 9, 1534, 926, 511 } },
    { "compressor-on.png", { 873, 1527, 897, 527 }, { 882, 1535, 880, 511 } },
    { "compressor-off.png", { 874, 1527, 897, 527 }, { 883, 1535, 880, 511 } },
    { "VU.png", { 929, 551, 847, 503 }, { 937, 559, 831, 487 } },
    { "IO.png", { 1, 2035, 1769, 347 }, { 9, 2043, 1753, 331 } },
    { "IO-off.png", { 1, 2035, 1769, 347 }, { 9, 2043, 1753, 331 } },
    { "topbar_new.png", { 17, 425, 1767, 141 }, { 26, 434, 1749, 124 } },
};

/** The five switchable modules, in the order of their bit in the module-on mask. */
enum ModuleIndex
{
    // The values also index moduleArt, so the two must be reordered together.
    moduleDrive,
    moduleTape,
    moduleBoom,
    moduleResampler,
    moduleCompressor,
    // Five modules; sizes moduleArt.
    numModules
};

// Ties one module to its enable parameter's name, its title layout's name, and the stack layers
// shown when it is on and when it is off.
struct ModuleArt
{
    // Taken as it stands: drive's row uses "distEnabled", resampler's "resEnabled", compressor's
    // "compEnabled".
    const char* enableParameter;
    const char* titleLayout;
    // Both layer fields index stackPlacements, not resourceTable.
    StackLayer onLayer;
    StackLayer offLayer;
};

// Rows in ModuleIndex order; each pairs a module's on layer with the off layer that directly
// follows it in StackLayer.
inline constexpr ModuleArt moduleArt[numModules] = {
    { "distEnabled", "drive_title", stackDriveOn, stackDriveOff },
    { "tapeEnabled", "tape_title", stackTapeOn, stackTapeOff },
    { "boomEnabled", "boom_title", stackBoomOn, stackBoomOff },
    { "resEnabled", "resampler_title", stackResamplerOn, stackResamplerOff },
    { "compEnabled", "compressor_title", stackCompressorOn, stackCompressorOff },
};

// Truncates each float toward zero, then moves the origin 8 in and shrinks each extent by 16.
// eqFillArt { 433, 2163, 673, 102 } becomes { 441, 2171, 657, 86 }. Any fraction in the design
// rectangle is lost before the inset, and an extent under 16 comes out zero or negative.
constexpr IntRect insetBy8 (DesignRect r) noexcept
{
    return { (int) r.x + 8, (int) r.y + 8, (int) r.w - 16, (int) r.h - 16 };
}

/** Dynamic layers that always sit at one place on the editor canvas. */
inline constexpr DesignRect eqFillArt { 433, 2163, 673, 102 };
inline constexpr DesignRect settingsHoverArt { 44, 454, 90, 88 };
inline constexpr DesignRect arrowLeftHoverArt { 144, 453, 93, 87 };
inline constexpr DesignRect arrowRightHoverArt { 618, 454, 96, 86 };
inline constexpr DesignRect saveButtonHoverArt { 726, 454, 130, 86 };
// Its 218..639 span overlaps the left arrow's (144..237) and the right arrow's (618..714).
inline constexpr DesignRect presetBarHoverArt { 218, 454, 421, 86 };
inline constexpr DesignRect globalOffArt { 868, 454, 90, 88 };
inline constexpr DesignRect powerOffArt { 994, 451, 88, 88 }; // over the power button while bypassed

// Every content rectangle here comes from insetBy8, and EQfill and EQfill-off share one rectangle.
// Dynamic resources without a fixed place, such as eqhandle.png, slider.png and reel_off.png, have
// no row.
inline constexpr Placement dynamicPlacements[] = {
    { "EQfill.png", eqFillArt, insetBy8 (eqFillArt) },
    { "EQfill-off.png", eqFillArt, insetBy8 (eqFillArt) },
    { "settings-hover.png", settingsHoverArt, insetBy8 (settingsHoverArt) },
    { "arrowleft-hover.png", arrowLeftHoverArt, insetBy8 (arrowLeftHoverArt) },
    { "arrowright-hover.png", arrowRightHoverArt, insetBy8 (arrowRightHoverArt) },
    { "savebutton-hover.png", saveButtonHoverArt, insetBy8 (saveButtonHoverArt) },
    { "presetbar-hover.png", presetBarHoverArt, insetBy8 (presetBarHoverArt) },
    { "global-off.png", globalOffArt, insetBy8 (globalOffArt) },
    { "power-off.png", powerOffArt, insetBy8 (powerOffArt) },
};

/** The preset browser's panel and hover layers. */
inline constexpr DesignRect presetPanelArt { 15, 135, 1772, 1034 };
// Its right edge 917 + 228 = 1145 is measured against presetStartupCanvas's 1445 width, not
// against the preset window's 1800.
inline constexpr DesignRect presetStartupHoverArt { 917, 725, 228, 112 }; // on its own, smaller canvas

// Five rows give their rectangle as a literal twice, once as art and once inside insetBy8, so
// moving one of those layers means editing both copies.
inline constexpr Placement presetBrowserPlacements[] = {
    { "presetwindow-blank.png", presetPanelArt, insetBy8 (presetPanelArt), presetWindowCanvas },
    { "pw-saveas-hover.png", { 1147, 635, 298, 152 }, insetBy8 ({ 1147, 635, 298, 152 }), presetWindowCanvas },
    { "pw-rename-hover.png", { 1423, 636, 275, 151 }, insetBy8 ({ 1423, 636, 275, 151 }), presetWindowCanvas },
    { "pw-duplicate-hover.png", { 1142, 769, 303, 141 }, insetBy8 ({ 1142, 769, 303, 141 }), presetWindowCanvas },
    { "pw-delete-hover.png", { 1423, 769, 280, 141 }, insetBy8 ({ 1423, 769, 280, 141 }), presetWindowCanvas },
    { "pw-startup-hover.png", presetStartupHoverArt, insetBy8 (presetStartupHoverArt), presetStartupCanvas },
    { "pw-reveal-hover.png", { 1423, 909, 275, 136 }, insetBy8 ({ 1423, 909, 275, 136 }), presetWindowCanvas },
};

/** The search field's frame, drawn on a canvas of its own at twice its design size and
    stretched over wherever the layout puts the field. */
inline constexpr const char* presetSearchFile = "presetsearch.png";
// Twice a 272 x 56 design size.
inline constexpr CanvasSize presetSearchCanvas { 544.0f, 112.0f };

/** The strip layers: each covers the whole strip and shows one button in its place. */
inline constexpr const char* presetStripFiles[] = { "import.png", "select.png", "export.png", "delete.png", "cancel.png" };
// Index-aligned with presetStripFiles and measured on presetStripCanvas. Import and select leave a
// two-unit gap at 518..520. Export, delete and cancel overlap by two units at 347..349 and
// 692..694. Import's y 5 plus height 202 meets the canvas height of 207.
inline constexpr DesignRect presetStripButtons[] = {
    { 0, 5, 518, 202 },   // import
    { 520, 5, 521, 202 }, // select
    { 0, 0, 349, 205 },   // export
    { 347, 0, 347, 205 }, // delete
    { 692, 0, 349, 204 }, // cancel
};
} // namespace Vexoran::Art
