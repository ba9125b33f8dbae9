// The LV2 plug-in in a host of lilv's making, not the framework's: its
// parameters as control ports, what plays after a host's values, a restore
// and a preset, what a hostile host can write, and a state today's release
// wrote.
#include "host/Lv2TestHost.h"

#include <lv2/port-props/port-props.h>

#include "engine/RoomGeometry.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lv2_test;
using hearthvane::defOf;
using hearthvane::Param;
using hearthvane::parameterDefs;

namespace
{
// Parameters a host can reach through ports, in table order. The pointers refer into parameterDefs
// itself, so the order can be compared index by index with the ports.
std::vector<const hearthvane::ParameterDef*> automatable()
{
    std::vector<const hearthvane::ParameterDef*> defs;
    for (const auto& def : parameterDefs)
        if (def.has (hearthvane::role::automatable))
            defs.push_back (&def);
    return defs;
}
} // namespace

// Gathers the input control ports by rising port index and pairs the k-th with the k-th
// automatable definition. A parameter that is not automatable but had a port would break the count
// or the pairing.
TEST (Lv2Host, EveryAutomatableParameterIsAControlPortInTableOrderAndTheLocksAreNone)
{
    World world;
    ASSERT_NE (world.plugin, nullptr) << bundleDir;
    LilvNode* control = lilv_new_uri (world.world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri (world.world, LV2_CORE__InputPort);
    std::vector<const LilvPort*> ports;
    // The freeWheeling input is a control port with no entry in the parameter table, so it is left
    // out; counting it would make the sizes differ.
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (world.plugin); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (world.plugin, i);
        if (lilv_port_is_a (world.plugin, port, control) && lilv_port_is_a (world.plugin, port, input)
            && lilv_port_get_symbol (world.plugin, port) != nullptr
            && std::string (lilv_node_as_string (lilv_port_get_symbol (world.plugin, port))) != "freeWheeling")
            ports.push_back (port);
    }
    const auto defs = automatable();
    ASSERT_EQ (ports.size(), defs.size());
    for (size_t k = 0; k < defs.size(); ++k)
    {
        const auto& def = *defs[k];
        const auto* port = ports[k];
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world.plugin, port)), def.id);
        // lilv hands over ownership of a port's name, so it is freed here, while the symbol read
        // above is borrowed and must not be.
        LilvNode* name = lilv_port_get_name (world.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), def.name);
        lilv_node_free (name);
        // lilv leaves a pointer null when the port does not state that part of its range, hence
        // the check before reading. The three nodes belong to the caller.
        LilvNode *d = nullptr, *lo = nullptr, *hi = nullptr;
        lilv_port_get_range (world.plugin, port, &d, &lo, &hi);
        ASSERT_TRUE (d != nullptr && lo != nullptr && hi != nullptr) << def.id;
        EXPECT_FLOAT_EQ (lilv_node_as_float (d), def.defaultValue) << def.id;
        EXPECT_FLOAT_EQ (lilv_node_as_float (lo), def.min) << def.id;
        EXPECT_FLOAT_EQ (lilv_node_as_float (hi), def.max) << def.id;
        lilv_node_free (d), lilv_node_free (lo), lilv_node_free (hi);
        const bool room = def.kind == hearthvane::ParamKind::room, toggle = def.kind == hearthvane::ParamKind::toggle;
        // Comparing against a bool tests both directions: a room without the property fails, and
        // so does another kind of parameter that has it.
        EXPECT_EQ (world.portHas (port, LV2_CORE__integer), room) << def.id;
        EXPECT_EQ (world.portHas (port, LV2_CORE__enumeration), room) << def.id;
        EXPECT_EQ (world.portHas (port, LV2_CORE__toggled), toggle) << def.id;
        EXPECT_EQ (world.portHas (port, LV2_PORT_PROPS__trigger), std::string (def.id) == "clear") << def.id;
        if (room)
        {
            LilvScalePoints* points = lilv_port_get_scale_points (world.plugin, port);
            // Scale points come in no promised order, so they are keyed by value: the point with
            // value 3 must carry roomNames[3]. Two points sharing a value would collapse into one
            // entry and fail the size check.
            std::map<int, std::string> named;
            LILV_FOREACH (scale_points, i, points)
            {
                const LilvScalePoint* p = lilv_scale_points_get (points, i);
                // The label is copied into a std::string because the node belongs to the
                // collection freed after the loop.
                named[(int) lilv_node_as_float (lilv_scale_point_get_value (p))] = lilv_node_as_string (lilv_scale_point_get_label (p));
            }
            lilv_scale_points_free (points);
            ASSERT_EQ (named.size(), hearthvane::roomNames.size());
            for (size_t r = 0; r < hearthvane::roomNames.size(); ++r)
                EXPECT_EQ (named[(int) r], hearthvane::roomNames[r]);
        }
    }
    lilv_node_free (input);
    lilv_node_free (control);
}

