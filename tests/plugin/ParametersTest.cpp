/*
 * Checks the parameters from several sides: what a host sees, how stored and typed text becomes a
 * value, what presets and restores may change, and which published ids stay fixed. The expected
 * values are written out here as literal tables, and the tests walk them against a live Processor
 * or against parameterDefs, so a change to a definition has to be made here too. Row order
 * matters: a parameter's position in parameterDefs doubles as its Param value, and several tests
 * turn a pointer into the table back into that index. The helpers otherThanDefault and asHeld
 * serve the test of presets and restores, where values are compared exactly.
 */
#include "plugin/Processor.h"

#include "support/ProcessorHelpers.h"
#include "support/TypedValueCases.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>

using namespace hearthvane;

namespace
{
// Says which JUCE parameter class a row must turn out to be; the switch in the first test checks
// it with a cast.
enum class Kind
{
    choice,
    number,
    toggle
};

// One parameter as expected by the host. The range and defaultValue are in the parameter's own
// units, while normalisedDefault is the same default on the host's 0 to 1 scale.
struct ParameterCase
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max, interval, defaultValue;
    double normalisedDefault;
    const char* label;
    bool automatable;
    const char* defaultText;
};

// Where v sits on a skewed 0 to 1 scale: its share of the range raised to the power of skew. Low
// Pass at 14000 in 800 to 20000 is 13200 / 19200 = 0.6875, and with skew 0.5 that gives about
// 0.829.
double skewed (double v, double lo, double hi, double skew) { return std::pow ((v - lo) / (hi - lo), skew); }

// Rows stand in the order of the host's parameter indices, since row i is compared with parameter
// i. Unskewed defaults are plain shares of the range: Size is (100 - 50) / 150 = 1/3 and Output is
// (0 + 24) / 36 = 2/3.
const ParameterCase cases[] = {
    { "room", "Room", Kind::choice, 0, 5, 1, 0, 0.0, "", true, "Kitchen" },
    { "adjacent", "Adjacent Room", Kind::choice, 0, 5, 1, 2, 2.0 / 5.0, "", true, "Stairwell" },
    { "size", "Size", Kind::number, 50, 200, 0.1f, 100, 1.0 / 3.0, "%", true, "100.0" },
    { "clutter", "Clutter", Kind::number, 0, 100, 0.1f, 35, 0.35, "%", true, "35.0" },
    { "crooked", "Crooked", Kind::number, 0, 100, 0.1f, 20, 0.2, "%", true, "20.0" },
    { "reflection", "Reflection", Kind::number, 0, 100, 0.1f, 60, 0.6, "%", true, "60.0" },
    { "damp", "Damp", Kind::number, 0, 100, 0.1f, 35, 0.35, "%", true, "35.0" },
    { "decay", "Decay", Kind::number, 0.15f, 8, 0.01f, 1.4f, skewed (1.4, 0.15, 8.0, 0.45), "s", true, "1.40" },
    { "sourceX", "Source X", Kind::number, 0, 100, 0.1f, 24, 0.24, "%", true, "24.0" },
    { "sourceY", "Source Y", Kind::number, 0, 100, 0.1f, 42, 0.42, "%", true, "42.0" },
    { "listenerX", "Listener X", Kind::number, 0, 100, 0.1f, 73, 0.73, "%", true, "73.0" },
    { "listenerY", "Listener Y", Kind::number, 0, 100, 0.1f, 65, 0.65, "%", true, "65.0" },
    { "width", "Width", Kind::number, 0, 100, 0.1f, 80, 0.8, "%", true, "80.0" },
    { "mix", "Mix", Kind::number, 0, 100, 0.1f, 32, 0.32, "%", true, "32.0" },
    { "door", "Open Door", Kind::number, 0, 100, 0.1f, 0, 0.0, "%", true, "0.0" },
    { "freeze", "Freeze", Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "bloom", "Bloom", Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "clear", "Clear", Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "highPass", "High Pass", Kind::number, 20, 1200, 1, 45, skewed (45, 20, 1200, 0.4), "Hz", true, "45" },
    { "lowPass", "Low Pass", Kind::number, 800, 20000, 1, 14000, skewed (14000, 800, 20000, 0.5), "Hz", true, "14000" },
    { "output", "Output", Kind::number, -24, 12, 0.1f, 0, 2.0 / 3.0, "dB", true, "0.0" },
    { "autoGain", "Auto Gain", Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "lockMix", "Lock Mix", Kind::toggle, 0, 1, 1, 0, 0.0, "", false, "Off" },
    { "lockOutput", "Lock Output", Kind::toggle, 0, 1, 1, 0, 0.0, "", false, "Off" },
};
} // namespace

