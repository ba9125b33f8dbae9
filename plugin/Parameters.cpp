#include "plugin/Parameters.h"

#include "engine/RoomGeometry.h"
#include "presets/ValueText.h"

#include <cmath>

namespace hearthvane
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addFloat (Layout& layout, Param p, const char* name, float min, float max, float interval, float skew,
               float defaultValue, const char* label)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { idOf (p), 1 }, name, juce::NormalisableRange<float> (min, max, interval, skew),
        defaultValue, juce::AudioParameterFloatAttributes().withLabel (label)));
}

void addRoomChoice (Layout& layout, Param p, const char* name, int defaultIndex)
{
    juce::StringArray names;
    for (auto* room : roomNames)
        names.add (room);
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { idOf (p), 1 }, name, names, defaultIndex));
}

void addSwitch (Layout& layout, Param p, const char* name, bool automatable = true)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { idOf (p), 1 }, name, false, juce::AudioParameterBoolAttributes().withAutomatable (automatable)));
}
} // namespace

Layout createParameterLayout()
{
    Layout layout;
    addRoomChoice (layout, Param::room, "Room", 0);
    addRoomChoice (layout, Param::adjacent, "Adjacent Room", 2);
    addFloat (layout, Param::size, "Size", 50.0f, 200.0f, 0.1f, 1.0f, 100.0f, "%");
    addFloat (layout, Param::clutter, "Clutter", 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%");
    addFloat (layout, Param::crooked, "Crooked", 0.0f, 100.0f, 0.1f, 1.0f, 20.0f, "%");
    addFloat (layout, Param::reflection, "Reflection", 0.0f, 100.0f, 0.1f, 1.0f, 60.0f, "%");
    addFloat (layout, Param::damp, "Damp", 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%");
    addFloat (layout, Param::decay, "Decay", 0.15f, 8.0f, 0.01f, 0.45f, 1.4f, "s");
    addFloat (layout, Param::sourceX, "Source X", 0.0f, 100.0f, 0.1f, 1.0f, 24.0f, "%");
    addFloat (layout, Param::sourceY, "Source Y", 0.0f, 100.0f, 0.1f, 1.0f, 42.0f, "%");
    addFloat (layout, Param::listenerX, "Listener X", 0.0f, 100.0f, 0.1f, 1.0f, 73.0f, "%");
    addFloat (layout, Param::listenerY, "Listener Y", 0.0f, 100.0f, 0.1f, 1.0f, 65.0f, "%");
    addFloat (layout, Param::width, "Width", 0.0f, 100.0f, 0.1f, 1.0f, 80.0f, "%");
    addFloat (layout, Param::mix, "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 32.0f, "%");
    addFloat (layout, Param::door, "Open Door", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%");
    addSwitch (layout, Param::freeze, "Freeze");
    addSwitch (layout, Param::bloom, "Bloom");
    addSwitch (layout, Param::clear, "Clear");
    addFloat (layout, Param::highPass, "High Pass", 20.0f, 1200.0f, 1.0f, 0.4f, 45.0f, "Hz");
    addFloat (layout, Param::lowPass, "Low Pass", 800.0f, 20000.0f, 1.0f, 0.5f, 14000.0f, "Hz");
    addFloat (layout, Param::output, "Output", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, "dB");
    addSwitch (layout, Param::autoGain, "Auto Gain");
    addSwitch (layout, Param::bypass, "Bypass");
    addSwitch (layout, Param::lockMix, "Lock Mix", false);
    addSwitch (layout, Param::lockOutput, "Lock Output", false);
    return layout;
}

bool readFiniteValue (const juce::var& value, double& result)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        result = static_cast<double> (value);
        return std::isfinite (result);
    }
    if (! value.isString())
        return false;

    const auto utf8 = value.toString().toStdString();
    return parseFiniteNumber (utf8, result);
}

void dropNonFiniteValues (juce::ValueTree& state)
{
    static const juce::Identifier valueProperty ("value");
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);
        double v = 0.0;
        if (child.hasType ("PARAM") && ! readFiniteValue (child.getProperty (valueProperty), v))
            state.removeChild (i, nullptr);
    }
}

void addMissingValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* id : parameterIds)
    {
        if (state.getChildWithProperty ("id", juce::String (id)).isValid())
            continue;
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", juce::String (id), nullptr);
        child.setProperty ("value", static_cast<double> (parameters.getRawParameterValue (id)->load()), nullptr);
        state.appendChild (child, nullptr);
    }
}

} // namespace hearthvane
