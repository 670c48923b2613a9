/*
 * A small LV2 host for the tests, built on lilv, suil and X11. The constructor loads the core
 * vocabulary and the plug-in's bundle into a lilv world, instantiates the plug-in with URID map
 * and unmap, options and bounded block length, and then connects its ports and activates it.
 * Tests, state restores and presets write into hostValues; each block, runOne copies these into
 * the port buffers, runs the plug-in and copies the buffers to outputs. The state is read back
 * through the plug-in's state interface and parsed by decodeState. The UI path records writes and
 * touches under recordLock, and applies the writes to hostValues only when applyWrites is set.
 */
#include "lv2/Lv2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace Vexoran::Lv2Testing
{
namespace
{
constexpr const char* pluginUri = "https://vexoran.audio/plugins/vexoran";
constexpr const char* stateKey = "https://vexoran.audio/plugins/vexoran:StateString";

std::string pathOfUri (const LilvNode* node)
{
    // lilv returns a newly allocated path, or null for a URI that is not a file; null gives an
    // empty string.
    char* path = lilv_file_uri_parse (lilv_node_as_uri (node), nullptr);
    std::string result = path != nullptr ? path : "";
    lilv_free (path);
    return result;
}

// The framework's base-64 form: the byte count, a dot, then six bits per character, lowest first.
std::string decodeFrameworkBase64 (const std::string& text)
{
    // A character's position in this string is its six-bit value.
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    // Text with no dot, or an empty count before it, decodes to an empty string.
    if (dot == std::string::npos || dot == 0)
        return {};
    const auto size = std::strtoul (text.substr (0, dot).c_str(), nullptr, 10);
    // The output is zero-filled to the stated count: bits past the count are dropped, and bytes
    // the text does not reach stay zero.
    std::string bytes (size, '\0');
    for (size_t i = dot + 1; i < text.size(); ++i)
    {
        const auto value = alphabet.find (text[i]);
        if (value == std::string::npos)
            return {};
        for (size_t bit = 0; bit < 6; ++bit)
        {
            // The character at index 1 after the dot, bit 3, gives position 1*6+3 = 9, which sets
            // bit 1 of byte 1.
            const auto position = (i - dot - 1) * 6 + bit;
            if (position / 8 < size && ((value >> bit) & 1u) != 0)
                bytes[position / 8] = static_cast<char> (bytes[position / 8] | (1 << (position % 8)));
        }
    }
    return bytes;
}
} // namespace

// One table is shared by every TestHost in the process. A URID is its index plus one, so 0 is
// never handed out, and one URI keeps the same id across hosts.
std::vector<std::string> TestHost::uris;
std::mutex TestHost::urisLock;

std::string bundlePath()
{
    // An environment variable overrides the bundle path built into the tests.
    if (const auto* fromEnvironment = std::getenv ("VEXORAN_TEST_LV2"))
        return fromEnvironment;
    return VEXORAN_LV2_BUNDLE;
}

DecodedState decodeState (const std::string& stateText)
{
    DecodedState decoded;
    const auto block = decodeFrameworkBase64 (stateText);
    // "VC2!", a little-endian length, the document.
    if (block.size() < 8 || block.compare (0, 4, "VC2!") != 0)
        return decoded;
    // Little-endian: bytes 0x10 0x02 0x00 0x00 give 16 + 2*256 = 528.
    const auto length = static_cast<size_t> (static_cast<unsigned char> (block[4]) | (static_cast<unsigned char> (block[5]) << 8)
                                             | (static_cast<unsigned char> (block[6]) << 16) | (static_cast<unsigned char> (block[7]) << 24));
    // substr stops at the end of the block when the stated length reaches past it.
    const auto document = block.substr (8, length);

    // Only PARAM elements whose id of letters comes right before its value are matched.
    static const std::regex parameter (R"re(<PARAM id="([A-Za-z]+)" value="([-0-9.eE+]+)")re");
    for (auto it = std::sregex_iterator (document.begin(), document.end(), parameter); it != std::sregex_iterator(); ++it)
        decoded.values[(*it)[1]] = std::strtof ((*it)[2].str().c_str(), nullptr);

    static const std::regex name (R"re(vexoranPresetName="([^"]*)")re");
    if (std::smatch found; std::regex_search (document, found, name))
        decoded.presetName = found[1];
    // A block with no parsed parameter is reported as invalid, even if a preset name was found.
    decoded.valid = ! decoded.values.empty();
    return decoded;
}

LV2_URID TestHost::map (LV2_URID_Map_Handle, const char* uri)
{
    // The lock serialises map calls, which the plug-in can make from any thread, including the
    // audio thread.
    const std::lock_guard<std::mutex> hold (urisLock);
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID> (i + 1);
    // URIs not yet in the table are appended, so a lookup costs one linear scan.
    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

const char* TestHost::unmap (LV2_URID_Unmap_Handle, LV2_URID urid)
{
    const std::lock_guard<std::mutex> hold (urisLock);
    // Returns null for 0 and for ids never handed out.
    return urid > 0 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

TestHost::TestHost()
{
    world = lilv_world_new();
    // The core vocabulary, for the plug-in classes; nothing else installed is looked at.
    auto* core = lilv_new_file_uri (world, nullptr, "/usr/lib/lv2/core.lv2/");
    lilv_world_load_bundle (world, core);
    lilv_node_free (core);
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);
    auto* bundle = lilv_new_file_uri (world, nullptr, (bundlePath() + "/").c_str());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);

    auto* uri = lilv_new_uri (world, pluginUri);
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    // The early returns leave plugin or instance null, and the other members keep their initial
    // values.
    if (plugin == nullptr)
        return;

    // The list ends with an all-zero entry; it hands the plug-in maxBlock's address, so that
    // member has to outlive the instance.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (nullptr, LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    featureStore = { { LV2_URID__map, &mapFeature },
                     { LV2_URID__unmap, &unmapFeature },
                     { LV2_OPTIONS__options, options.data() },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
    // features holds pointers into featureStore, so featureStore must not grow after this loop;
    // the list ends with a null.
    for (auto& feature : featureStore)
        features.push_back (&feature);
    features.push_back (nullptr);

    numPorts = lilv_plugin_get_num_ports (plugin);
    // A plug-in with more ports than the fixed arrays hold is never instantiated.
    if (numPorts > maxPorts)
        return;

    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
    // As hosts keep them: the control ports' buffers hold the host's values from the start.
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        // Ports without a default report NaN, such as audio and output ports; these start at 0.
        hostValues[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
        portBuffers[i] = hostValues[i];
    }

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    size_t audioPorts = 0;
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        // Only as many audio ports as there are audio buffers get sample buffers; any further
        // audio port falls through to its float slot.
        if (lilv_port_is_a (plugin, port, audioClass) && audioPorts < audio.size())
        {
            audio[audioPorts].assign (blockLength, 0.0f);
            lilv_instance_connect_port (instance, i, audio[audioPorts++].data());
        }
        else
        {
            lilv_instance_connect_port (instance, i, &portBuffers[i]);
        }
        // A port that is neither an input nor audio is an output control, and the last one found
        // becomes latencyIndex.
        if (! lilv_port_is_a (plugin, port, inputClass) && ! lilv_port_is_a (plugin, port, audioClass))
            latencyIndex = i;
    }
    lilv_node_free (audioClass);
    lilv_node_free (inputClass);
    // Activation comes after every port is connected.
    lilv_instance_activate (instance);
}

TestHost::~TestHost()
{
    // The UI and audio thread go first, since both use the instance; the world is freed last
    // because lilv's plug-in objects belong to it.
    closeWindow();
    stopAudio();
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
    lilv_world_free (world);
}

uint32_t TestHost::portIndex (const char* symbol) const
{
    auto* node = lilv_new_string (world, symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
    lilv_node_free (node);
    // UINT32_MAX marks an unknown symbol, and callers compare against the port count.
    return port != nullptr ? lilv_port_get_index (plugin, port) : UINT32_MAX;
}

void TestHost::runOne()
{
    // Copying every host value in before each run means a host value overwrites any change made to
    // its buffer since the last block.
    for (uint32_t i = 0; i < numPorts; ++i)
        portBuffers[i] = hostValues[i].load();
    // A quiet signal, so the processor has something to play.
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t s = 0; s < audio[channel].size(); ++s)
            audio[channel][s] = 0.1f * std::sin (static_cast<float> (s) * 0.05f);
    lilv_instance_run (instance, blockLength);
    for (uint32_t i = 0; i < numPorts; ++i)
        outputs[i] = portBuffers[i];
}

void TestHost::connectControlPorts (bool connected)
{
    auto* control = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* input = lilv_new_uri (world, LV2_CORE__InputPort);
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        if (lilv_port_is_a (plugin, port, control) && lilv_port_is_a (plugin, port, input))
            lilv_instance_connect_port (instance, i, connected ? &portBuffers[i] : nullptr);
    }
    lilv_node_free (control);
    lilv_node_free (input);
}

void TestHost::runBlocks (int count)
{
    for (int i = 0; i < count; ++i)
        runOne();
}

void TestHost::startAudio()
{
    // exchange makes a second start a no-op while a thread is already running.
    if (audioRunning.exchange (true))
        return;
    audioThread = std::thread (
        [this]
        {
            // The period is one block's duration; 480 samples at 48000 Hz would give 10000
            // microseconds.
            const auto period = std::chrono::microseconds (static_cast<int> (1.0e6 * blockLength / sampleRate));
            auto next = std::chrono::steady_clock::now();
            while (audioRunning.load())
            {
                runOne();
                // Each wake time is the previous target plus one period, so a late block does not
                // push later blocks back.
                next += period;
                std::this_thread::sleep_until (next);
            }
        });
}

void TestHost::stopAudio()
{
    // Only a running thread is joined, so stopping twice, or without a start, does nothing.
    if (! audioRunning.exchange (false))
        return;
    audioThread.join();
}

std::string TestHost::savedStateText()
{
    // Without the state interface, an empty string is returned, which decodes as an invalid state.
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return {};

    struct Saved
    {
        LV2_URID key;
        std::string text;
    } saved { map (nullptr, stateKey), {} };

    state->save (
        lilv_instance_get_handle (instance),
        [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
        {
            auto& into = *static_cast<Saved*> (handle);
            // Only the StateString key is kept; strnlen stops at the first NUL within the stated
            // size.
            if (key == into.key && size > 0)
                into.text.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
            return LV2_STATE_SUCCESS;
        },
        &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    return saved.text;
}

void TestHost::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& host = *static_cast<TestHost*> (self);
    const auto index = host.portIndex (symbol);
    // Ports the plug-in does not have are ignored.
    if (index >= host.numPorts)
        return;
    // As hosts do: floats, and the numbers a preset may hold in other forms.
    if (size == sizeof (float) && type == map (nullptr, LV2_ATOM__Float))
        host.hostValues[index] = *static_cast<const float*> (value);
    else if (size == sizeof (double) && type == map (nullptr, LV2_ATOM__Double))
        host.hostValues[index] = static_cast<float> (*static_cast<const double*> (value));
    else if (size == sizeof (int32_t) && type == map (nullptr, LV2_ATOM__Int))
        host.hostValues[index] = static_cast<float> (*static_cast<const int32_t*> (value));
}

bool TestHost::restoreStateFile (const std::string& folder)
{
    // A null result means the file could not be read as state.
    auto* state = lilv_state_new_from_file (world, &mapFeature, nullptr, (folder + "/state.ttl").c_str());
    if (state == nullptr)
        return false;
    // The restore sets the plug-in's own state and, through setPortValue, hostValues; the ports
    // hear the new values only at the next runOne.
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
    return true;
}

std::vector<std::string> TestHost::presetLabels()
{
    std::vector<std::string> labels;
    auto* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
    auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    auto* presets = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // Each preset's data is loaded before its label is read.
        lilv_world_load_resource (world, preset);
        auto* text = lilv_world_get (world, preset, label, nullptr);
        // A preset without a label gives an empty string.
        labels.emplace_back (text != nullptr ? lilv_node_as_string (text) : "");
        lilv_node_free (text);
    }
    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return labels;
}

bool TestHost::loadPreset (const std::string& wanted)
{
    auto* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
    auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    auto* presets = lilv_plugin_get_related (plugin, presetClass);
    auto loaded = false;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world, preset);
        auto* text = lilv_world_get (world, preset, label, nullptr);
        // Only the first matching preset is restored; the loop still runs to the end so that every
        // label node gets freed.
        if (! loaded && text != nullptr && wanted == lilv_node_as_string (text))
        {
            if (auto* state = lilv_state_new_from_world (world, &mapFeature, preset))
            {
                lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
                lilv_state_free (state);
                loaded = true;
            }
        }
        lilv_node_free (text);
    }
    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return loaded;
}

