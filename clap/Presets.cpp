// The factory presets in the host's own browser: a preset-discovery provider
// that lists them inside the plug-in (no files), and the preset-load
// extension that applies one by its key, as the window's menu applies it.

#include "clap/Plugin.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <clap/factory/preset-discovery.h>

#include <cstring>

namespace hearthvane::clap_layer
{
namespace
{
const clap_preset_discovery_provider_descriptor_t providerDescriptor {
    CLAP_VERSION_INIT,
    "example.glasswing.hearthvane.factory-presets",
    "Hearthvane factory presets",
    "Glasswing Studios",
};

// The C struct handed to the host and the C++ object behind it share one allocation. provider_data
// points back at the whole Provider, so callbacks that receive only the C struct recover the
// object through of().
struct Provider
{
    clap_preset_discovery_provider_t provider {};
    const clap_preset_discovery_indexer_t* indexer = nullptr;

    static Provider& of (const clap_preset_discovery_provider_t* p) { return *static_cast<Provider*> (p->provider_data); }

    // The one location: the presets inside the plug-in.
    bool init() const
    {
        if (indexer == nullptr || indexer->declare_location == nullptr)
            return false;
        // The null path goes with the plug-in kind of location. metadata and loadPreset both
        // insist on the same pair, so a change here must be made in all three.
        const clap_preset_discovery_location_t location { CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Hearthvane factory presets",
                                                          CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr };
        return indexer->declare_location (indexer, &location);
    }

    static bool metadata (uint32_t kind, const char* location, const clap_preset_discovery_metadata_receiver_t* receiver)
    {
        // begin_preset is the one receiver callback the listing can't do without; the others are
        // tested one by one below and skipped when null.
        if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location != nullptr || receiver == nullptr
            || receiver->begin_preset == nullptr)
            return false;
        const clap_universal_plugin_id_t plugin { "clap", descriptor.id };
        for (const auto& preset : factoryPresets)
        {
            // The host gives this key back to loadPreset, where factoryPresetWithKey turns it into
            // an index, so both functions must agree on its form.
            const auto key = factoryPresetKey (preset);
            // begin_preset opens an entry and the calls after it describe that entry, so it has to
            // come first. A false from it stops the listing early, yet metadata still returns
            // true: the receiver ending the list is not a failure.
            if (! receiver->begin_preset (receiver, preset.name, key.c_str()))
                break;
            if (receiver->add_plugin_id != nullptr)
                receiver->add_plugin_id (receiver, &plugin);
            if (receiver->set_flags != nullptr)
                receiver->set_flags (receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
            if (receiver->add_creator != nullptr)
                receiver->add_creator (receiver, "Glasswing Studios");
            if (receiver->add_feature != nullptr)
                receiver->add_feature (receiver, CLAP_PLUGIN_FEATURE_REVERB);
        }
        return true;
    }
};
} // namespace

const clap_preset_discovery_factory_t presetDiscoveryFactory {
    [] (const clap_preset_discovery_factory_t*) { return 1u; },
    [] (const clap_preset_discovery_factory_t*, uint32_t index) { return index == 0 ? &providerDescriptor : nullptr; },
    [] (const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer,
        const char* id) -> const clap_preset_discovery_provider_t* {
        if (indexer == nullptr || id == nullptr || std::strcmp (id, providerDescriptor.id) != 0)
            return nullptr;
        // The host owns the provider from here and ends it through destroy. Creating it only
        // stores the indexer; the location is declared later, when the host calls init.
        auto* p = new Provider();
        p->indexer = indexer;
        p->provider.desc = &providerDescriptor;
        p->provider.provider_data = p;
        p->provider.init = [] (const clap_preset_discovery_provider_t* self) { return Provider::of (self).init(); };
        // Frees the whole Provider, and with it the struct that self points to, so nothing may use
        // self afterwards.
        p->provider.destroy = [] (const clap_preset_discovery_provider_t* self) { delete &Provider::of (self); };
        p->provider.get_metadata = [] (const clap_preset_discovery_provider_t*, uint32_t kind, const char* location,
                                       const clap_preset_discovery_metadata_receiver_t* receiver) {
            // metadata is static because the list depends on no provider's state, only on the
            // factory table.
            return Provider::metadata (kind, location, receiver);
        };
        p->provider.get_extension = [] (const clap_preset_discovery_provider_t*, const char*) -> const void* { return nullptr; };
        return &p->provider;
    },
};

const clap_plugin_preset_load_t Plugin::presetLoad { [] (const clap_plugin_t* p, uint32_t kind, const char* location, const char* key) {
    return of (p).loadPreset (kind, location, key);
} };

// Main thread. A factory preset, applied as the window's menu applies it
// (the locks keep Mix and Output, as they would for the user's own choice),
// named in the window, and told to the host as one rescan of the values.
bool Plugin::loadPreset (uint32_t kind, const char* location, const char* key)
{
    // These refusals return before the error report below, so on_error is not called for them.
    if (stage.load() == Stage::created || ! onMainThread ("preset-load.from_location"))
        return false;
    // A wrong kind, a non-null location or a null key becomes -1 and takes the same path as an
    // unknown key. The null test precedes the lookup, which therefore never receives a null key.
    const int index =
        kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && location == nullptr && key != nullptr ? factoryPresetWithKey (key) : -1;
    if (index < 0)
    {
        // The 0 is the system error code: no file or system call is involved, so the message alone
        // tells what failed.
        if (hostPresetLoad != nullptr && hostPresetLoad->on_error != nullptr)
            hostPresetLoad->on_error (host, kind, location, key, 0, "Hearthvane has no such preset.");
        return false;
    }
    // The flag covers just the apply, as in loadState, so that the parameter changes made
    // meanwhile count as the host's and not as the window's.
    loadingState = true;
    applyFactoryPreset (*processor, index, true);
    loadingState = false;
    processor->hostChoseFactoryPreset (index);
    // Only values are rescanned, since a preset leaves the parameter list and its ranges alone.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    // Reported last, once the values are in place, with the host's own kind, location and key so
    // that it can match the answer to its request.
    if (hostPresetLoad != nullptr && hostPresetLoad->loaded != nullptr)
        hostPresetLoad->loaded (host, kind, location, key);
    return true;
}

} // namespace hearthvane::clap_layer
