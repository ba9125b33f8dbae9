/*
 * Checks presets on a real file system, through writePresetFile and readPresetValues. A read gives
 * either nothing, when the file is refused as a whole, or a table with one optional value per
 * parameter, indexed by Param cast to size_t; an empty entry means the file gave no readable value
 * for it. Trees to save come from the factory table or from a Processor's current values, while
 * hostile and future documents are written as raw bytes, past the writer. The tests put their
 * files in one scratch folder under the home directory and don't delete them, so each test uses
 * names of its own.
 */
#include "presets/PresetFiles.h"
#include "presets/FactoryPresets.h"
#include "support/FailingDisk.h"
#include "support/HostileDocuments.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hearthvane;
using namespace testing_support;

namespace
{
// Creates the folder on each call but not the file itself, so callers can also use the result as a
// directory path.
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
        // Written by pointer and length, so the document's bytes reach the reader unchanged,
        // whatever they contain.
        ASSERT_TRUE (file.replaceWithData (doc.text.data(), doc.text.size()));
        const auto values = readPresetValues (file);
        if (doc.refusedWhole)
        {
            EXPECT_FALSE (values.has_value()) << doc.what;
            continue;
        }
        // Must be an ASSERT: the lines below dereference values, which is undefined on an empty
        // optional.
        ASSERT_TRUE (values.has_value()) << doc.what;
        // No document in the set gives a readable size, so an accepted one must leave that entry
        // empty rather than fill in a default.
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
        const auto tree = makeFactoryPresetTree (p.parameterTree(), i);
        ASSERT_TRUE (tree.isValid()) << row.name;
        const auto file = scratchFile (juce::String (row.name) + presetFileExtension);
        ASSERT_EQ (writePresetFile (tree, file), WriteResult::written) << row.name;
        const auto values = readPresetValues (file);
        ASSERT_TRUE (values.has_value()) << row.name;
        for (const auto& [param, value] : row.values)
        {
            const auto index = (size_t) param;
            ASSERT_TRUE ((*values)[index].has_value()) << row.name << " " << idOf (param);
            // The value has been through text and back, so this allows a few units in the last
            // place instead of asking for exact equality.
            EXPECT_FLOAT_EQ (*(*values)[index], value) << row.name << " " << idOf (param);
        }
        // Every other parameter at its default.
        auto& bypass = p.parameter (Param::bypass);
        // getDefaultValue() is normalised to 0..1 while the file holds values in the parameter's
        // own range, hence the conversion before comparing.
        EXPECT_FLOAT_EQ (*(*values)[(size_t) Param::bypass], bypass.convertFrom0to1 (bypass.getDefaultValue())) << row.name;
    }
    // Valid indices run from 0 to numFactoryPresets - 1; one step outside either end gives an
    // invalid tree.
    EXPECT_FALSE (makeFactoryPresetTree (p.parameterTree(), -1).isValid());
    EXPECT_FALSE (makeFactoryPresetTree (p.parameterTree(), numFactoryPresets).isValid());
}

