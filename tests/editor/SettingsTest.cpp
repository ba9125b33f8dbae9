// The editor's settings file: what it keeps, how it survives damage and failed writes.
#include "editor/PresetFixture.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace hearthvane;
using namespace testing_support;

// Runs the same palette change against two kinds of failed write, a file size limit and a nearly
// full disk. In both, the save made as the editor closes must leave the old file's text unchanged,
// leave no extra file in the folder and raise no alert.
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
    // The order matters: the editor opens while the disk still works, so its own first write is
    // already part of the old text. Names are listed after breakTheDisk, so a file which that step
    // itself adds to the folder is not taken for a leftover of the failed save.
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
    // The file has to be longer than the 4096 byte limit used below, or the write would fit and
    // nothing would fail.
    ASSERT_GT (settingsFile.getSize(), 4096);
    {
        // A short write: the disk takes the first 4 KB.
        std::unique_ptr<FileSizeLimit> limit;
        // The limit is held outside the lambda so that it still applies when tryAPaletteChange
        // closes the editor, and is gone by the time the next editor opens.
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
        // Out of range numbers in the file go to the nearest end of 0 to 3: the stored 7 is read
        // as 3 and the stored -2 as 0.
        file.setValue ("palette", 7);
        file.setValue ("previousPalette", -2);
        file.setValue ("reducedMotion", true);
        ASSERT_TRUE (writeSettings (file));
    }
    auto& e = open();
    EXPECT_EQ (e.look().palette(), 3);
    EXPECT_EQ (e.look().previousPalette(), 0);
    EXPECT_TRUE (e.look().reducedMotion());

    // The pair (palette, previous) goes from (3, 0) to (0, 3), and back to (3, 0) on the second
    // choice.
    e.chooseSetting (SettingsChoice::previousPalette); // previous palette: swap
    EXPECT_EQ (e.look().palette(), 0);
    EXPECT_EQ (e.look().previousPalette(), 3);
    e.chooseSetting (SettingsChoice::previousPalette);
    EXPECT_EQ (e.look().palette(), 3);
    e.chooseSetting (SettingsChoice::defaultPalette); // default palette
    EXPECT_EQ (e.look().palette(), 0);
    EXPECT_EQ (e.look().previousPalette(), 3);
    // Choosing the default while it is already shown still moves the current palette into
    // previous, so the pair (0, 3) becomes (0, 0).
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
    // The blocking file must keep its content: making room for the folder by replacing it would
    // destroy something the editor did not write.
    EXPECT_EQ (settingsFile.getParentDirectory().loadFileAsString(), "in the way");
    settingsFile.getParentDirectory().deleteFile();
}

// Both editors load the settings as they open, and each then saves something the other has not
// seen. A save that wrote back a whole remembered copy would drop the other's preset, so a write
// has to take in what is on disk at that time.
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
    // Some samples still contain a readable palette value of 2, so a reader that salvages what it
    // can would be noticed below. The one with null bytes is given its length, 8, because a
    // std::string made from the bare literal would stop at the first null and be empty.
    const std::string damaged[] {
        "<PROPERTIES><?x?><VALUE name=\"palette\" val=\"2\"/></PROPERTIES>",
        "<!DOCTYPE PROPERTIES [<!ENTITY e \"&e;\">]><PROPERTIES><VALUE name=\"palette\" val=\"&e;\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"palette\" val=\"2\xc3",
        std::string ("\x00\x00\x00\x00junk", 8),
        "<OTHER/>",
    };
    for (const auto& text : damaged)
    {
        // A fresh folder per sample, so that the set-aside copy found below cannot be one left
        // from the sample before.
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
}