// Follows one instance through defaults, port changes, a restore that leaves the ports alone and a
// later port change, then restores the same state into a new instance with its ports. The steps
// build on each other: the restore only proves something because the ports still hold 150 and 3.
TEST (Lv2Host, APortValuePlaysWhenItChangesAndARestoreIsNotUndoneByAnOlderOne)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);

    // A fresh insert at the ports' defaults holds the table's defaults.
    host.run();
    for (const auto& [id, value] : host.values())
        EXPECT_TRUE (near (value, defNamed (id)->defaultValue)) << id << " " << value;

    // A value the host sets is what the plug-in holds.
    host.control ("size") = 150.0f;
    host.control ("room") = 3.0f;
    host.run();
    auto now = host.values();
    EXPECT_TRUE (near (now["size"], 150.0)) << now["size"];
    EXPECT_TRUE (near (now["room"], 3.0)) << now["room"];

    // Another instance's state, restored without ports: the older port
    // values (150, 3) do not take it back.
    Host other (world, urids);
    other.control ("size") = 80.0f;
    other.control ("decay") = 3.5f;
    other.run();
    LilvState* saved = other.save();
    ASSERT_NE (saved, nullptr);
    host.restore (saved, false);
    // Several blocks are run because a stale port value could be applied again in a later block
    // and not just the first.
    for (int i = 0; i < 3; ++i)
        host.run();
    now = host.values();
    EXPECT_TRUE (near (now["size"], 80.0)) << now["size"];
    EXPECT_TRUE (near (now["decay"], 3.5)) << now["decay"];
    // The other instance left room at its default, so its state carries 0 and must replace the 3
    // set here.
    EXPECT_TRUE (near (now["room"], 0.0)) << now["room"];

    // The host changes a port afterwards: that value plays.
    host.control ("size") = 120.0f;
    host.run();
    EXPECT_TRUE (near (host.values()["size"], 120.0));

    // Restored with its ports, as a session reopens: the state's values.
    Host reopened (world, urids);
    reopened.restore (saved, true);
    reopened.run();
    now = reopened.values();
    EXPECT_TRUE (near (now["size"], 80.0)) << now["size"];
    EXPECT_TRUE (near (now["decay"], 3.5)) << now["decay"];
    // With ports included, the restore must also write the host's own port value; otherwise the
    // port would disagree with what plays.
    EXPECT_FLOAT_EQ (reopened.control ("size"), 80.0f);
    // Freed only here because both restores read it.
    lilv_state_free (saved);
}

// Writes one extreme value to every automatable port at a time, runs a block, then checks the
// audio and the stored values. The same instance is kept throughout, so damage left in its signal
// path by one value would also show under the next.
TEST (Lv2Host, NoPortValueMakesAParameterNonFiniteOrOutOfRange)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    // The list mixes non-finite values, huge finite ones and 1.0e-40f, which is subnormal as a
    // float, with plain numbers that may fall outside a range.
    const float hostile[] { std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1.0e30f,
                            -1.0e30f,
                            1.0e-40f,
                            -7.0f,
                            12345.0f };
    for (const float v : hostile)
    {
        for (const auto* def : automatable())
            host.control (def->id) = v;
        host.run (0.5f);
        // The bound of 100 catches output that has blown up but is still finite.
        for (const char* out : { "audio_out_1", "audio_out_2" })
            for (const float s : host.audio[host.portOf[out]])
                ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 100.0f) << "port value " << v << ": " << s;
        const auto values = host.values();
        ASSERT_EQ (values.size(), (size_t) hearthvane::numParameters) << v;
        for (const auto& [id, value] : values)
        {
            const auto* def = defNamed (id);
            ASSERT_NE (def, nullptr) << id;
            // Both ends of the range are allowed, so a value clamped to its limit passes.
            EXPECT_TRUE (std::isfinite (value) && value >= def->min && value <= def->max) << id << " = " << value << " after " << v;
            // These parameters have no port, so the comparison is exact: a port write must not
            // reach them at all.
            if (! def->has (hearthvane::role::automatable))
                EXPECT_EQ (value, def->defaultValue) << id << " is the window's alone";
        }
    }
}