TEST (Parameters, TableAsTheHostSeesIt)
{
    Processor processor;
    const auto& params = processor.getParameters();
    // Both sizes are asserted before the loop uses one index for the processor's list, the ids and
    // the cases, so a missing row ends the test here instead of reading past an end.
    ASSERT_EQ (params.size(), numParameters);
    ASSERT_EQ (std::size (cases), parameterIds.size());

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), c.id);
        EXPECT_STREQ (parameterIds[(size_t) i], c.id);
        EXPECT_EQ (p->getName (100), c.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), c.label);
        EXPECT_EQ (p->isAutomatable(), c.automatable);
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // The host's view of the default is normalised, about 0.437 for Decay, whereas the raw
        // value checked further down is the 1.4 seconds themselves. The tolerance covers the step
        // from double to float.
        EXPECT_NEAR (p->getDefaultValue(), c.normalisedDefault, 1e-6);
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.min);
        EXPECT_FLOAT_EQ (range.end, c.max);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        EXPECT_FLOAT_EQ (processor.rawValues()[(size_t) i]->load(), c.defaultValue);

        // Range and interval cannot tell the kinds apart for certain, so the concrete class is
        // checked as well.
        switch (c.kind)
        {
            case Kind::choice:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr);
                break;
            case Kind::number:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                break;
            case Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                break;
        }
    }
}

TEST (Parameters, RoomListAndSkewMidpoints)
{
    Processor processor;
    auto* room = dynamic_cast<juce::AudioParameterChoice*> (&processor.parameter (Param::room));
    ASSERT_NE (room, nullptr);
    // The order counts as much as the names, because the parameter's value is the index into this
    // list: Basement is 3.
    EXPECT_EQ (room->choices.joinIntoString (","), "Kitchen,Parlor,Stairwell,Basement,Attic,Porch");

    // Half way along the control gives min + (max - min) * 0.5^(1 / skew). For Decay that is 0.15
    // + 7.85 * 0.214, about 1.83; for Low Pass, with skew 0.5, it is 800 + 19200 * 0.25 = 5600.
    EXPECT_NEAR (processor.parameter (Param::decay).convertFrom0to1 (0.5f), 1.83f, 0.01f);
    EXPECT_NEAR (processor.parameter (Param::highPass).convertFrom0to1 (0.5f), 229.0f, 1.0f);
    EXPECT_FLOAT_EQ (processor.parameter (Param::lowPass).convertFrom0to1 (0.5f), 5600.0f);
    // Snapped to the interval.
    EXPECT_FLOAT_EQ (processor.parameter (Param::decay).convertFrom0to1 (processor.parameter (Param::decay).convertTo0to1 (1.234f)), 1.23f);
}

TEST (Parameters, StoredValuesMustBeFiniteNumbers)
{
    struct Case
    {
        juce::var value;
        bool accepted;
        double expected;
    };
    // Numbers and strings share the table because a var can hold either. Text has to be a number
    // from end to end, apart from spaces around it, so a unit or a hex prefix is refused. 1e999 is
    // well formed but too large for a double, and is refused along with the infinities.
    const Case table[] = {
        { 12.5, true, 12.5 },
        { "0.25", true, 0.25 },
        { " -3 ", true, -3.0 },
        { "+1e2", true, 100.0 },
        { "1e999", false, 0 },
        { "nan", false, 0 },
        { "inf", false, 0 },
        { "-inf", false, 0 },
        { "twelve", false, 0 },
        { "", false, 0 },
        { "3.5dB", false, 0 },
        { "0x10", false, 0 },
        { juce::var(), false, 0 },
        { std::numeric_limits<double>::quiet_NaN(), false, 0 },
        { std::numeric_limits<double>::infinity(), false, 0 },
    };
    for (const auto& c : table)
    {
        // The output is checked on accepted rows alone; what v holds after a refusal is left open.
        double v = -1.0;
        EXPECT_EQ (readFiniteValue (c.value, v), c.accepted) << c.value.toString();
        if (c.accepted)
        {
            EXPECT_DOUBLE_EQ (v, c.expected);
        }
    }
}