void TestHost::uiWrite (SuilController self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    auto& host = *static_cast<TestHost*> (self);
    // Only plain float writes, protocol 0, are taken; any other write is dropped without a record.
    if (port >= host.numPorts || protocol != 0 || size != sizeof (float))
        return;
    const auto value = *static_cast<const float*> (buffer);
    {
        const std::lock_guard<std::mutex> hold (host.recordLock);
        // Each write is recorded along with whether the port was grabbed at that moment.
        host.writes.push_back ({ port, value, host.grabbed[port] });
    }
    // With applyWrites off, writes are only recorded and the engine never hears them.
    if (host.applyWrites.load())
        host.hostValues[port] = value;
}

uint32_t TestHost::uiPortIndex (SuilController self, const char* symbol) { return static_cast<TestHost*> (self)->portIndex (symbol); }

void TestHost::uiTouch (SuilController self, uint32_t port, bool grabbed)
{
    auto& host = *static_cast<TestHost*> (self);
    if (port >= host.numPorts)
        return;
    const std::lock_guard<std::mutex> hold (host.recordLock);
    // This grab flag is what uiWrite stores with later writes to the port.
    host.grabbed[port] = grabbed;
    host.touches.push_back ({ port, grabbed });
}

int TestHost::uiResize (LV2UI_Feature_Handle self, int width, int height)
{
    auto& host = *static_cast<TestHost*> (self);
    host.lastRequestedSize = std::make_pair (width, height);
    // As hosts do: the parent window takes the size the plug-in asks for.
    XResizeWindow (host.display, host.parent, static_cast<unsigned> (width), static_cast<unsigned> (height));
    XFlush (host.display);
    return 0;
}

