/*
 * Loads the bundle through lilv, instantiates the plug-in, gives its ports memory owned here, and
 * lets a test run blocks, save and restore state, and read back parameter values. A test makes a
 * World and checks its plugin, then builds a Host on it and a UridMap; the Host keeps references
 * to both, so they must outlive it. Control values go in through the floats the ports are
 * connected to. They come out through a saved state, whose text is cut and decoded, so a test sees
 * the plug-in's own values and not the floats it wrote.
 */
#pragma once

// A host of lilv's making for the LV2 plug-in: the world with the bundle
// alone, one instance with every port connected, and what the plug-in's
// saved state holds.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lv2_test
{
using hearthvane::defOf;
using hearthvane::Param;
using hearthvane::parameterDefs;

// The environment wins over the path compiled in. The closing slash marks a directory: LV2 bundle
// paths end in one, and callers append file names directly.
inline const std::string bundleDir = [] {
    const char* env = std::getenv ("HEARTHVANE_LV2_BUNDLE");
    return std::string (env != nullptr ? env : HEARTHVANE_LV2_BUNDLE) + "/";
}();
inline const std::string pluginUri = "https://glasswing.example/plugins/hearthvane";

// A URID here is a position in uris plus one, as LV2 keeps 0 for no URID: the first URI gets 1,
// the third 3. Entries are only added, so a number stays good for the struct's life. Both
// callbacks carry this struct's address, so a copy's map and unmap would still point at the
// original.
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
    // Stays null when the bundle does not describe pluginUri. It belongs to the world and goes
    // with it.
    const LilvPlugin* plugin = nullptr;

    World()
    {
        // lilv_world_load_all would do these steps too, but would also find every installed
        // plug-in, so they are called one by one.
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, bundleDir.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        if (plugin != nullptr)
            lilv_world_load_resource (world, uri);
        lilv_node_free (uri);
    }
    ~World() { lilv_world_free (world); }

    bool portHas (const LilvPort* port, const char* property) const
    {
        LilvNode* p = lilv_new_uri (world, property);
        const bool has = lilv_port_has_property (plugin, port, p);
        lilv_node_free (p);
        return has;
    }
};

// The parameter values inside a state the plug-in saved: its base64 text,
// decoded and read by parameter id.
inline std::map<std::string, double> valuesInStateText (const juce::String& base64)
{
    std::map<std::string, double> values;
    juce::MemoryBlock block;
    // JUCE's own form, a byte count, a dot and then the data, not standard base64. Text it cannot
    // read gives an empty map, as does a block that holds no XML.
    if (! block.fromBase64Encoding (base64))
        return values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id").toStdString()] = child->getDoubleAttribute ("value");
    return values;
}

// One instance with every port connected, run a block at a time.
struct Host
{
    static constexpr uint32_t block = 256;
    World& w;
    UridMap& urids;
    // The instance is handed the address of this through the options below, so it is a member and
    // not a local of the constructor.
    int32_t maxBlock = (int32_t) block;
    std::vector<LV2_Options_Option> options;
    // These take addresses inside urids, which works because members are initialised in
    // declaration order and urids stands above.
    LV2_Feature mapFeature { LV2_URID__map, &urids.map }, unmapFeature { LV2_URID__unmap, &urids.unmap }, optionsFeature {},
        boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::map<std::string, uint32_t> portOf;