TEST (Parameters, TypedNumbersFromTheSharedTable)
{
    // The number as typed and the value the parameter takes, then the host's
    // text field, which gives the default where the text says no value.
    const auto rows = testing_support::typedValueCases();
    // An empty table would let the loop below pass without testing anything.
    ASSERT_FALSE (rows.empty());
    Processor p;
    for (const auto& c : rows)
    {
        ASSERT_NE (c.def, nullptr) << c.text;
        const auto& def = *c.def;
        const auto typed = typedNumber (def, c.text);
        // Whether there is a value is asserted before the value is read, so a mismatch ends the
        // test with the offending text in the message.
        ASSERT_EQ (typed.hasValue(), c.typed.has_value()) << def.id << " '" << c.text << "'";
        const auto value = typedValue (def, c.text);
        ASSERT_EQ (value.has_value(), c.takes.has_value()) << def.id << " '" << c.text << "'";
        if (c.typed.has_value())
        {
            // The tolerance is relative above 1 and absolute below it: 1e-9 for a typed 0.5, but
            // 1.4e-5 for 14000.
            EXPECT_NEAR (typed.value, *c.typed, 1.0e-9 * std::max (1.0, std::abs (*c.typed))) << def.id << " '" << c.text << "'";
            EXPECT_NEAR (*value, *c.takes, 1.0e-4) << def.id << " '" << c.text << "'";
        }
        // The row's place in parameterDefs is its Param, so c.def has to point into that table and
        // not at a copy of the row.
        auto& param = p.parameter ((Param) std::distance (parameterDefs.data(), c.def));
        const auto expected = (float) c.takes.value_or (def.defaultValue);
        // getValueForText answers on the 0 to 1 scale, so the result is converted back before
        // comparing. The margin is one percent, and at least 0.01: 140 for an expected 14000.
        EXPECT_NEAR (param.convertFrom0to1 (param.getValueForText (c.text)), expected, 0.01f * std::max (1.0f, std::abs (expected)))
            << def.id << " '" << c.text << "'";
    }
}

TEST (Parameters, TypedRoomsSwitchesAndUnits)
{
    struct Case
    {
        Param param;
        const char* text;
        std::optional<float> expected;
    };
    // A room can be given by name, in any case and with spaces around it, or by index. A comma
    // reads as the decimal point, and the result lands on a whole step: 4,4 gives room 4 and 0,7
    // turns a switch on. A unit is refused on rooms and switches, as they have none.
    const Case table[] {
        { Param::room, "basement", 3.0f },      { Param::room, "STAIRWELL", 2.0f },
        { Param::adjacent, " Porch ", 5.0f },   { Param::room, "4", 4.0f },
        { Param::room, "4,4", 4.0f },           { Param::room, "Garage", std::nullopt },
        { Param::room, "4 dB", std::nullopt },  { Param::freeze, "on", 1.0f },
        { Param::bypass, "Off", 0.0f },         { Param::freeze, "0,7", 1.0f },
        { Param::freeze, "1 s", std::nullopt },
    };
    for (const auto& c : table)
    {
        const auto typed = typedValue (defOf (c.param), c.text);
        ASSERT_EQ (typed.has_value(), c.expected.has_value()) << idOf (c.param) << " '" << c.text << "'";
        if (c.expected.has_value())
        {
            // Exact comparison works here because the expected values are small whole numbers,
            // which a float holds exactly.
            EXPECT_EQ (*typed, *c.expected) << idOf (c.param) << " '" << c.text << "'";
        }
    }
    // The units messages name, from the same table the reading uses.
    EXPECT_EQ (typedUnitsOf (defOf (Param::decay)), "s or ms");
    // The accepted spellings depend on the parameter: the frequency also takes kHz or a bare k,
    // while Output and Mix take a single unit each.
    EXPECT_EQ (typedUnitsOf (defOf (Param::highPass)), "Hz, kHz or k");
    EXPECT_EQ (typedUnitsOf (defOf (Param::output)), "dB");
    EXPECT_EQ (typedUnitsOf (defOf (Param::mix)), "%");
}

