// The module's entry and its factory of one plug-in.

#include "clap/Plugin.h"

#include <cstring>

namespace hearthvane::clap_layer
{
namespace
{
// Count and lookup must agree: the count is 1, so index 0 yields the descriptor and index 1 or
// above yields null.
const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) { return 1u; },
    [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        // The null checks come before strcmp and the version read, which dereference them.
        // request_callback is demanded up front because the event loop's watcher thread calls it
        // unchecked.
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version)
            || host->get_extension == nullptr || host->request_callback == nullptr)
            return nullptr;
        // Nothing here keeps the pointer, so the new object is reachable only through the
        // clap_plugin_t handed to the host.
        return (new Plugin (host))->clapPlugin();
    },
};
} // namespace
} // namespace hearthvane::clap_layer

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void* {
        if (id == nullptr)
            return nullptr;
        if (std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0)
            return &hearthvane::clap_layer::factory;
        // Either id gets the same factory.
        if (std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 || std::strcmp (id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
            return &hearthvane::clap_layer::presetDiscoveryFactory;
        return nullptr;
    },
};