TEST_F (PresetFixture, ASettingsNameLeadingToNoRegularFileIsLeftAsItIs)
{
    // A device (as people link dotfiles to /dev/null), a pipe, a link to
    // either, a link that loops: never read (a pipe would wait for a writer),
    // moved or replaced; the window keeps its settings in memory.
    const auto file = settingsOptions().getDefaultFile();
    const auto folder = file.getParentDirectory();
    const auto fifo = folder.getSiblingFile ("a-pipe");
    struct Case
    {
        const char* name;
        // Returns nothing because the ASSERT macros inside need a void function. They leave only
        // that function, so the lstat check after make() is what stops the test if the entry was
        // not created.
        std::function<void()> make;
    };
    const Case cases[] {
        { "a link to /dev/null", [&] { ASSERT_EQ (::symlink ("/dev/null", file.getFullPathName().toRawUTF8()), 0); } },
        { "a pipe", [&] { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "a link to a pipe",
          [&] {
              ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
              ASSERT_EQ (::symlink (fifo.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
          } },
        { "a link that loops", [&] { ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0); } },
        { "a folder", [&] { ASSERT_TRUE (file.createDirectory()); } },
    };
    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        // The pipe lies beside the folder, not in it, so deleting the folder does not remove it,
        // and mkfifo fails on a name that exists.
        fifo.deleteFile();
        folder.createDirectory();
        c.make();
        struct stat before
        {};
        // lstat describes the link itself. stat would report /dev/null or the pipe behind it, and
        // would fail on the link that loops.
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &before), 0) << c.name;
        {
            auto& e = open();
            const int palette = e.look().palette();
            press (buttonTitled (e, "Shuffle Colors"));
            EXPECT_NE (e.look().palette(), palette) << c.name << ": the change is kept in memory";
            editor.reset();
        }
        struct stat after
        {};
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &after), 0) << c.name;
        EXPECT_EQ (after.st_ino, before.st_ino) << c.name << ": replaced";
        EXPECT_EQ (after.st_mode, before.st_mode) << c.name;
        // The entry itself is the one child: no set-aside copy or visible temporary file may
        // appear next to it.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles), 1) << c.name;
    }
    folder.deleteRecursively();
    fifo.deleteFile();
}

TEST_F (PresetFixture, ASettingsLinkToAFileIsWrittenThroughAndStaysALink)
{
    // Dotfiles kept in a repository: the link stays, its target takes the
    // settings, whether or not it exists yet.
    const auto file = settingsOptions().getDefaultFile();
    const auto folder = file.getParentDirectory();
    const auto target = folder.getSiblingFile ("kept-settings.xml");
    // With false the link points at nothing when the editor opens, so the save must create the
    // target rather than treat the link as damage.
    for (const bool targetExists : { false, true })
    {
        folder.deleteRecursively();
        target.deleteFile();
        folder.createDirectory();
        if (targetExists)
            ASSERT_TRUE (target.replaceWithText ("<PROPERTIES/>"));
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
        press (buttonTitled (open(), "Shuffle Colors"));
        editor.reset();
        // A save that renames a finished temporary file onto the link's own name would turn the
        // link into a plain file.
        EXPECT_TRUE (file.isSymbolicLink()) << targetExists;
        EXPECT_TRUE (juce::PropertiesFile (target, settingsOptions()).containsKey ("palette")) << targetExists;
    }
    folder.deleteRecursively();
    target.deleteFile();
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
    // The name holds a line feed, a carriage return and a percent sequence. Stored raw, the first
    // could split one path into two, and %41 would come back as A if it were decoded without
    // having been encoded.
    const auto odd = scratch().getChildFile ("line\nbreak/%41 Hall\r.hearthvane");
    odd.getParentDirectory().createDirectory();
    saveAs (rowOf (e), dialogs, odd);
    ASSERT_TRUE (odd.existsAsFile());
    editor.reset();

    auto& again = open();
    // Two means the old plain line and the odd path each came back as one entry; a path broken at
    // its line feed would change the count.
    ASSERT_EQ (rowOf (again).userPresetFiles().size(), 2u);
    EXPECT_TRUE (std::find (rowOf (again).userPresetFiles().begin(), rowOf (again).userPresetFiles().end(), odd)
                 != rowOf (again).userPresetFiles().end());
    EXPECT_TRUE (std::find (rowOf (again).userPresetFiles().begin(), rowOf (again).userPresetFiles().end(), plain)
                 != rowOf (again).userPresetFiles().end());
    EXPECT_EQ (externalPresetPaths (withExternalPreset (withExternalPreset ({}, odd.getFullPathName()), odd.getFullPathName())),
               juce::StringArray (odd.getFullPathName()));
}
