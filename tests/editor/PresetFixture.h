#pragma once

// The preset row on a processor with no window, and the editor's settings and
// About panel with a window open, each in a home of the test's own.
#include "editor/Editor.h"
#include "editor/SettingsStore.h"
#include "plugin/StoredValues.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "support/EditorHelpers.h"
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
        row.reset();
        rowSettings.reset();
        editor.reset();
        processor.reset();
        getUserPresetsFolder().deleteRecursively();
        scratch().deleteRecursively();
    }

    // The preset row alone, with the settings file as a window would read it.
    PresetRow& openRow()
    {
        row.reset();
        rowSettings = std::make_unique<UserSettings>();
        row = std::make_unique<PresetRow> (*processor, *rowSettings, dialogs);
        return *row;
    }

    Editor& open()
    {
        editor = std::make_unique<Editor> (*processor, dialogs);
        return *editor;
    }

    juce::File writeFile (const juce::File& f, const juce::String& text)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    // Alerts are collected, and every question to replace a file is answered yes.
    TestDialogs dialogs;
    juce::StringArray& alerts = dialogs.alerts;
    std::unique_ptr<Processor> processor;
    std::unique_ptr<UserSettings> rowSettings;
    std::unique_ptr<PresetRow> row;
    std::unique_ptr<Editor> editor;
};

inline float defaultOf (Processor& p, Param id)
{
    auto& param = p.parameter (id);
    return param.convertFrom0to1 (param.getDefaultValue());
}
} // namespace testing_support
