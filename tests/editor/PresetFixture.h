#pragma once

// The editor's preset row, settings and About panel, tested on a processor
// with an editor open, in a home of the test's own.
#include "editor/Editor.h"
#include "editor/SettingsStore.h"
#include "plugin/StoredValues.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "support/FailingDisk.h"
#include "support/HostileDocuments.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace testing_support
{
using namespace hearthvane;

// Each test process has a home of its own (see the test main), so this never collides.
inline juce::File scratch() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scratch"); }

// Each test starts with no presets folder, no settings file and a fresh scratch folder.
struct PresetFixture : ::testing::Test
{
    void SetUp() override
    {
        getUserPresetsFolder().deleteRecursively();
        settingsOptions().getDefaultFile().deleteFile();
        scratch().deleteRecursively();
        scratch().createDirectory();
        processor = std::make_unique<Processor>();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        getUserPresetsFolder().deleteRecursively();
        scratch().deleteRecursively();
    }

    Editor& open()
    {
        editor = std::make_unique<Editor> (*processor);
        editor->alertHook = [this] (const juce::String& m) { alerts.add (m); };
        editor->confirmHook = [] (const juce::String&, std::function<void (bool)> reply) { reply (true); };
        return *editor;
    }

    juce::File writeFile (const juce::File& f, const juce::String& text)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    std::unique_ptr<Processor> processor;
    std::unique_ptr<Editor> editor;
    juce::StringArray alerts;
};

inline float defaultOf (Processor& p, Param id)
{
    auto& param = p.parameter (id);
    return param.convertFrom0to1 (param.getDefaultValue());
}
} // namespace testing_support