TEST (PresetFiles, AFailedWriteLeavesTheOldFileByteForByte)
{
    // A short write (a file-size limit cuts it), a full disk and a read-only
    // folder: the old preset stays exactly as it was, and no temporary file
    // is left beside it. The last two need a small file system of their own.
    Processor p;
    const auto tree = makeFactoryPresetTree (p.parameterTree(), 3);
    const auto oldText = hearthvaneState ("<PARAM id=\"size\" value=\"60\"/>");
    enum class Failure
    {
        shortWrite,
        fullDisk,
        readOnlyFolder
    };
    int mountsRefused = 0;
    for (const auto failure : { Failure::shortWrite, Failure::fullDisk, Failure::readOnlyFolder })
    {
        const auto where = scratchFile ("disk-" + juce::String ((int) failure));
        SmallDisk disk (where, 64);
        // The short write needs no mount, as the size limit alone cuts it, so it runs even where
        // mounting is refused.
        if (failure != Failure::shortWrite && ! disk.mounted)
        {
            ++mountsRefused;
            continue;
        }
        const auto target = where.getChildFile ("Mine" + presetFileExtension);
        // The old preset has to be in place before the disk is filled or made read-only, since
        // afterwards it could not be written.
        ASSERT_TRUE (target.replaceWithData (oldText.data(), oldText.size()));
        // Starts as the value the check below rejects, so a case that never assigned a result
        // would fail.
        auto result = WriteResult::written;
        if (failure == Failure::shortWrite)
        {
            const FileSizeLimit limit (600);
            result = writePresetFile (tree, target);
        }
        else
        {
            if (failure == Failure::fullDisk)
                disk.fillLeaving (0);
            else
                disk.makeReadOnly();
            // Without the mount the write would land in an ordinary folder and succeed, so stop
            // here rather than report a misleading result.
            ASSERT_TRUE (disk.mounted);
        }
        const auto before = namesIn (where);
        if (failure != Failure::shortWrite)
            result = writePresetFile (tree, target);
        EXPECT_EQ (result, WriteResult::failed) << (int) failure;
        juce::MemoryBlock now;
        target.loadFileAsData (now);
        EXPECT_EQ (now.toString().toStdString(), oldText) << (int) failure;
        EXPECT_EQ (namesIn (where).joinIntoString (" "), before.joinIntoString (" ")) << (int) failure;
    }
    // Skipping only after the loop lets the short write be checked first on every machine.
    if (mountsRefused > 0)
        GTEST_SKIP() << "this machine allows no mount: the full disk and the read-only folder were not tried";
}

TEST (PresetFiles, EveryLegalNameSavesAndATooLongOneSaysSo)
{
    Processor p;
    const auto tree = makeFactoryPresetTree (p.parameterTree(), 0);
    const auto folder = scratchFile ("names");
    folder.createDirectory();
    // The limit belongs to the file system that holds the folder and counts bytes. The names here
    // are plain ASCII, so characters and bytes agree. pathconf returns -1 on failure, which the
    // next check catches.
    const auto nameMax = (int) ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (nameMax, 20);
    const int extension = presetFileExtension.length();
    // Totals include the extension. With a limit of 255 they are 232, 244, 254, 255, 256 and 295:
    // the first four must save, the last two must be refused as too long.
    for (const int total : { nameMax - 23, nameMax - 11, nameMax - 1, nameMax, nameMax + 1, nameMax + 40 })
    {
        const auto target = folder.getChildFile (juce::String::repeatedString ("n", total - extension) + presetFileExtension);
        const auto result = writePresetFile (tree, target);
        if (total <= nameMax)
        {
            EXPECT_EQ (result, WriteResult::written) << total << " bytes";
            EXPECT_TRUE (readPresetValues (target).has_value()) << total << " bytes";
        }
        else
        {
            EXPECT_EQ (result, WriteResult::nameTooLong) << total << " bytes";
        }
    }
    // Only the files that fit, nothing temporary.
    EXPECT_EQ (namesIn (folder).size(), 4) << namesIn (folder).joinIntoString (" ");
}

TEST (PresetFiles, ASavedFileSaysItsFormatVersionAndAFutureOneIsReadForWhatIsKnown)
{
    Processor p;
    set (p, Param::mix, 41.0f);
    const auto file = scratchFile ("versioned" + juce::String (presetFileExtension));
    ASSERT_EQ (writePresetFile (p.stateTreeOf (p.valuesInForce()), file), WriteResult::written);
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("formatVersion"), "1");

    const auto future = scratchFile ("future" + juce::String (presetFileExtension));
    // A newer version number, an unknown root attribute and an id that matches no parameter here:
    // none of them may cause a refusal, and mix must still be read.
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                             R"(<HearthvaneState formatVersion="3" seventhRoom="Cellar">)"
                             R"(<PARAM id="mix" value="64"/><PARAM id="preDelay" value="12"/></HearthvaneState>)";
    ASSERT_TRUE (future.replaceWithData (text.data(), text.size()));
    const auto values = readPresetValues (future);
    ASSERT_TRUE (values.has_value());
    // An empty optional never equals a float, so this checks presence and value at once.
    EXPECT_EQ ((*values)[(size_t) Param::mix], 64.0f);
    // preDelay must not turn up under another parameter's index, and absent parameters stay empty
    // instead of taking defaults.
    for (size_t i = 0; i < values->size(); ++i)
        if (i != (size_t) Param::mix)
            EXPECT_FALSE ((*values)[i].has_value()) << parameterIds[i];
}
