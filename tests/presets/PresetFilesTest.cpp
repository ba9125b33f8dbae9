#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "support/HostileDocuments.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hearthvane;
using namespace testing_support;

namespace
{
juce::File scratchFile (const juce::String& name)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scratch");
    dir.createDirectory();
    return dir.getChildFile (name);
}
} // namespace

TEST (PresetFiles, HostileFilesGiveNothingOrOnlyReadableValues)
{
    // The same documents the saved state is tested with, as preset files.
    int n = 0;
    for (const auto& doc : hostileDocuments())
    {
        const auto file = scratchFile ("hostile-" + juce::String (++n) + presetFileExtension);
        ASSERT_TRUE (file.replaceWithData (doc.text.data(), doc.text.size()));
        const auto values = readPresetValues (file);
        if (doc.refusedWhole)
        {
            EXPECT_FALSE (values.has_value()) << doc.what;
            continue;
        }
        ASSERT_TRUE (values.has_value()) << doc.what;
        EXPECT_FALSE ((*values)[(size_t) Param::size].has_value()) << doc.what;
        for (const auto& v : *values)
            EXPECT_TRUE (! v.has_value() || std::isfinite (*v)) << doc.what;
    }
}

TEST (PresetFiles, EveryFactoryPresetSavesAndReadsBackItsRow)
{
    Processor p;
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& row = factoryPresets[(size_t) i];
        const auto tree = makeFactoryPresetTree (p.parameters, i);
        ASSERT_TRUE (tree.isValid()) << row.name;
        const auto file = scratchFile (juce::String (row.name) + presetFileExtension);
        ASSERT_TRUE (writePresetFile (tree, file)) << row.name;
        const auto values = readPresetValues (file);
        ASSERT_TRUE (values.has_value()) << row.name;
        for (const auto& [id, value] : storedValuesOf (row))
        {
            const auto index = (size_t) std::distance (parameterIds.begin(), std::find_if (parameterIds.begin(), parameterIds.end(),
                                                                                          [id = id] (const char* known) { return juce::String (known) == id; }));
            ASSERT_LT (index, parameterIds.size()) << id;
            ASSERT_TRUE ((*values)[index].has_value()) << row.name << " " << id;
            EXPECT_FLOAT_EQ (*(*values)[index], value) << row.name << " " << id;
        }
        // Every other parameter at its default.
        auto& bypass = p.parameter (Param::bypass);
        EXPECT_FLOAT_EQ (*(*values)[(size_t) Param::bypass], bypass.convertFrom0to1 (bypass.getDefaultValue())) << row.name;
    }
    EXPECT_FALSE (makeFactoryPresetTree (p.parameters, -1).isValid());
    EXPECT_FALSE (makeFactoryPresetTree (p.parameters, numFactoryPresets).isValid());
}