TEST (Parameters, LongTypedTextIsRefusedAtOnce)
{
    // Text up to the bound reads; anything longer says no value, whatever it holds.
    const auto& decay = defOf (Param::decay);
    // Builds a text of exactly the given length: two characters for "1." and zeros for the rest.
    // It reads as 1 whatever its length, which lies within Decay's range, so length alone decides
    // between the checks below.
    const auto padded = [] (int digits) { return "1." + juce::String::repeatedString ("0", digits - 2); };
    EXPECT_TRUE (typedValue (decay, padded (maxTypedLength)).has_value());
    EXPECT_FALSE (typedValue (decay, padded (maxTypedLength + 1)).has_value());
    EXPECT_FALSE (typedValue (decay, padded (100000)).has_value());
    // The repeated character takes two bytes in UTF-8, so this text is 40000 characters but 80000
    // bytes long, and holds no number either.
    EXPECT_FALSE (typedValue (decay, juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 40000)).has_value());
}

TEST (Parameters, NamesFromIdsOrDisplayNamesInAnyCase)
{
    for (const auto& def : parameterDefs)
    {
        const juce::String id (def.id), name (def.name);
        // Source X, for example, must be found as sourceX, sourcex, Source X, SOURCE X and
        // SourceX. Comparing addresses demands the very row of parameterDefs, not an equal copy,
        // which is what lets callers work out an index from the pointer.
        for (const auto& form : { id, id.toLowerCase(), name, name.toUpperCase(), name.removeCharacters (" ") })
            EXPECT_EQ (parameterNamed (form), &def) << form;
    }
    EXPECT_EQ (parameterNamed ("loudness"), nullptr);
    EXPECT_EQ (parameterNamed (""), nullptr);
}

TEST (Parameters, TheEngineHoldsASnapshotInsideTheParametersRanges)
{
    // Each parameter the snapshot carries, and the scale it carries it at:
    // whatever reaches the engine, it holds the value inside exactly the
    // range the parameter has, so the two tables cannot drift apart.
    struct Tie
    {
        Param param;
        float RoomSnapshot::*field;
        float scale;
    };
    // Percentages are carried as fractions, so Size runs from 0.5 to 2 in the snapshot instead of
    // 50 to 200. Decay stays in seconds, hence its scale of 1.
    const Tie ties[] {
        { Param::size, &RoomSnapshot::size, 0.01f },           { Param::clutter, &RoomSnapshot::clutter, 0.01f },
        { Param::crooked, &RoomSnapshot::crooked, 0.01f },     { Param::reflection, &RoomSnapshot::reflection, 0.01f },
        { Param::damp, &RoomSnapshot::damp, 0.01f },           { Param::decay, &RoomSnapshot::decay, 1.0f },
        { Param::sourceX, &RoomSnapshot::sourceX, 0.01f },     { Param::sourceY, &RoomSnapshot::sourceY, 0.01f },
        { Param::listenerX, &RoomSnapshot::listenerX, 0.01f }, { Param::listenerY, &RoomSnapshot::listenerY, 0.01f },
        { Param::width, &RoomSnapshot::width, 0.01f },         { Param::door, &RoomSnapshot::door, 0.01f },
    };
    for (const auto& t : ties)
    {
        const auto& def = defOf (t.param);
        for (const float beyond : { -1.0e9f, 1.0e9f })
        {
            // A fresh snapshot with a single field pushed far out of range, so the result depends
            // on that field's own bounds. For Size, -1e9 must come back as 0.5 and 1e9 as 2.
            RoomSnapshot s;
            s.*t.field = beyond;
            EXPECT_FLOAT_EQ (boundedSnapshot (s).*t.field, (beyond < 0.0f ? def.min : def.max) * t.scale) << def.id;
        }
        // And the snapshot the processor makes carries the parameter at that scale.
        Processor p;
        testing_support::set (p, t.param, def.max);
        EXPECT_FLOAT_EQ (p.makeRoomSnapshot().*t.field, def.max * t.scale) << def.id;
    }
    // Every index a room parameter can hold names a room, and no other.
    for (const auto p : { Param::room, Param::adjacent })
    {
        EXPECT_EQ (defOf (p).min, 0.0f);
        // Indices start at 0, so a maximum of 5 means six rooms. Adding a room means raising the
        // maximum of both parameters together with numRooms.
        EXPECT_EQ (static_cast<int> (defOf (p).max) + 1, numRooms);
    }
}

