// The editor's settings file: what it keeps, how it survives damage and failed writes.
#include "editor/PresetFixture.h"

using namespace hearthvane;
using namespace testing_support;

TEST_F (PresetFixture, FailedSettingsWritesKeepTheOldFile)
{
    // A settings file with a long list of presets from elsewhere, about 6 KB.
    const auto settingsFile = settingsOptions().getDefaultFile();
    const auto folder = settingsFile.getParentDirectory();
    const auto writeLongSettings = [] {
        juce::PropertiesFile file (settingsOptions());
        juce::String list;
        for (int i = 0; i < 60; ++i)
            list = withExternalPreset (
                list, "/home/someone/Music/Presets from elsewhere/Remembered preset number " + juce::String (i) + ".hearthvane");
        file.setValue ("externalUserPresets", list);
        file.setValue ("palette", 2);
        return writeSettings (file);
    };
    const auto tryAPaletteChange = [&] (const std::function<void()>& breakTheDisk) {
        auto& e = open(); // writes its own keys once, as it opens
        const auto old = settingsFile.loadFileAsString();
        breakTheDisk();
        const auto names = namesIn (folder).joinIntoString (" ");
        press (buttonTitled (e, "Shuffle Colors"));
        editor.reset();
        EXPECT_EQ (settingsFile.loadFileAsString(), old);
        EXPECT_EQ (namesIn (folder).joinIntoString (" "), names);
        EXPECT_TRUE (alerts.isEmpty());
    };

    ASSERT_TRUE (writeLongSettings());
    ASSERT_GT (settingsFile.getSize(), 4096);
    {
        // A short write: the disk takes the first 4 KB.
        std::unique_ptr<FileSizeLimit> limit;
        tryAPaletteChange ([&] { limit = std::make_unique<FileSizeLimit> (4096); });
    }
    EXPECT_EQ (open().look().palette(), 2); // the next window reads it as it was
    editor.reset();

    // A disk with one block left, on a file system of the settings folder's own.
    folder.deleteRecursively();
    SmallDisk disk (folder, 64);
    if (! disk.mounted)
        GTEST_SKIP() << "this machine allows no mount: the nearly full disk was not tried";
    ASSERT_TRUE (writeLongSettings());
    tryAPaletteChange ([&] { disk.fillLeaving (4096); });
    EXPECT_EQ (open().look().palette(), 2);
}

TEST_F (PresetFixture, SettingsAreClampedAndPaletteMenuWorks)
{
    {
        juce::PropertiesFile file (settingsOptions());
        file.setValue ("palette", 7);
        file.setValue ("previousPalette", -2);
        file.setValue ("reducedMotion", true);
        ASSERT_TRUE (writeSettings (file));
    }
    auto& e = open();
    EXPECT_EQ (e.look().palette(), 3);
    EXPECT_EQ (e.look().previousPalette(), 0);
    EXPECT_TRUE (e.look().reducedMotion());

    e.chooseSetting (SettingsChoice::previousPalette); // previous palette: swap
    EXPECT_EQ (e.look().palette(), 0);
    EXPECT_EQ (e.look().previousPalette(), 3);
    e.chooseSetting (SettingsChoice::previousPalette);
    EXPECT_EQ (e.look().palette(), 3);
    e.chooseSetting (SettingsChoice::defaultPalette); // default palette
    EXPECT_EQ (e.look().palette(), 0);
    EXPECT_EQ (e.look().previousPalette(), 3);
    e.chooseSetting (SettingsChoice::defaultPalette);
    EXPECT_EQ (e.look().previousPalette(), 0);
    e.chooseSetting (SettingsChoice::reducedMotion);
    EXPECT_FALSE (e.look().reducedMotion());

    press (buttonTitled (e, "Shuffle Colors"));
    const int shown = e.look().palette();
    editor.reset(); // the settings are saved when the editor closes
    juce::PropertiesFile onDisk (settingsOptions());
    EXPECT_EQ (onDisk.getIntValue ("palette"), shown);
    EXPECT_FALSE (onDisk.getBoolValue ("reducedMotion"));
}

TEST_F (PresetFixture, UnwritableSettingsDegradeSilently)
{
    // The settings folder's place is taken by a plain file: nothing can be stored.
    const auto settingsFile = settingsOptions().getDefaultFile();
    settingsFile.getParentDirectory().deleteRecursively();
    settingsFile.getParentDirectory().replaceWithText ("in the way");
    auto& e = open();
    EXPECT_EQ (e.look().palette(), 0);
    press (buttonTitled (e, "Shuffle Colors"));
    EXPECT_NE (e.look().palette(), 0); // still changes on screen
    const auto outside = scratch().getChildFile ("Elsewhere.hearthvane");
    saveAs (rowOf (e), dialogs, outside);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (alerts.isEmpty());
    editor.reset();
    EXPECT_EQ (settingsFile.getParentDirectory().loadFileAsString(), "in the way");
    settingsFile.getParentDirectory().deleteFile();
}

