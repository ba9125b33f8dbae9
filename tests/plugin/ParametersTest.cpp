#include "plugin/Processor.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>

using namespace hearthvane;

namespace
{
enum class Kind { choice, number, toggle };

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

double skewed (double v, double lo, double hi, double skew) { return std::pow ((v - lo) / (hi - lo), skew); }

const ParameterCase cases[] = {
    { "room",       "Room",          Kind::choice, 0, 5, 1, 0, 0.0, "", true, "Kitchen" },
    { "adjacent",   "Adjacent Room", Kind::choice, 0, 5, 1, 2, 2.0 / 5.0, "", true, "Stairwell" },
    { "size",       "Size",          Kind::number, 50, 200, 0.1f, 100, 1.0 / 3.0, "%", true, "100.0" },
    { "clutter",    "Clutter",       Kind::number, 0, 100, 0.1f, 35, 0.35, "%", true, "35.0" },
    { "crooked",    "Crooked",       Kind::number, 0, 100, 0.1f, 20, 0.2, "%", true, "20.0" },
    { "reflection", "Reflection",    Kind::number, 0, 100, 0.1f, 60, 0.6, "%", true, "60.0" },
    { "damp",       "Damp",          Kind::number, 0, 100, 0.1f, 35, 0.35, "%", true, "35.0" },
    { "decay",      "Decay",         Kind::number, 0.15f, 8, 0.01f, 1.4f, skewed (1.4, 0.15, 8.0, 0.45), "s", true, "1.40" },
    { "sourceX",    "Source X",      Kind::number, 0, 100, 0.1f, 24, 0.24, "%", true, "24.0" },
    { "sourceY",    "Source Y",      Kind::number, 0, 100, 0.1f, 42, 0.42, "%", true, "42.0" },
    { "listenerX",  "Listener X",    Kind::number, 0, 100, 0.1f, 73, 0.73, "%", true, "73.0" },
    { "listenerY",  "Listener Y",    Kind::number, 0, 100, 0.1f, 65, 0.65, "%", true, "65.0" },
    { "width",      "Width",         Kind::number, 0, 100, 0.1f, 80, 0.8, "%", true, "80.0" },
    { "mix",        "Mix",           Kind::number, 0, 100, 0.1f, 32, 0.32, "%", true, "32.0" },
    { "door",       "Open Door",     Kind::number, 0, 100, 0.1f, 0, 0.0, "%", true, "0.0" },
    { "freeze",     "Freeze",        Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "bloom",      "Bloom",         Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "clear",      "Clear",         Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "highPass",   "High Pass",     Kind::number, 20, 1200, 1, 45, skewed (45, 20, 1200, 0.4), "Hz", true, "45" },
    { "lowPass",    "Low Pass",      Kind::number, 800, 20000, 1, 14000, skewed (14000, 800, 20000, 0.5), "Hz", true, "14000" },
    { "output",     "Output",        Kind::number, -24, 12, 0.1f, 0, 2.0 / 3.0, "dB", true, "0.0" },
    { "autoGain",   "Auto Gain",     Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "bypass",     "Bypass",        Kind::toggle, 0, 1, 1, 0, 0.0, "", true, "Off" },
    { "lockMix",    "Lock Mix",      Kind::toggle, 0, 1, 1, 0, 0.0, "", false, "Off" },
    { "lockOutput", "Lock Output",   Kind::toggle, 0, 1, 1, 0, 0.0, "", false, "Off" },
};
} // namespace

TEST (Parameters, TableAsTheHostSeesIt)
{
    Processor processor;
    const auto& params = processor.getParameters();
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
        EXPECT_NEAR (p->getDefaultValue(), c.normalisedDefault, 1e-6);
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.min);
        EXPECT_FLOAT_EQ (range.end, c.max);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        EXPECT_FLOAT_EQ (processor.parameterValues[(size_t) i]->load(), c.defaultValue);

        switch (c.kind)
        {
            case Kind::choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case Kind::number: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case Kind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
        }
    }
}

TEST (Parameters, RoomListAndSkewMidpoints)
{
    Processor processor;
    auto* room = dynamic_cast<juce::AudioParameterChoice*> (&processor.parameter (Param::room));
    ASSERT_NE (room, nullptr);
    EXPECT_EQ (room->choices.joinIntoString (","), "Kitchen,Parlor,Stairwell,Basement,Attic,Porch");

    EXPECT_NEAR (processor.parameter (Param::decay).convertFrom0to1 (0.5f), 1.83f, 0.01f);
    EXPECT_NEAR (processor.parameter (Param::highPass).convertFrom0to1 (0.5f), 229.0f, 1.0f);
    EXPECT_FLOAT_EQ (processor.parameter (Param::lowPass).convertFrom0to1 (0.5f), 5600.0f);
    // Snapped to the interval.
    EXPECT_FLOAT_EQ (processor.parameter (Param::decay).convertFrom0to1 (processor.parameter (Param::decay).convertTo0to1 (1.234f)), 1.23f);
}