bool TestHost::openWindow()
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr || instance == nullptr)
        return false;

    // A 600 by 800 parent window on the root window, mapped and synced before the UI is created
    // inside it.
    parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 600, 800, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    const auto* uis = lilv_plugin_get_uis (plugin);
    const LilvUI* chosen = nullptr;
    // The loop overwrites chosen each pass, so the last UI listed is the one used.
    LILV_FOREACH (uis, i, uis)
    chosen = lilv_uis_get (uis, i);
    if (chosen == nullptr)
        return false;

    suilHost = suil_host_new (uiWrite, uiPortIndex, nullptr, nullptr);
    suil_host_set_touch_func (suilHost, uiTouch);

    hostResize = { this, uiResize };
    LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
    LV2_Feature resizeFeature { LV2_UI__resize, &hostResize };
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    // features[0] and features[1] are the URID map and unmap features built in the constructor.
    const LV2_Feature* uiFeatures[] { &parentFeature, &instanceFeature, &resizeFeature, &idleFeature, features[0], features[1], nullptr };

    ui = suil_instance_new (suilHost, this, LV2_UI__X11UI, pluginUri, lilv_node_as_uri (lilv_ui_get_uri (chosen)), LV2_UI__X11UI,
                            pathOfUri (lilv_ui_get_bundle_uri (chosen)).c_str(), pathOfUri (lilv_ui_get_binary_uri (chosen)).c_str(), uiFeatures);
    if (ui == nullptr)
        return false;
    widget = reinterpret_cast<::Window> (suil_instance_get_widget (ui));
    // The pump gives the UI time to create and show its widget; a zero widget counts as a failure.
    pumpWindow (300);
    return widget != 0;
}