namespace
{
// A value of the parameter's own that is not its default.
float otherThanDefault (const ParameterDef& def)
{
    // A switch has just two values, so the other one is always the opposite of its default.
    if (def.kind == ParamKind::toggle)
        return def.defaultValue > 0.5f ? 0.0f : 1.0f;
    // Takes the next room and wraps past the last: a default of 2 gives 3, and a default of 5
    // gives fmod (6, 6) = 0.
    if (def.kind == ParamKind::room)
        return std::fmod (def.defaultValue + 1.0f, def.max + 1.0f);
    // A point 37 percent along the range, on the parameter's own steps: 105.5 for Size, whose
    // default is 100. A parameter whose default lay at that very point would get its default back,
    // and the test of roles would then prove nothing for it.
    return snappedValue (def, def.min + 0.37 * (def.max - def.min));
}

// v as the parameter holds it, on its own steps.
float asHeld (Processor& p, Param id, float v)
{
    // Goes to the 0 to 1 scale and back, as a value set on the parameter does, so that snapping
    // and float rounding match and the tests can compare with EXPECT_EQ.
    auto& parameter = p.parameter (id);
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (v));
}
} // namespace

TEST (Parameters, APresetAndARestoreDoWhatEachRowsRolesSay)
{
    using testing_support::set;
    // A preset chosen in the window, with the locks off and on, over an
    // instance with Freeze held; and a restored state with every value
    // changed. Each parameter ends as its row's roles say.
    for (const bool locked : { false, true })
    {
        Processor p;
        set (p, Param::freeze, 1.0f);
        // heldBy names the lock that guards a row, so the locks are found through the rows they
        // hold and not listed here.
        for (const auto& def : parameterDefs)
            if (def.heldBy.has_value())
                set (p, *def.heldBy, locked ? 1.0f : 0.0f);
        std::array<float, numParameters> before {};
        StoredValues preset;
        for (size_t i = 0; i < parameterDefs.size(); ++i)
        {
            before[i] = p.value ((Param) i);
            // The preset offers a changed value for every row, even those without the preset role,
            // so a value applied where it should not be shows up.
            preset[i] = asHeld (p, (Param) i, otherThanDefault (parameterDefs[i]));
        }
        p.applyStoredValues (preset, true);
        for (size_t i = 0; i < parameterDefs.size(); ++i)
        {
            const auto& def = parameterDefs[i];
            const bool lockOn = def.heldBy.has_value() && locked;
            // Being switched off by a preset comes first. Otherwise the preset's value applies
            // only to a row that has the preset role and no lock engaged, and anything else keeps
            // what it had. A row with that role, a 0 to 100 range and a default of 32 ends at 37
            // unlocked and stays at 32 locked.
            const float expected = def.has (role::offAtPreset) ? 0.0f : (def.has (role::preset) && ! lockOn ? *preset[i] : before[i]);
            EXPECT_EQ (p.value ((Param) i), expected) << def.id << (locked ? ", locks on" : ", locks off");
        }
    }

    Processor saved;
    // The loop variable must be a reference: its address minus the start of the table gives the
    // row, and a copy would lie outside the table.
    for (const auto& def : parameterDefs)
        set (saved, (Param) (&def - parameterDefs.data()), otherThanDefault (def));
    Processor restored;
    testing_support::restore (restored, testing_support::stateOf (saved));
    for (size_t i = 0; i < parameterDefs.size(); ++i)
    {
        const auto& def = parameterDefs[i];
        // Freeze and Bloom go into the saved state switched on and must come back as 0. The other
        // rows return as saved, locks included, since a restore is not subject to them.
        EXPECT_EQ (restored.value ((Param) i), def.has (role::offAtRestore) ? 0.0f : asHeld (restored, (Param) i, otherThanDefault (def)))
            << def.id;
    }
    // The roles pinned: a restore never turns Freeze or Bloom on, Mix and
    // Output each have a lock, and only the locks are not automatable.
    EXPECT_TRUE (defOf (Param::freeze).has (role::offAtRestore) && defOf (Param::bloom).has (role::offAtRestore));
    // heldBy is optional, and an empty one equals no Param, so a row that lost its lock fails here
    // too.
    EXPECT_EQ (defOf (Param::mix).heldBy, Param::lockMix);
    EXPECT_EQ (defOf (Param::output).heldBy, Param::lockOutput);
    // The id is a char pointer; making a string of it compares the text instead of the address.
    for (const auto& def : parameterDefs)
        EXPECT_EQ (def.has (role::automatable), std::string (def.id) != "lockMix" && std::string (def.id) != "lockOutput") << def.id;
}

