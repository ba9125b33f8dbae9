// The LV2 plug-in in a host of lilv's making, not the framework's: what a
// host that shows parameters as properties (Ardour, jalv) learns from the
// plug-in's patch:Set messages, on a fresh instance, after a restored state,
// and when it asks with patch:Get.
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string bundleDir = [] {
    const char* env = std::getenv ("HEARTHVANE_LV2_BUNDLE");
    return std::string (env != nullptr ? env : HEARTHVANE_LV2_BUNDLE) + "/";
}();
const std::string pluginUri = "https://glasswing.example/plugins/hearthvane";

struct UridMap
{
    std::vector<std::string> uris;
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                          auto& self = *static_cast<UridMap*> (h);
                          for (size_t i = 0; i < self.uris.size(); ++i)
                              if (self.uris[i] == uri)
                                  return (LV2_URID) i + 1;
                          self.uris.emplace_back (uri);
                          return (LV2_URID) self.uris.size();
                      } };
    LV2_URID_Unmap unmap { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) -> const char* {
                              auto& self = *static_cast<UridMap*> (h);
                              return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
                          } };
    LV2_URID operator() (const char* uri) { return map.map (this, uri); }
};

// The world, loaded with the system's specifications and the bundle alone.
struct World
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;

    World()
    {
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, bundleDir.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        // The plug-in's own description (dsp.ttl) is loaded when first asked for.
        if (plugin != nullptr)
            lilv_world_load_resource (world, uri);
        lilv_node_free (uri);
    }
    ~World() { lilv_world_free (world); }

    // Each property the plug-in lets the host read, with its default.
    std::map<std::string, float> readableDefaults() const
    {
        std::map<std::string, float> result;
        LilvNode* readable = lilv_new_uri (world, LV2_PATCH__readable);
        LilvNode* def = lilv_new_uri (world, LV2_CORE__default);
        LilvNodes* properties = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), readable, nullptr);
        LILV_FOREACH (nodes, i, properties)
        {
            const LilvNode* property = lilv_nodes_get (properties, i);
            LilvNode* value = lilv_world_get (world, property, def, nullptr);
            result[lilv_node_as_uri (property)] = value != nullptr ? lilv_node_as_float (value) : NAN;
            lilv_node_free (value);
        }
        lilv_nodes_free (properties);
        lilv_node_free (def);
        lilv_node_free (readable);
        return result;
    }
};

// One instance, its ports connected, run a block at a time; what it says in
// patch:Set messages is kept by property.
struct Host
{
    static constexpr uint32_t block = 256, atomCapacity = 65536;
    World& w;
    UridMap& urids;
    int32_t maxBlock = (int32_t) block, sequenceSize = (int32_t) atomCapacity;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &urids.map }, unmapFeature { LV2_URID__unmap, &urids.unmap }, optionsFeature {},
        boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<uint8_t> input, output;
    uint32_t inputPort = 0, outputPort = 0;
    std::map<std::string, float> reported;

    Host (World& world, UridMap& map) : w (world), urids (map)
    {
        options = { { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), urids (LV2_ATOM__Int), &sequenceSize },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
        instance = lilv_plugin_instantiate (w.plugin, 48000.0, features);
        if (instance == nullptr)
            return;
        const uint32_t ports = lilv_plugin_get_num_ports (w.plugin);
        audio.assign (ports, std::vector<float> (block, 0.0f));
        controls.assign (ports, 0.0f);
        input.assign (atomCapacity, 0);
        output.assign (atomCapacity, 0);
        LilvNode* audioClass = lilv_new_uri (w.world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri (w.world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (w.world, LV2_CORE__InputPort);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (w.plugin, i);
            if (lilv_port_is_a (w.plugin, port, audioClass))
                lilv_instance_connect_port (instance, i, audio[i].data());
            else if (lilv_port_is_a (w.plugin, port, atomClass))
            {
                const bool in = lilv_port_is_a (w.plugin, port, inputClass);
                (in ? inputPort : outputPort) = i;
                lilv_instance_connect_port (instance, i, in ? input.data() : output.data());
            }
            else
            {
                // Control ports: every default (enabled on, not freewheeling).
                LilvNode* def = nullptr;
                lilv_port_get_range (w.plugin, port, &def, nullptr, nullptr);
                controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
                lilv_node_free (def);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (inputClass);
        lilv_node_free (atomClass);
        lilv_node_free (audioClass);
        lilv_instance_activate (instance);
        clearInput();
    }

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    void clearInput()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.map);
        lv2_atom_forge_set_buffer (&forge, input.data(), input.size());
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
        lv2_atom_forge_pop (&forge, &frame);
    }

    // A patch message from the host: patch:Get, or patch:Set of one value.
    void send (const char* property = nullptr, float value = 0.0f)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.map);
        lv2_atom_forge_set_buffer (&forge, input.data(), input.size());
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids (property != nullptr ? LV2_PATCH__Set : LV2_PATCH__Get));
        if (property != nullptr)
        {
            lv2_atom_forge_key (&forge, urids (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids (property));
            lv2_atom_forge_key (&forge, urids (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
        }
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    void run()
    {
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = urids (LV2_ATOM__Chunk);
        out->atom.size = atomCapacity - sizeof (LV2_Atom);
        lilv_instance_run (instance, block);
        clearInput();
        const auto set = urids (LV2_PATCH__Set), propertyKey = urids (LV2_PATCH__property), valueKey = urids (LV2_PATCH__value);
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (event->body.type != urids (LV2_ATOM__Object) || object->body.otype != set)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, propertyKey, &property, valueKey, &value, 0);
            if (property != nullptr && property->type == urids (LV2_ATOM__URID) && value != nullptr
                && value->type == urids (LV2_ATOM__Float))
                reported[urids.unmap.unmap (&urids, reinterpret_cast<const LV2_Atom_URID*> (property)->body)] =
                    reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }
};

bool near (float a, float b) { return std::abs (a - b) <= 1.0e-3f * std::max (1.0f, std::abs (b)); }
} // namespace