TEST (Parameters, StoredValuesMustBeFiniteNumbers)
{
    struct Case { juce::var value; bool accepted; double expected; };
    const Case table[] = {
        { 12.5, true, 12.5 }, { "0.25", true, 0.25 }, { " -3 ", true, -3.0 }, { "+1e2", true, 100.0 },
        { "1e999", false, 0 }, { "nan", false, 0 }, { "inf", false, 0 }, { "-inf", false, 0 },
        { "twelve", false, 0 }, { "", false, 0 }, { "3.5dB", false, 0 }, { "0x10", false, 0 },
        { juce::var(), false, 0 }, { std::numeric_limits<double>::quiet_NaN(), false, 0 },
        { std::numeric_limits<double>::infinity(), false, 0 },
    };
    for (const auto& c : table)
    {
        double v = -1.0;
        EXPECT_EQ (readFiniteValue (c.value, v), c.accepted) << c.value.toString();
        if (c.accepted)
        {
            EXPECT_DOUBLE_EQ (v, c.expected);
        }
    }
}

TEST (Parameters, TypedValuesInTheFormsPeopleType)
{
    struct Case { Param param; const char* text; std::optional<float> expected; };
    const Case table[] {
        { Param::highPass, "1k", 1000.0f },        { Param::highPass, "1.2 kHz", 1200.0f },
        { Param::highPass, "1200hz", 1200.0f },    { Param::highPass, "300 Hz", 300.0f },
        { Param::highPass, "0.5k", 500.0f },       { Param::lowPass, "14K", 14000.0f },
        { Param::highPass, "5k", 1200.0f },        { Param::output, "-3 dB", -3.0f },
        { Param::output, "-3", -3.0f },            { Param::output, "+6dB", 6.0f },
        { Param::mix, "45 %", 45.0f },             { Param::mix, "45%", 45.0f },
        { Param::decay, "2.5 s", 2.5f },           { Param::decay, "250 ms", 0.25f },
        { Param::decay, "2500ms", 2.5f },          { Param::decay, "1e", 1.0f },
        { Param::room, "basement", 3.0f },         { Param::room, "STAIRWELL", 2.0f },
        { Param::adjacent, " Porch ", 5.0f },      { Param::room, "4", 4.0f },
        { Param::freeze, "on", 1.0f },             { Param::bypass, "Off", 0.0f },
        { Param::size, "1e400", 200.0f },          { Param::size, "-1e400", 50.0f },
        { Param::size, "abc", std::nullopt },      { Param::size, "", std::nullopt },
        { Param::size, "nan", std::nullopt },      { Param::size, "NaN%", std::nullopt },
        { Param::highPass, "k", std::nullopt },    { Param::room, "Garage", std::nullopt },
    };
    Processor p;
    for (const auto& c : table)
    {
        const auto& def = defOf (c.param);
        const auto typed = typedValue (def, c.text);
        ASSERT_EQ (typed.has_value(), c.expected.has_value()) << def.id << " '" << c.text << "'";
        if (c.expected.has_value())
        {
            EXPECT_NEAR (*typed, *c.expected, 1.0e-4f) << def.id << " '" << c.text << "'";
        }
        // The host's text field: the same reading, and the default where the
        // text holds no value (rooms and switches take the framework's names there).
        if (def.kind == ParamKind::room || def.kind == ParamKind::toggle)
            continue;
        auto& param = p.parameter (c.param);
        EXPECT_NEAR (param.convertFrom0to1 (param.getValueForText (c.text)), c.expected.value_or (def.defaultValue),
                     0.01f * std::max (1.0f, std::abs (c.expected.value_or (def.defaultValue))))
            << def.id << " '" << c.text << "'";
    }
}

TEST (Parameters, NamesFromIdsOrDisplayNamesInAnyCase)
{
    for (const auto& def : parameterDefs)
    {
        const juce::String id (def.id), name (def.name);
        for (const auto& form : { id, id.toLowerCase(), name, name.toUpperCase(), name.removeCharacters (" ") })
            EXPECT_EQ (parameterNamed (form), &def) << form;
    }
    EXPECT_EQ (parameterNamed ("loudness"), nullptr);
    EXPECT_EQ (parameterNamed (""), nullptr);
}