TEST (Parameters, ThePublishedIdsAreTheOnesSessionsSaved)
{
    // What hosts have saved sessions and automation against: the id (the
    // VST3's id is the framework's hash of it, the LV2 symbol is it), the
    // CLAP id and the LV2 control port, for every parameter. A new parameter
    // adds a row here; no row here ever changes.
    struct Saved
    {
        const char* id;
        std::uint32_t clap;
        int lv2Port;
    };
    // The CLAP ids follow the row order from 0, and each LV2 port is four above its CLAP id, as
    // with Decay at 7 and 11. The two locks have a CLAP id but no port.
    const Saved saved[] {
        { "room", 0, 4 },
        { "adjacent", 1, 5 },
        { "size", 2, 6 },
        { "clutter", 3, 7 },
        { "crooked", 4, 8 },
        { "reflection", 5, 9 },
        { "damp", 6, 10 },
        { "decay", 7, 11 },
        { "sourceX", 8, 12 },
        { "sourceY", 9, 13 },
        { "listenerX", 10, 14 },
        { "listenerY", 11, 15 },
        { "width", 12, 16 },
        { "mix", 13, 17 },
        { "door", 14, 18 },
        { "freeze", 15, 19 },
        { "bloom", 16, 20 },
        { "clear", 17, 21 },
        { "highPass", 18, 22 },
        { "lowPass", 19, 23 },
        { "output", 20, 24 },
        { "autoGain", 21, 25 },
        { "bypass", 22, 26 },
        { "lockMix", 23, hearthvane::noPort },
        { "lockOutput", 24, hearthvane::noPort },
    };
    for (const auto& s : saved)
    {
        const auto* def = hearthvane::parameterNamed (s.id);
        ASSERT_NE (def, nullptr) << s.id;
        // parameterNamed also accepts display names and any case, so finding a row does not prove
        // its spelling: an id changed to "Room" would still be found by "room". This compares the
        // exact text.
        EXPECT_STREQ (def->id, s.id);
        EXPECT_EQ (def->published.clap, s.clap) << s.id;
        EXPECT_EQ (def->published.lv2Port, s.lv2Port) << s.id;
        // The way back from CLAP id to row has to agree with the way there, or a host's change
        // would land on another parameter.
        EXPECT_EQ (hearthvane::rowOfClapId (s.clap), (int) (def - hearthvane::parameterDefs.data())) << s.id;
    }
    // An unknown id gives -1 because 0 is a real row, that of the room.
    EXPECT_EQ (hearthvane::rowOfClapId (999), -1);
}