    // Leaves instance null and the buffers empty when the plug-in refuses to start, so a test
    // checks instance before it calls anything else.
    Host (World& world, UridMap& map) : w (world), urids (map)
    {
        // The zeroed second entry ends the list; LV2 options carry no count.
        options = { { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
        instance = lilv_plugin_instantiate (w.plugin, 48000.0, features);
        if (instance == nullptr)
            return;
        const uint32_t ports = lilv_plugin_get_num_ports (w.plugin);
        // Sized once, before ports are connected: the instance keeps raw pointers into both, and a
        // later resize could leave them dangling. Both have a slot for every port, so one index
        // serves either.
        audio.assign (ports, std::vector<float> (block, 0.0f));
        controls.assign (ports, 0.0f);
        LilvNode* audioClass = lilv_new_uri (w.world, LV2_CORE__AudioPort);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (w.plugin, i);
            portOf[lilv_node_as_string (lilv_port_get_symbol (w.plugin, port))] = i;
            if (lilv_port_is_a (w.plugin, port, audioClass))
                lilv_instance_connect_port (instance, i, audio[i].data());
            else
            {
                LilvNode* def = nullptr;
                lilv_port_get_range (w.plugin, port, &def, nullptr, nullptr);
                // A port that gives no default starts at 0.
                controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
                lilv_node_free (def);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (audioClass);
        lilv_instance_activate (instance);
    }

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // Throws std::out_of_range for an unknown symbol. The plug-in can read what is written here at
    // the next run.
    float& control (const char* symbol) { return controls[portOf.at (symbol)]; }

    void run (float input = 0.0f)
    {
        for (const char* in : { "audio_in_1", "audio_in_2" })
            std::fill (audio[portOf[in]].begin(), audio[portOf[in]].end(), input);
        lilv_instance_run (instance, block);
    }

    // The state as the host saves it, with the port values beside it.
    LilvState* save (bool withPorts = true)
    {
        // Without a getter lilv stores no port values. The unary plus turns the lambda into a
        // plain function pointer, so that both arms of the conditional have one type. The caller
        // frees the result with lilv_state_free.
        return lilv_state_new_from_instance (
            w.plugin, instance, &urids.map, nullptr, nullptr, nullptr, nullptr,
            ! withPorts ? LilvGetPortValueFunc {} : +[] (const char* symbol, void* data, uint32_t* size, uint32_t* type) -> const void* {
                auto& self = *static_cast<Host*> (data);
                const auto found = self.portOf.find (symbol);
                // Null leaves the port out of the state.
                if (found == self.portOf.end() || self.isAudio (found->second))
                    return nullptr;
                *size = sizeof (float);
                *type = self.urids (LV2_ATOM__Float);
                return &self.controls[found->second];
            },
            this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    }

    // Relies on the bundle numbering its audio ports 0 to 3, where the constructor asks lilv for
    // the class; a change to the port order must be carried over here.
    bool isAudio (uint32_t index) const { return index < 4; }

    // A state restored as hosts restore one: ports through set_value, then
    // the plug-in's own part.
    void restore (const LilvState* state, bool withPorts)
    {
        // Port values land in controls, which the plug-in sees at the next run. With withPorts
        // false the controls keep their old values, so the restored state and the ports can
        // differ.
        lilv_state_restore (
            state, instance,
            withPorts ? +[] (const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
                auto& self = *static_cast<Host*> (data);
                const auto found = self.portOf.find (symbol);
                if (found != self.portOf.end() && size == sizeof (float))
                    std::memcpy (&self.controls[found->second], value, sizeof (float));
            }
                      : LilvSetPortValueFunc {},
            this, 0, nullptr);
    }

    // What the plug-in itself holds: the values in its saved state (without
    // the host's port values, which may be anything a test wrote).
    std::map<std::string, double> values()
    {
        LilvState* state = save (false);
        char* text = lilv_state_to_string (w.world, &urids.map, &urids.unmap, state, "urn:x:state", nullptr);
        const juce::String turtle (text);
        lilv_free (text);
        lilv_state_free (state);
        // Takes the text between the first pair of quotes after the type name: from :StateString>
        // "40.AbC" it keeps 40.AbC. When the type name is absent the result is empty, and so is
        // the map.
        const auto literal = turtle.fromFirstOccurrenceOf (":StateString>", false, false)
                                 .fromFirstOccurrenceOf ("\"", false, false)
                                 .upToFirstOccurrenceOf ("\"", false, false);
        return valuesInStateText (literal);
    }
};

// Null for an unknown id; otherwise a pointer into parameterDefs, not a copy.
inline const hearthvane::ParameterDef* defNamed (const std::string& id)
{
    for (const auto& def : parameterDefs)
        if (id == def.id)
            return &def;
    return nullptr;
}

// The tolerance is a thousandth of b, but not below 0.001: 0.15 around 150, 0.001 around 0.5. NaN
// is near nothing.
inline bool near (double a, double b) { return std::abs (a - b) <= 1.0e-3 * std::max (1.0, std::abs (b)); }
} // namespace lv2_test