TEST_F (PresetFixture, TwoEditorsNeverEraseEachOthersKeys)
{
    Processor other;
    auto& a = open();
    auto b = std::make_unique<Editor> (other, dialogs);
    const auto first = scratch().getChildFile ("one/First.hearthvane");
    const auto second = scratch().getChildFile ("two/Second.hearthvane");
    first.getParentDirectory().createDirectory();
    second.getParentDirectory().createDirectory();

    saveAs (rowOf (a), dialogs, first);
    press (buttonTitled (*b, "Shuffle Colors")); // b read the file before a's save
    saveAs (rowOf (*b), dialogs, second);
    press (buttonTitled (a, "Shuffle Colors"));
    const int lastPalette = a.look().palette();
    b.reset();
    editor.reset();

    juce::PropertiesFile onDisk (settingsOptions());
    const auto paths = externalPresetPaths (onDisk.getValue ("externalUserPresets"));
    EXPECT_TRUE (paths.contains (first.getFullPathName())) << paths.joinIntoString ("|");
    EXPECT_TRUE (paths.contains (second.getFullPathName())) << paths.joinIntoString ("|");
    EXPECT_EQ (onDisk.getIntValue ("palette"), lastPalette);

    // A third editor lists both.
    auto& c = open();
    EXPECT_EQ (rowOf (c).userPresetFiles().size(), 2u);
}

TEST_F (PresetFixture, DamagedSettingsAreSetAsideNotOverwritten)
{
    const auto file = settingsOptions().getDefaultFile();
    const std::string damaged[] {
        "<PROPERTIES><?x?><VALUE name=\"palette\" val=\"2\"/></PROPERTIES>",
        "<!DOCTYPE PROPERTIES [<!ENTITY e \"&e;\">]><PROPERTIES><VALUE name=\"palette\" val=\"&e;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"palette\" val=\"2\xc3",
        std::string ("\x00\x00\x00\x00junk", 8),
        "<OTHER/>",
    };
    for (const auto& text : damaged)
    {
        file.getParentDirectory().deleteRecursively();
        file.getParentDirectory().createDirectory();
        file.replaceWithData (text.data(), text.size());
        {
            auto& e = open();
            EXPECT_EQ (e.look().palette(), 0);
            press (buttonTitled (e, "Shuffle Colors"));
            editor.reset();
        }
        const auto aside = file.getSiblingFile ("Hearthvane.settings.damaged");
        ASSERT_TRUE (aside.existsAsFile()) << text;
        juce::MemoryBlock kept;
        aside.loadFileAsData (kept);
        EXPECT_EQ (kept, juce::MemoryBlock (text.data(), text.size()));
        // The editor then writes a fresh file beside it.
        EXPECT_TRUE (juce::PropertiesFile (settingsOptions()).containsKey ("palette"));
    }

    // A pipe in the file's place is set aside too, without waiting for a writer.
    file.getParentDirectory().deleteRecursively();
    file.getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    open();
    editor.reset();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (PresetFixture, ExternalPathsSurviveAnyFileName)
{
    // An old settings file's plain line still loads.
    const auto plain = writeFile (scratch().getChildFile ("plain/Old.hearthvane"), stateXml (""));
    {
        juce::PropertiesFile file (settingsOptions());
        file.setValue ("externalUserPresets", plain.getFullPathName());
        ASSERT_TRUE (writeSettings (file));
    }
    auto& e = open();
    const auto odd = scratch().getChildFile ("line\nbreak/%41 Hall\r.hearthvane");
    odd.getParentDirectory().createDirectory();
    saveAs (rowOf (e), dialogs, odd);
    ASSERT_TRUE (odd.existsAsFile());
    editor.reset();

    auto& again = open();
    ASSERT_EQ (rowOf (again).userPresetFiles().size(), 2u);
    EXPECT_TRUE (std::find (rowOf (again).userPresetFiles().begin(), rowOf (again).userPresetFiles().end(), odd)
                 != rowOf (again).userPresetFiles().end());
    EXPECT_TRUE (std::find (rowOf (again).userPresetFiles().begin(), rowOf (again).userPresetFiles().end(), plain)
                 != rowOf (again).userPresetFiles().end());
    EXPECT_EQ (externalPresetPaths (withExternalPreset (withExternalPreset ({}, odd.getFullPathName()), odd.getFullPathName())),
               juce::StringArray (odd.getFullPathName()));
}
