/*
 * Loads the LV2 bundle through JUCE's own LV2 hosting and checks that the presets it offers match
 * the preset table. One instance serves every program: select it, process a silent block, save the
 * state, then decode the wrapper's text into values by parameter id. Those are compared with the
 * table's defaults overlaid by the preset's values. State saved before the block would not yet
 * show the preset.
 */
#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/Parameters.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// The environment variable wins; the macro of the same name is the path used when it is unset.
const juce::File lv2Bundle { juce::SystemStats::getEnvironmentVariable ("HEARTHVANE_LV2_BUNDLE", HEARTHVANE_LV2_BUNDLE) };

// The plug-in's own state inside what an LV2 host saved: the wrapper's base64
// string, decoded and read as parameter values by id.
std::map<juce::String, double> pluginValuesIn (const juce::String& hostState)
{
    // Text that does not decode leaves this map empty, which the caller's size check reports as a
    // failure.
    std::map<juce::String, double> values;
    const auto afterKey = hostState.fromFirstOccurrenceOf (":StateString>", false, false);
    const auto text = afterKey.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text))
        return values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    return values;
}
} // namespace

TEST (HostedLv2Module, OffersTheFactoryPresetsWithTheValuesTheMenuSets)
{
    ASSERT_TRUE (lv2Bundle.isDirectory()) << lv2Bundle.getFullPathName();
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, lv2Bundle.getFullPathName());
    ASSERT_EQ (types.size(), 1);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    ASSERT_EQ (instance->getNumPrograms(), hearthvane::numFactoryPresets);
    // A preset is port values, which the plug-in reads as it runs.
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    std::set<juce::String> offered;
    for (int program = 0; program < instance->getNumPrograms(); ++program)
    {
        const auto name = instance->getProgramName (program);
        // Two programs with one name would both pass the lookup below; the set collapses them, so
        // the final count exposes it.
        offered.insert (name);
        const auto* preset = std::find_if (hearthvane::factoryPresets.begin(), hearthvane::factoryPresets.end(),
                                           [&] (const auto& p) { return name == p.name; });
        ASSERT_NE (preset, hearthvane::factoryPresets.end()) << name;

        instance->setCurrentProgram (program);
        // The buffer still holds the previous program's output, which would otherwise be this
        // block's input.
        audio.clear();
        instance->processBlock (audio, midi);
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        const auto values = pluginValuesIn (saved.toString());

        // The menu on a fresh instance: the preset's eleven values and every
        // other parameter at its default (the switches stay as they were: off).
        std::map<juce::String, double> expected;
        for (const auto& def : hearthvane::parameterDefs)
            expected[def.id] = def.defaultValue;
        for (const auto& pair : preset->values)
            expected[hearthvane::idOf (pair.param)] = pair.value;
        ASSERT_EQ (values.size(), (size_t) hearthvane::numParameters) << name;
        for (const auto& [id, value] : expected)
        {
            ASSERT_TRUE (values.count (id) == 1) << name << ": " << id;
            // The tolerance is relative above 1 and absolute below: 150 may be off by 0.15, 0.3 by
            // 0.001.
            EXPECT_NEAR (values.at (id), value, 1.0e-3 * std::max (1.0, std::abs (value))) << name << ": " << id;
        }
    }
    EXPECT_EQ (offered.size(), (size_t) hearthvane::numFactoryPresets);
}
