/*
 * Lists, reads and writes preset files, and builds the state tree of a factory preset. Reading a
 * file yields only optional values per parameter, while a factory preset yields a whole tree that
 * applyFactoryPreset hands to the processor.
 */
#include "presets/PresetFiles.h"

#include "plugin/Parameters.h"
#include "plugin/SafeXml.h"
#include "presets/FactoryPresets.h"

namespace hearthvane
{

juce::File getUserPresetsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Glasswing Studios")
                            .getChildFile ("Hearthvane")
                            .getChildFile ("Presets");
    folder.createDirectory();
    return folder;
}

juce::String presetDisplayName (const juce::File& file) { return file.getFileNameWithoutExtension(); }

WriteResult writePresetFile (const juce::ValueTree& state, const juce::File& target)
{
    const auto xml = state.createXml();
    if (xml == nullptr)
        return WriteResult::failed;
    // Kept in a local because toRawUTF8 points into this string; the byte count leaves out the
    // terminating null.
    const auto text = xml->toString();
    return replaceFileContents (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::vector<juce::File> collectPresetFiles (const juce::File& folder, const juce::StringArray& externalPaths)
{
    std::vector<juce::File> files;
    removeStaleTemporaries (folder);
    // Only files that a load could open are listed: no pipes, devices,
    // dangling links or oversized files.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, presetFilePattern, juce::File::findFiles))
        if (isReadableUntrustedFile (entry.getFile()))
            files.push_back (entry.getFile());
    // An external path may also lie inside the folder, so each is compared with the files already
    // found.
    for (const auto& line : externalPaths)
    {
        if (line.isEmpty() || ! juce::File::isAbsolutePath (line))
            continue;
        const juce::File file (line);
        if (isReadableUntrustedFile (file) && std::find (files.begin(), files.end(), file) == files.end())
            files.push_back (file);
    }
    std::sort (files.begin(), files.end());
    return files;
}

std::optional<StoredValues> readPresetValues (const juce::File& file)
{
    const auto xml = parseUntrustedXmlFile (file);
    // storedValuesIn accepts any root tag, so the tag is checked here. A matching root without
    // known parameters still gives a result, with every value empty.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("HearthvaneState"))
        return std::nullopt;
    return storedValuesIn (*xml);
}

juce::ValueTree makeFactoryPresetTree (juce::AudioProcessorValueTreeState& parameters, int index)
{
    if (index < 0 || index >= numFactoryPresets)
        return {};
    // copyState returns a separate tree, so the edits below leave the live parameters alone.
    auto tree = parameters.copyState();
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        for (auto* known : parameterIds)
            if (id == known)
            {
                auto* p = parameters.getParameter (known);
                // getDefaultValue is normalised to 0..1, while the tree stores plain values.
                child.setProperty ("value", static_cast<double> (p->convertFrom0to1 (p->getDefaultValue())), nullptr);
                break;
            }
    }
    // Must come after the defaults, which would otherwise overwrite the row's values. A ValueTree
    // is a handle to shared data, so setting a property on the by-value child changes the tree
    // itself.
    for (const auto& [param, value] : factoryPresets[(size_t) index].values)
        for (auto child : tree)
            if (child.getProperty ("id").toString() == idOf (param))
                child.setProperty ("value", static_cast<double> (value), nullptr);
    return tree;
}

} // namespace hearthvane