// Loads each preset from the bundle by its URI, restores it over deliberately different values and
// compares the result with the preset table.
TEST (Lv2Host, EachFactoryPresetSetsTheValuesTheWindowsMenuSets)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    for (const auto& preset : hearthvane::factoryPresets)
    {
        // The URI is the plug-in's own followed by ":preset-" and the preset's key, so changing
        // either the key or the bundle's naming makes the lookup fail.
        LilvNode* uri = lilv_new_uri (world.world, (pluginUri + ":preset-" + hearthvane::factoryPresetKey (preset)).c_str());
        // A preset's full description sits in its own resource, which has to be loaded into the
        // world before a state can be built from it.
        lilv_world_load_resource (world.world, uri);
        LilvState* state = lilv_state_new_from_world (world.world, &urids.map, uri);
        lilv_node_free (uri);
        ASSERT_NE (state, nullptr) << preset.name;
        EXPECT_STREQ (lilv_state_get_label (state), preset.name);

        // On an instance whose values are all elsewhere, Freeze held.
        Host host (world, urids);
        // Starting at the maximum means a value the preset leaves out shows up as a mismatch
        // instead of passing because it was at its default already.
        for (const auto* def : automatable())
            if (def->kind != hearthvane::ParamKind::toggle)
                host.control (def->id) = def->max;
        host.control ("freeze") = 1.0f;
        // This block makes the plug-in take the port values in before the restore replaces them.
        host.run();
        host.restore (state, true);
        host.run();
        lilv_state_free (state);

        // Defaults go in first and the preset's values overwrite them. A parameter with neither
        // role is not compared, so this test does not say what a preset does to it.
        std::map<std::string, double> expected;
        for (const auto& def : parameterDefs)
            if (def.has (hearthvane::role::preset) || def.has (hearthvane::role::offAtPreset))
                expected[def.id] = def.defaultValue;
        for (const auto& v : preset.values)
            expected[hearthvane::idOf (v.param)] = v.value;
        const auto values = host.values();
        for (const auto& [id, value] : expected)
            EXPECT_TRUE (near (values.at (id), value)) << preset.name << ": " << id << " " << values.at (id) << ", preset " << value;
    }
}

