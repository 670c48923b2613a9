#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <suil/suil.h>

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A small LV2 host on lilv and suil, as a Linux host drives the plug-in: control ports it owns,
// state through lilv, the plug-in's X11 window through suil inside a window of its own, the
// UI's writes and touches recorded. It knows nothing of the framework the plug-in is built on.
namespace Vexoran::Lv2Testing
{
/** The bundle under test: VEXORAN_TEST_LV2 or the build's. */
std::string bundlePath();

struct PortWrite
{
    uint32_t port;
    float value;
    bool insideTouch;
};

struct Touch
{
    uint32_t port;
    bool grabbed;
};

/** The processor's parameters as its saved state holds them, decoded without the plug-in's
    framework: the state text is the state block in the framework's base-64 form. */
struct DecodedState
{
    std::map<std::string, float> values;
    std::string presetName;
    bool valid = false;
};
DecodedState decodeState (const std::string& stateText);

class TestHost
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockLength = 256;
    static constexpr uint32_t maxPorts = 64;

    TestHost();
    ~TestHost();

    bool isLoaded() const noexcept { return instance != nullptr; }
    LilvWorld* getWorld() const noexcept { return world; }
    const LilvPlugin* getPlugin() const noexcept { return plugin; }
    uint32_t portIndex (const char* symbol) const;
    uint32_t portCount() const noexcept { return numPorts; }

    /** The host's value of a control port, and the host setting it (as automation does). */
    float hostValue (uint32_t port) const { return hostValues[port].load(); }
    void setHostValue (uint32_t port, float value) { hostValues[port] = value; }
    float latencyPort() const { return outputs[latencyIndex].load(); }

    void runBlocks (int count);
    /** Connects the control ports again, or leaves them unconnected (as hosts that connect
        them only around the first block). */
    void connectControlPorts (bool connected);
    void startAudio();
    void stopAudio();

    /** The plug-in's state text under its state key, saved now. */
    std::string savedStateText();
    DecodedState savedState() { return decodeState (savedStateText()); }
    /** Restores a state saved in a folder (state.ttl inside) as a host loading a session does. */
    bool restoreStateFile (const std::string& folder);
    /** Loads the factory preset with this label through lilv. */
    bool loadPreset (const std::string& label);
    std::vector<std::string> presetLabels();

    // The window. The UI thread is the caller's.
    bool openWindow();
    void closeWindow();
    /** Runs the UI's idle for `milliseconds`, as a host's UI loop does. */
    void pumpWindow (int milliseconds);
    Display* getDisplay() const noexcept { return display; }
    ::Window getParent() const noexcept { return parent; }
    ::Window getWidget() const noexcept { return widget; }
    /** The size the UI last asked for through ui:resize. */
    std::optional<std::pair<int, int>> requestedSize() const { return lastRequestedSize; }
    /** The host changing ui:scaleFactor through the UI's options interface. */
    bool setScaleFactor (float scale);
    /** The host resizing the plug-in's window through its resize extension. */
    bool resizeWindow (int width, int height);

    std::vector<PortWrite> writesTo (uint32_t port) const;
    std::vector<Touch> touchesOf (uint32_t port) const;
    void clearRecords();
    /** false: the host records the UI's writes but does not put them on its ports (a host
        whose ports follow late, or not at all). */
    std::atomic<bool> applyWrites { true };

private:
    static LV2_URID map (LV2_URID_Map_Handle, const char* uri);
    static const char* unmap (LV2_URID_Unmap_Handle, LV2_URID urid);
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    static void uiWrite (SuilController self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
    static uint32_t uiPortIndex (SuilController self, const char* symbol);
    static void uiTouch (SuilController self, uint32_t port, bool grabbed);
    static int uiResize (LV2UI_Feature_Handle self, int width, int height);
    void runOne();

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    uint32_t numPorts = 0, latencyIndex = 0;
    std::array<std::atomic<float>, maxPorts> hostValues {};
    std::array<std::atomic<float>, maxPorts> outputs {};
    std::array<float, maxPorts> portBuffers {};
    std::array<std::vector<float>, 4> audio;

    static std::vector<std::string> uris;
    static std::mutex urisLock;
    LV2_URID_Map mapFeature { nullptr, map };
    LV2_URID_Unmap unmapFeature { nullptr, unmap };
    int32_t maxBlock = blockLength;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStore;
    std::vector<const LV2_Feature*> features;

    std::thread audioThread;
    std::atomic<bool> audioRunning { false };

    Display* display = nullptr;
    ::Window parent = 0, widget = 0;
    SuilHost* suilHost = nullptr;
    SuilInstance* ui = nullptr;
    LV2UI_Resize hostResize {};
    std::optional<std::pair<int, int>> lastRequestedSize;
    mutable std::mutex recordLock;
    std::vector<PortWrite> writes;
    std::vector<Touch> touches;
    std::array<bool, maxPorts> grabbed {};
};
} // namespace Vexoran::Lv2Testing
