// The LV2 entry points: the plug-in's descriptor and its window's.
#include "LV2PluginInstance.h"
#include "LV2Window.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <cstring>

namespace Vexoran::Lv2
{
namespace
{
// Walks the null-terminated feature array and returns the data of the first feature with this URI.
// It returns null when the array itself is null or the URI is absent.
const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

// The option list ends at an entry whose key is 0; entries with a null value are skipped.
const LV2_Options_Option* findOption (const LV2_Options_Option* options, LV2_URID key)
{
    for (auto* option = options; option != nullptr && option->key != 0; ++option)
        if (option->key == key && option->value != nullptr)
            return option;
    return nullptr;
}

// Only a 4-byte atom Int or a 4-byte atom Float is read; any other type or size gives nullopt.
std::optional<double> numericOption (const LV2_Options_Option* options, const LV2_URID_Map& map, const char* key)
{
    const auto* option = findOption (options, map.map (map.handle, key));
    if (option == nullptr)
        return std::nullopt;
    if (option->type == map.map (map.handle, LV2_ATOM__Int) && option->size == sizeof (int32_t))
        return *static_cast<const int32_t*> (option->value);
    if (option->type == map.map (map.handle, LV2_ATOM__Float) && option->size == sizeof (float))
        return *static_cast<const float*> (option->value);
    return std::nullopt;
}

// The maximum block length is preferred, with the nominal length as the fallback. A value of zero
// or less is skipped, and 0 means neither was given, so PluginInstance falls back to 4096.
int maximumBlockLength (const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    for (const auto* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
        if (const auto length = numericOption (options, map, key); length.has_value() && *length > 0)
            return static_cast<int> (*length);
    return 0;
}

PluginInstance* asPlugin (LV2_Handle handle) { return static_cast<PluginInstance*> (handle); }
Window* asWindow (LV2UI_Handle handle) { return static_cast<Window*> (handle); }

// urid:map is declared as a required feature. Without it a null handle tells the host that
// instantiation failed.
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    if (map == nullptr)
        return nullptr;
    return new PluginInstance (sampleRate, maximumBlockLength (features, *map), *map);
}

LV2_State_Status saveState (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
{
    return asPlugin (instance)->save (store, handle);
}

LV2_State_Status restoreState (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                               const LV2_Feature* const*)
{
    return asPlugin (instance)->restore (retrieve, handle);
}

// The state interface is the only extension offered.
const void* pluginExtensionData (const char* uri)
{
    static const LV2_State_Interface state { saveState, restoreState };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

// Deactivate does nothing, and cleanup deletes the instance that instantiate created.
const LV2_Descriptor pluginDescriptor {
    pluginUri,
    instantiate,
    [] (LV2_Handle instance, uint32_t port, void* data) { asPlugin (instance)->connect (port, data); },
    [] (LV2_Handle instance) { asPlugin (instance)->activate(); },
    [] (LV2_Handle instance, uint32_t numSamples) { asPlugin (instance)->run (numSamples); },
    [] (LV2_Handle) {},
    [] (LV2_Handle instance) { delete asPlugin (instance); },
    pluginExtensionData,
};

// The map is needed to recognise the option's type. Only a positive scale is returned.
std::optional<float> scaleFactorOption (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    if (map == nullptr)
        return std::nullopt;
    if (const auto scale = numericOption (options, *map, LV2_UI__scaleFactor); scale.has_value() && *scale > 0.0)
        return static_cast<float> (*scale);
    return std::nullopt;
}

// Instance access and the parent window are both required. Resize, touch, scale and map are
// optional and may stay null.
LV2UI_Handle instantiateWindow (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
                                LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* plugin = static_cast<PluginInstance*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
    if (plugin == nullptr || parent == nullptr)
        return nullptr;

    Window::HostFeatures host;
    host.write = write;
    host.controller = controller;
    host.parent = parent;
    host.resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
    host.scaleFactor = scaleFactorOption (features);
    host.map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));

    // If no widget was made, the unique_ptr destroys the window. Ownership passes to the host only
    // on success, through release.
    auto window = std::make_unique<Window> (*plugin, host);
    if (window->widget() == nullptr)
        return nullptr;
    *widget = window->widget();
    return window.release();
}

// Reports success without filling in any option.
uint32_t getWindowOptions (LV2UI_Handle, LV2_Options_Option*) { return LV2_OPTIONS_SUCCESS; }

// Uses the map the window kept from instantiation; without one the options cannot be read. A scale
// of zero or less is ignored.
uint32_t setWindowOptions (LV2UI_Handle handle, const LV2_Options_Option* options)
{
    auto* window = asWindow (handle);
    const auto* map = window->uridMap();
    if (map == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;
    if (const auto scale = numericOption (options, *map, LV2_UI__scaleFactor); scale.has_value() && *scale > 0.0)
        window->setScaleFactor (static_cast<float> (*scale));
    return LV2_OPTIONS_SUCCESS;
}

const void* windowExtensionData (const char* uri)
{
    // Returning 0 tells the host the UI is still open.
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle)
                                             {
                                                 asWindow (handle)->idle();
                                                 return 0;
                                             } };
    // The feature handle is null because the host passes the UI handle when it calls ui_resize.
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height) {
                                          return asWindow (handle)->hostResized (width, height);
                                      } };
    static const LV2_Options_Interface options { getWindowOptions, setWindowOptions };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;
    return nullptr;
}

const LV2UI_Descriptor windowDescriptor {
    uiUri,
    instantiateWindow,
    [] (LV2UI_Handle handle)
    {
        // The event loop stays with the host's thread until the window is gone.
        const auto loop = runMessagesOnHostThread();
        delete asWindow (handle);
    },
    [] (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {},
    windowExtensionData,
};
} // namespace
} // namespace Vexoran::Lv2

// There is one plugin and one UI, each at index 0; any other index ends the host's enumeration.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index) { return index == 0 ? &Vexoran::Lv2::pluginDescriptor : nullptr; }

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index) { return index == 0 ? &Vexoran::Lv2::windowDescriptor : nullptr; }