// Hands the saved text straight to the plug-in's LV2 state interface, with a small callback
// standing in for the host's property store, and compares the outcome with the values read from
// the same text.
TEST (Lv2Host, AStateTodaysReleaseWroteOpensWithItsValues)
{
    // The plug-in's own part of a state that the release before this layer
    // saved ("Boxes in the Attic", as its bundle's preset held it): the same
    // key, the same text, the same values.
    const char* saved =
        "729.VMjLg.s....O+fWarAhckI2bo8la8HRLt.iHfTlai8FYo41Y8HRUTYTK3HxO9.BOHUVXxQGZ1ElakMEcgQWY9vCTAIUPMARZj0iHgQlZgMVYtQmHfXWXrUWY8HxLt."
        "iHu3COPEjTA0DHoQVOhDVcz81Qgklah.hcgwVck0iHv3BLh7hO7.UPRETSfjFY8HxXrUGczUlbh."
        "hcgwVck0iH3LiKvHxK9vCTAIUPMARZj0iHiI2ausVYjIBH1EFa0UVOhXyMt.iHu3COPEjTA0DHoQVOhPVXsAmHfXWXrUWY8HRM33BLh7hO7."
        "UPRETSfjFY8HBYkMVX4IBH1EFa0UVOhDiK3jSN4jSN4biMwTCNwPiLh7hO7.UPRETSfjFY8HBYu8lbh.hcgwVck0iH33BLh7hO7."
        "UPRETSfjFY8HBZocFZPE1byIBH1EFa0UVOhPSMt.iHu3COPEjTA0DHoQVOhvVZyQWYtUlbXIBH1EFa0UVOhbyLt."
        "iHu3COPEjTA0DHoQVOhvVZyQWYtUlbYIBH1EFa0UVOhXSMt.iHu3COPEjTA0DHoQVOhv1a2AUXyMmHfXWXrUWY8HRLz.CLv3BLh7hO7."
        "UPRETSfjFY8HRaogmHfXWXrUWY8HBMv3BLh7hO7.UPRETSfjFY8Hxa0QGb0QmHfXWXrUWY8HBLt."
        "iHu3COPEjTA0DHoQVOhHWYlwVYiQWZu4lHfXWXrUWY8HhMz3BLh7hO7.UPRETSfjFY8Hhbu8Vah.hcgwVck0iHz3BLh7hO7.UPRETSfjFY8HxbooWYh."
        "hcgwVck0iH3biKvHxK9vCTAIUPMARZj0iHy8VcxMVYXIBH1EFa0UVOhHCMt.iHu3COPEjTA0DHoQVOhL2a0I2XkkkHfXWXrUWY8HBMx3BLh7hO7."
        "UPRETSfjFY8HxcoQFcnIBH1EFa0UVOhXSMt.iHu3COufTYgIGcnYWXtU1TzEFck4C.";
    const auto expected = valuesInStateText (saved);
    // An empty or nearly empty map would let the comparison loop below pass without testing
    // anything.
    ASSERT_GT (expected.size(), 10u);

    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    Host host (world, urids);
    host.run();
    const std::string text = saved;
    // The C callback cannot capture, so what it needs travels through the handle. The struct holds
    // references, and both it and the text must outlive the restore call.
    const struct Retrieve
    {
        UridMap& urids;
        const std::string& text;
    } source { urids, text };
    LV2_Handle handle = lilv_instance_get_handle (host.instance);
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (host.instance, LV2_STATE__interface));
    ASSERT_NE (state, nullptr);
    const auto status = state->restore (
        handle,
        [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
            const auto& s = *static_cast<const Retrieve*> (h);
            // Returning null is how an LV2 host says that it has no such property.
            if (key != s.urids ((pluginUri + ":StateString").c_str()))
                return nullptr;
            *size = s.text.size() + 1;
            *type = s.urids (LV2_ATOM__String);
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            // The pointer stays valid after the callback returns because the text belongs to the
            // test; the size given above counts the terminating zero.
            return s.text.c_str();
        },
        const_cast<Retrieve*> (&source), 0, nullptr);
    EXPECT_EQ (status, LV2_STATE_SUCCESS);
    host.run();
    const auto values = host.values();
    for (const auto& [id, value] : expected)
        EXPECT_TRUE (near (values.at (id), value)) << id << " " << values.at (id) << ", saved " << value;
    // These fixed numbers do not depend on the helper that filled the expected map, so an error
    // shared by both decoders would still be noticed here.
    EXPECT_TRUE (near (values.at ("room"), 4.0));
    EXPECT_TRUE (near (values.at ("size"), 87.0));
}

#if HEARTHVANE_COUNTS_ALLOCATIONS
 #include "support/AllocationCounter.h"

// Moves every automatable port before each of 200 blocks and counts the allocations made during
// the calls to run.
TEST (Lv2Host, RunAllocatesNothingWhilePortsChange)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    host.run (0.25f); // the first block, before counting
    std::size_t allocations = 0;
    // Blocks 0, 7, 14 and so on write NaN. The others step through the range: block 1 gives 37 %
    // 100, or 0.37 of the way from min to max, and block 3 gives 111 % 100, or 0.11. Neighbouring
    // blocks therefore differ, and switches receive fractions too.
    for (int block = 0; block < 200; ++block)
    {
        // Every port moves, rooms and switches included, some to nonsense.
        for (const auto* def : automatable())
            host.control (def->id) = block % 7 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                    : def->min + (def->max - def->min) * (float) ((block * 37) % 100) / 100.0f;
        // Counting starts after the ports are written, so the test's own lookups and list building
        // stay out of the total.
        allocation_counter::arm();
        host.run (block % 2 == 0 ? 0.25f : -0.25f);
        allocations += allocation_counter::disarm();
    }
    EXPECT_EQ (allocations, 0u);
}
#endif

