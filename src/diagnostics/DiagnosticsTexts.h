#pragma once

#include "VexoranVersion.h"

// The fixed names and texts of the diagnostics: other sessions and later
// releases read these back out of the log, so they never change casually.
namespace Vexoran::Diagnostics::Texts
{
inline constexpr const char* productName = "Vexoran";
inline constexpr const char* productVersion = VEXORAN_VERSION_STRING;

inline constexpr const char* logFileName = "diagnostics.log";
inline constexpr const char* consentFileName = "diagnostics-consent.txt";

inline constexpr const char* sessionOpen = "SESSION OPEN";
inline constexpr const char* sessionTeardown = "SESSION TEARDOWN";
inline constexpr const char* sessionClose = "SESSION CLOSE";
inline constexpr const char* pidTagStart = "[pid ";

inline constexpr const char* previousUnclean = "!! previous session did not close cleanly (crash or force-quit)";
inline constexpr const char* previousUncleanIdle = "!! previous session did not close cleanly, but was idle (never prepared or opened) - host exit, no report offered";

// Markers that show a session did real work; the breadcrumb and the editor line begin with them.
inline constexpr const char* preparedMarker = "prepareToPlay";
inline constexpr const char* editorOpenedMarker = "editor opened";

// Written at once (logEvent) in the breadcrumb line's shape: a crash right after a prepare must
// still find the session on record as used.
inline constexpr const char* prepareToPlay = "prepareToPlay sr/block/ch/latency";

// Breadcrumb texts: the ring keeps the pointer, so these must live as long as the process.
inline constexpr const char* renderWhileUnprepared = "render while unprepared";
inline constexpr const char* oversizedBlock = "oversized block \xe2\x80\x94 chunking";
inline constexpr const char* nonFiniteAudio = "!! non-finite audio \xe2\x80\x94 DSP reset";
inline constexpr const char* releaseResources = "releaseResources";
inline constexpr const char* instanceDestroyed = "instance destroyed";

inline constexpr const char* consentNever = "never";
inline constexpr const char* consentDeclined = "declined";
} // namespace Vexoran::Diagnostics::Texts