TEST (Lv2Host, TheHostLearnsEveryValueOnInsertAfterARestoreAndWhenItAsks)
{
    World world;
    ASSERT_NE (world.plugin, nullptr) << bundleDir;
    const auto defaults = world.readableDefaults();
    ASSERT_GT (defaults.size(), 20u);
    UridMap urids;
    const std::string size = pluginUri + ":size", room = pluginUri + ":room";

    // A fresh insert: every readable property, at its default, in the first block.
    Host fresh (world, urids);
    ASSERT_NE (fresh.instance, nullptr);
    fresh.run();
    for (const auto& [property, value] : defaults)
    {
        ASSERT_EQ (fresh.reported.count (property), 1u) << property << " was never reported";
        EXPECT_TRUE (near (fresh.reported[property], value)) << property << ": " << fresh.reported[property] << ", default " << value;
    }
    // Nothing changed since: nothing is said again.
    fresh.reported.clear();
    fresh.run();
    for (const auto& [property, value] : fresh.reported)
        ADD_FAILURE() << property << " reported again: " << value;

    // The host sets two values and saves; another instance restores that state
    // and reports it, with every other value.
    fresh.send (size.c_str(), 150.0f);
    fresh.run();
    fresh.send (room.c_str(), 3.0f);
    fresh.run();
    LilvState* saved = lilv_state_new_from_instance (world.plugin, fresh.instance, &urids.map, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    ASSERT_NE (saved, nullptr);
    Host reopened (world, urids);
    ASSERT_NE (reopened.instance, nullptr);
    reopened.run();
    reopened.reported.clear();
    lilv_state_restore (saved, reopened.instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (saved);
    reopened.run();
    EXPECT_EQ (reopened.reported.size(), defaults.size());
    EXPECT_TRUE (near (reopened.reported[size], 150.0f)) << reopened.reported[size];
    EXPECT_TRUE (near (reopened.reported[room], 3.0f)) << reopened.reported[room];

    // A host that asks hears every value again.
    reopened.reported.clear();
    reopened.send();
    reopened.run();
    EXPECT_EQ (reopened.reported.size(), defaults.size());
    EXPECT_TRUE (near (reopened.reported[size], 150.0f));
}

TEST (Lv2Host, OnlyAutomationIsForTheHostToWrite)
{
    // Hosts list the writable properties for control and automation; the
    // parameters that are no automation in the table (the locks, the
    // window's own) are for the host to read only, as the VST3 says.
    World world;
    ASSERT_NE (world.plugin, nullptr);
    LilvNode* writable = lilv_new_uri (world.world, LV2_PATCH__writable);
    LilvNodes* properties = lilv_world_find_nodes (world.world, lilv_plugin_get_uri (world.plugin), writable, nullptr);
    std::vector<std::string> listed;
    LILV_FOREACH (nodes, i, properties)
    listed.emplace_back (lilv_node_as_uri (lilv_nodes_get (properties, i)));
    lilv_nodes_free (properties);
    lilv_node_free (writable);
    const auto readable = world.readableDefaults();
    for (const auto& def : hearthvane::parameterDefs)
    {
        const auto uri = pluginUri + ":" + def.id;
        EXPECT_EQ (std::count (listed.begin(), listed.end(), uri), def.has (hearthvane::role::automatable) ? 1 : 0) << def.id;
        EXPECT_EQ (readable.count (uri), 1u) << def.id;
    }
}