// Offers the plug-in one property per case and checks both the returned status and that the values
// stay as they were. All cases share one instance and one baseline, so a case that did change
// something would make the later ones fail as well.
TEST (Lv2Host, ARestoreOfDamagedOrForeignPropertiesChangesNothing)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    Host host (world, urids);
    host.control ("size") = 150.0f;
    host.run();
    // The baseline includes a size of 150 set through a port, so a failed restore that fell back
    // to other values would be seen.
    const auto before = host.values();
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (host.instance, LV2_STATE__interface));
    ASSERT_NE (state, nullptr);

    // The key is a suffix added to the plug-in's URI, and type is the URI the host claims for the
    // value, which need not match its content.
    struct Property
    {
        const char* key;
        std::string value;
        const char* type;
        LV2_State_Status expected;
    };
    // 5u << 20 is 5,242,880 characters, a very long value without the dot that JUCE's base64 text
    // needs after its byte count.
    const std::string big (5u << 20, 'A');
    // The statuses tell the failures apart: UNKNOWN for a known key with an unusable value,
    // BAD_TYPE for text declared as an integer, NO_PROPERTY when neither key is found. "Upstairs"
    // appears under two keys to show that the key decides, not the value.
    const Property cases[] {
        { ":StateString", "", LV2_ATOM__String, LV2_STATE_ERR_UNKNOWN },
        { ":StateString", "not base64 at all !!", LV2_ATOM__String, LV2_STATE_ERR_UNKNOWN },
        { ":StateString", "12.VMjLg", LV2_ATOM__String, LV2_STATE_ERR_UNKNOWN },
        { ":StateString", "729.VMjLg.s....O+fWarAhckI2bo8la8HRLt", LV2_ATOM__String, LV2_STATE_ERR_UNKNOWN },
        { ":StateString", big, LV2_ATOM__String, LV2_STATE_ERR_UNKNOWN },
        { ":StateString", "729.VMjLg.s....", LV2_ATOM__Int, LV2_STATE_ERR_BAD_TYPE },
        { ":presetName", "No Such Preset", LV2_ATOM__String, LV2_STATE_ERR_UNKNOWN },
        { ":somethingElse", "Upstairs", LV2_ATOM__String, LV2_STATE_ERR_NO_PROPERTY },
        // A host's factory preset names itself and sets no value: its port values do.
        { ":presetName", "Upstairs", LV2_ATOM__String, LV2_STATE_SUCCESS },
    };
    for (const auto& c : cases)
    {
        struct Source
        {
            UridMap& urids;
            const Property& p;
        } source { urids, c };
        const auto status = state->restore (
            lilv_instance_get_handle (host.instance),
            [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
                auto& s = *static_cast<Source*> (h);
                // Any key but the case's own is reported as absent, so the plug-in sees a single
                // property each time.
                if (key != s.urids ((pluginUri + s.p.key).c_str()))
                    return nullptr;
                *size = s.p.value.size() + 1;
                *type = s.urids (s.p.type);
                *flags = LV2_STATE_IS_POD;
                return s.p.value.c_str();
            },
            &source, 0, nullptr);
        // Only the first 40 characters are printed, which keeps the very long case from flooding
        // the output.
        EXPECT_EQ (status, c.expected) << c.key << " = " << c.value.substr (0, 40);
        // A block is run first because a restored value might take effect only while processing.
        host.run();
        // The maps are compared exactly, with no tolerance: a rejected restore may not even shift
        // a value by rounding.
        EXPECT_EQ (host.values(), before) << c.key << " = " << c.value.substr (0, 40);
    }
}
