#pragma once

// Where the editor's controls sit on the artwork, in design units. The artwork is drawn
// around these rectangles (knob wells under the dials, lamps under the mode lights, the
// meter scale around its pivot), so the generator and the editor's layout registry must
// start from the same numbers; layout overrides move controls, never the art.

#include "editor/art/ArtTable.h"

namespace Vexoran::Art::Layout
{
struct NamedRect
{
    const char* name;
    DesignRect rect;
};

struct Dial
{
    const char* parameter;
    DesignRect rect;
    int module; // ModuleIndex, or -1 for the always-lit master dials
    const char* label;
};

inline constexpr Dial dials[] = {
    { "distDrive", { 120, 725, 170, 170 }, moduleDrive, "DRIVE" },
    { "distCrunch", { 351.5f, 595, 150, 150 }, moduleDrive, "CRUNCH" },
    { "distDamp", { 350, 795, 150, 150 }, moduleDrive, "DAMP" },
    { "tapeSat", { 725, 1126.5f, 140, 140 }, moduleTape, "SATURATION" },
    { "tapeWow", { 906.5f, 1130, 140, 140 }, moduleTape, "WOW" },
    { "tapeFlutter", { 640, 1335, 130, 130 }, moduleTape, "FLUTTER" },
    { "tapeWear", { 822, 1333, 130, 130 }, moduleTape, "WEAR" },
    { "tapeFlux", { 1005.5f, 1335, 130, 130 }, moduleTape, "FLUX" },
    { "compBoomAmount", { 1410, 1096.5f, 160, 160 }, moduleBoom, "AMOUNT" },
    { "compBoomFreq", { 1333, 1338, 130, 130 }, moduleBoom, "FREQ" },
    { "compBoomDecay", { 1524.5f, 1341.5f, 130, 130 }, moduleBoom, "DECAY" },
    { "compAmount", { 994, 1813, 150, 150 }, moduleCompressor, "AMOUNT" },
    { "compTransients", { 1174.5f, 1813, 150, 150 }, moduleCompressor, "TRANSIENTS" },
    { "compAttack", { 1355, 1813, 150, 150 }, moduleCompressor, "ATTACK" },
    { "compRelease", { 1535, 1809.4f, 150, 150 }, moduleCompressor, "RELEASE" },
    { "resMix", { 75.5f, 1721, 180, 180 }, moduleResampler, "MIX" },
    { "inputGain", { 76.5f, 2171, 140, 140 }, -1, "INPUT" },
    { "masterDryWet", { 1346, 2178.5f, 140, 140 }, -1, "DRY / WET" },
    { "outputGain", { 1555.5f, 2180.6f, 140, 140 }, -1, "OUTPUT" },
};

struct DriveMode
{
    const char* name;
    DesignRect hit;
    DesignRect light;
    const char* label;
};

inline constexpr DriveMode driveModes[] = {
    { "driveMode_soft", { 574.9f, 705.9f, 300, 55 }, { 612.5f, 713.7f, 42.8f, 42.8f }, "SOFT" },
    { "driveMode_medium", { 569.9f, 755.9f, 310, 55 }, { 612.5f, 767.4f, 39.1f, 39.1f }, "MEDIUM" },
    { "driveMode_hard", { 574.9f, 810.9f, 305, 60 }, { 612.5f, 820, 42.8f, 42.8f }, "HARD" },
    { "driveMode_thick", { 573.6f, 879.6f, 310, 55 }, { 612.5f, 876.3f, 39.1f, 39.1f }, "THICK TUBE" },
};

struct ModeButton
{
    const char* name;
    DesignRect rect;
    IntRect glow; // built-in glow rectangle on the "buttons_glow.png" sheet, in its pixels
    const char* label;
};

// The glow sheet holds one glow per button at the button's own size plus nothing else, so
// a glow inset by 3 pixels maps one to one onto the button inset by 3 design units.
inline constexpr ModeButton modeButtons[] = {
    { "srBtn_8k", { 319.9f, 1720.1f, 98.2f, 92.9f }, { 0, 0, 98, 93 }, "8K" },
    { "srBtn_11k", { 419.7f, 1719.9f, 97.9f, 96.8f }, { 102, 0, 98, 97 }, "11K" },
    { "srBtn_16k", { 524.5f, 1719.6f, 98.7f, 100.9f }, { 204, 0, 99, 101 }, "16K" },
    { "srBtn_22k", { 629.4f, 1723.3f, 101.7f, 97 }, { 307, 0, 102, 97 }, "22K" },
    { "srBtn_44k", { 734.3f, 1719.6f, 112.5f, 100.9f }, { 413, 0, 112, 101 }, "44K" },
    { "bdBtn_4", { 327.7f, 1894.6f, 125.7f, 100.6f }, { 0, 110, 126, 101 }, "4" },
    { "bdBtn_8", { 454.1f, 1894.3f, 128.3f, 100.9f }, { 130, 110, 128, 101 }, "8" },
    { "bdBtn_12", { 587, 1894.3f, 122.4f, 100.9f }, { 262, 110, 122, 101 }, "12" },
    { "bdBtn_16", { 713.8f, 1894.2f, 125.7f, 107.7f }, { 388, 110, 126, 108 }, "16" },
};

inline constexpr int glowSheetWidth = 528;
inline constexpr int glowSheetHeight = 220;

inline constexpr NamedRect moduleTitles[numModules] = {
    { "drive_title", { 67.1f, 605.2f, 236.1f, 64.5f } },
    { "tape_title", { 627.1f, 1053, 207.1f, 60 } },
    { "boom_title", { 1205.6f, 1044, 234.1f, 69 } },
    { "resampler_title", { 54.5f, 1586.8f, 360.2f, 64.5f } },
    { "compressor_title", { 987.3f, 1595.9f, 419.8f, 69 } },
};

inline constexpr const char* moduleTitleTexts[numModules] = { "DRIVE", "TAPE", "BOOM", "RESAMPLER", "COMPRESSOR" };

inline constexpr DesignRect vuPeakLight { 1564.5f, 757.2f, 27.9f, 27.9f };
inline constexpr DesignRect vuPivot { 1339.4f, 866, 50, 50 };
inline constexpr DesignRect vuRest { 1249.4f, 809.4f, 30, 30 };
inline constexpr DesignRect vuPeak { 1456.2f, 810.9f, 30, 30 };
inline constexpr float vuRestDb = -20.0f;
inline constexpr float vuPeakDb = 3.0f;

inline constexpr DesignRect eqSliderLowOffset { 360.6f, 2128.7f, 155.4f, 173.5f };
inline constexpr DesignRect eqSliderHighOffset { 1003.6f, 2126.7f, 151.8f, 169.9f };
inline constexpr DesignRect eqRangeSlider { 436.2f, 2170.3f, 658.8f, 97.5f };
inline constexpr DesignRect eqLowMode { 317.2f, 2165.3f, 60, 100 };
inline constexpr DesignRect eqHighMode { 1163.1f, 2162.6f, 60, 100 };
inline constexpr DesignRect eqPill { 770, 2240, 260, 70 };
inline constexpr DesignRect compGauge { 1050, 1703, 580, 73 };
inline constexpr DesignRect tapeReels { 30, 955, 580, 596 };
inline constexpr DesignRect hoverDescBar { 60, 2345, 1680, 45 };
inline constexpr DesignRect compBoomSolo { 1240, 1140, 125, 120 };
inline constexpr DesignRect globalPowerButton { 998, 450, 80, 90 };
inline constexpr DesignRect magnitude { 1194.8f, 430, 496, 129 };

inline constexpr DesignRect settingsButton { 52.5f, 454.6f, 75, 80 };
inline constexpr DesignRect prevPresetButton { 148.1f, 451.1f, 80, 90 };
inline constexpr DesignRect presetNameButton { 234.1f, 451.1f, 522.3f, 90 };
inline constexpr DesignRect nextPresetButton { 756, 452.6f, 90, 90 };
inline constexpr DesignRect savePresetButton { 849.4f, 457.6f, 125, 75 };

// Hover images drawn "mapped": their canvas is scaled from these reference areas onto the
// hit area's current rectangle, which is how the built-in layout shifts them into place.
inline constexpr DesignRect presetBarHoverReference { 234.1f, 451.1f, 394.5f, 90 };
inline constexpr DesignRect arrowRightHoverReference { 624.6f, 452.6f, 90, 90 };
inline constexpr DesignRect saveButtonHoverReference { 727.6f, 457.6f, 125, 75 };
inline constexpr DesignRect globalOffHoverReference { 875, 450, 80, 90 };

// The magnitude knob is drawn at this fraction of the "slider.png" pixel size (in design units).
inline constexpr float magnitudeKnobScale = 0.22f;
// Its width on the canvas: "slider.png" is drawn 480 pixels square.
inline constexpr float magnitudeKnobDesignWidth = 480.0f * magnitudeKnobScale;

// Preset browser layout defaults (1800 x 1355 design units).
inline constexpr NamedRect presetWindowItems[] = {
    { "pw_groupList", { 60.9f, 279.1f, 502.1f, 718 } },
    { "pw_presetList", { 577.4f, 279.1f, 507.3f, 830 } },
    { "pw_header", { 1133.9f, 392.3f, 569.1f, 197.4f } },
    { "pw_saveasBtn", { 1154.4f, 640, 264.3f, 129.6f } },
    { "pw_renameBtn", { 1428.4f, 640, 259.1f, 119.3f } },
    { "pw_duplicateBtn", { 1154.4f, 774, 269.4f, 129.6f } },
    { "pw_deleteBtn", { 1423.3f, 768.9f, 269.4f, 139.9f } },
    { "pw_startupBtn", { 1149.3f, 908, 269.4f, 128.9f } },
    { "pw_revealBtn", { 1428.4f, 908, 259.1f, 123.7f } },
    { "pw_btnOverlay", { 60.9f, 1010, 502, 100 } },
    { "presetSearch", { 812, 214, 272, 56 } }, // on the preset list's heading line, right of "PRESETS"
};

// Settings window art placement (1800 x 1355 art units).
struct SettingsItem
{
    const char* file;
    DesignRect drawn;
    const char* label;
};

inline constexpr DesignRect settingsContainer { 29, 126, 1742, 1213 };
inline constexpr DesignRect settingsGeneralTab { 444, 47, 431, 108 };
inline constexpr DesignRect settingsAboutTab { 861, 47, 431, 108 };
inline constexpr DesignRect settingsClose { 1674, 30, 93, 93 };
inline constexpr DesignRect settingsDiagnosticsRow { 177, 212, 1458, 150 };
inline constexpr DesignRect settingsGeneralPage { 175, 364, 1465, 843 };

inline constexpr SettingsItem settingsButtons[] = {
    { "75.png", { 227, 489, 286, 175 }, "75%" },
    { "100.png", { 495, 481, 273, 187 }, "100%" },
    { "125.png", { 771, 488, 268, 178 }, "125%" },
    { "150.png", { 1012, 488, 322, 178 }, "150%" },
    { "200.png", { 1315, 488, 266, 180 }, "200%" },
    { "contactsupport.png", { 220, 829, 488, 154 }, "CONTACT SUPPORT" },
    { "openmanual.png", { 652, 829, 471, 154 }, "MANUAL" },
    { "website.png", { 1133, 831, 446, 152 }, "WEBSITE" },
    { "update_check.png", { 985, 1060, 600, 134 }, "CHECK FOR UPDATES" },
};

// Save popup items (300 x 162 design units).
inline constexpr DesignRect popupNameField { 20, 49, 260, 36 };
inline constexpr DesignRect popupSaveButton { 158, 109, 122, 34 };
inline constexpr DesignRect popupCancelButton { 20, 109, 118, 34 };
} // namespace Vexoran::Art::Layout