void TestHost::pumpWindow (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    const auto* idle = ui != nullptr ? static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (ui, LV2_UI__idleInterface)) : nullptr;
    // The body always runs at least once, even for a zero duration.
    do
    {
        if (display != nullptr)
            XSync (display, False);
        if (idle != nullptr)
            idle->idle (suil_instance_get_handle (ui));
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    } while (std::chrono::steady_clock::now() < end);
}

bool TestHost::setScaleFactor (float scale)
{
    const auto* options =
        ui != nullptr ? static_cast<const LV2_Options_Interface*> (suil_instance_extension_data (ui, LV2_OPTIONS__interface)) : nullptr;
    if (options == nullptr)
        return false;
    // The list ends with an all-zero entry.
    const LV2_Options_Option set[] { { LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_UI__scaleFactor), sizeof (float), map (nullptr, LV2_ATOM__Float),
                                       &scale },
                                     { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    return options->set (suil_instance_get_handle (ui), set) == LV2_OPTIONS_SUCCESS;
}

bool TestHost::resizeWindow (int width, int height)
{
    const auto* resize = ui != nullptr ? static_cast<const LV2UI_Resize*> (suil_instance_extension_data (ui, LV2_UI__resize)) : nullptr;
    if (resize == nullptr)
        return false;
    // The parent is resized first, then the UI is told; success is the UI's return value of 0.
    XResizeWindow (display, parent, static_cast<unsigned> (width), static_cast<unsigned> (height));
    XSync (display, False);
    return resize->ui_resize (suil_instance_get_handle (ui), width, height) == 0;
}

void TestHost::closeWindow()
{
    // Each resource is nulled after it is freed, so a second call, or the destructor after an
    // explicit close, frees nothing twice.
    if (ui != nullptr)
    {
        suil_instance_free (ui);
        ui = nullptr;
    }
    if (suilHost != nullptr)
    {
        suil_host_free (suilHost);
        suilHost = nullptr;
    }
    if (display != nullptr)
    {
        if (parent != 0)
            XDestroyWindow (display, parent);
        XCloseDisplay (display);
        display = nullptr;
        // Destroying the parent also ends the UI's window, so both ids are reset together.
        parent = widget = 0;
    }
}

std::vector<PortWrite> TestHost::writesTo (uint32_t port) const
{
    // Records are copied under the same lock the UI callbacks take, so they can be read while the
    // UI is still writing.
    const std::lock_guard<std::mutex> hold (recordLock);
    std::vector<PortWrite> found;
    for (const auto& write : writes)
        if (write.port == port)
            found.push_back (write);
    return found;
}

std::vector<Touch> TestHost::touchesOf (uint32_t port) const
{
    const std::lock_guard<std::mutex> hold (recordLock);
    std::vector<Touch> found;
    for (const auto& touch : touches)
        if (touch.port == port)
            found.push_back (touch);
    return found;
}

// The grabbed flags are kept, so a port still held keeps marking its next writes as grabbed.
void TestHost::clearRecords()
{
    const std::lock_guard<std::mutex> hold (recordLock);
    writes.clear();
    touches.clear();
}
} // namespace Vexoran::Lv2Testing
