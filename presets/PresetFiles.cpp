#include "presets/PresetFiles.h"

#include "plugin/Parameters.h"
#include "presets/FactoryPresets.h"
#include "presets/SafeXml.h"

#include <cstdio>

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

bool writePresetFile (const juce::ValueTree& state, const juce::File& target)
{
    const auto xml = state.createXml();
    return xml != nullptr && xml->writeTo (target);
}

std::vector<juce::File> collectPresetFiles (const juce::File& folder, const juce::StringArray& externalPaths)
{
    std::vector<juce::File> files;
    // Only files that a load could open are listed: no pipes, devices,
    // dangling links or oversized files.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, presetFilePattern, juce::File::findFiles))
        if (isReadableUntrustedFile (entry.getFile()))
            files.push_back (entry.getFile());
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

namespace
{
juce::String encodedPathLine (const juce::String& path)
{
    if (! path.containsAnyOf ("\r\n") && ! path.startsWithChar ('%'))
        return path;
    return "%" + path.replace ("%", "%25").replace ("\r", "%0D").replace ("\n", "%0A");
}

juce::String decodedPathLine (const juce::String& line)
{
    if (! line.startsWithChar ('%'))
        return line;
    return line.substring (1).replace ("%0A", "\n").replace ("%0D", "\r").replace ("%25", "%");
}

juce::StringArray listLines (const juce::String& list)
{
    juce::StringArray lines;
    lines.addLines (list);
    lines.removeEmptyStrings (true);
    return lines;
}
} // namespace

juce::String withExternalPreset (const juce::String& list, const juce::String& path)
{
    auto lines = listLines (list);
    const auto line = encodedPathLine (path);
    if (! lines.contains (line))
        lines.add (line);
    return lines.joinIntoString ("\n");
}

juce::StringArray externalPresetPaths (const juce::String& list)
{
    juce::StringArray paths;
    for (const auto& line : listLines (list))
        paths.add (decodedPathLine (line));
    return paths;
}

bool setAsideIfDamaged (const juce::File& settingsFile)
{
    if (settingsFile == juce::File())
        return false;
    // lstat, so that a dangling or looping link counts as there.
    if (! settingsFile.exists() && ! settingsFile.isSymbolicLink())
        return true;
    if (const auto xml = parseUntrustedXmlFile (settingsFile); xml != nullptr && xml->hasTagName ("PROPERTIES"))
        return true;

    const auto aside = settingsFile.getSiblingFile (settingsFile.getFileName() + ".damaged").getNonexistentSibling (false);
    const bool moved = std::rename (settingsFile.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
    juce::Logger::writeToLog ("Hearthvane: the settings file " + settingsFile.getFullPathName() + " could not be read"
                              + (moved ? "; it was moved to " + aside.getFullPathName() + " and defaults are used"
                                       : " or moved aside; defaults are used and it is left untouched"));
    return moved;
}

juce::ValueTree makeFactoryPresetTree (juce::AudioProcessorValueTreeState& parameters, int index)
{
    if (index < 0 || index >= numFactoryPresets)
        return {};
    auto tree = parameters.copyState();
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        for (auto* known : parameterIds)
            if (id == known)
            {
                auto* p = parameters.getParameter (known);
                child.setProperty ("value", static_cast<double> (p->convertFrom0to1 (p->getDefaultValue())), nullptr);
                break;
            }
    }
    for (const auto& pair : storedValuesOf (factoryPresets[(size_t) index]))
        for (auto child : tree)
            if (child.getProperty ("id").toString() == pair.id)
                child.setProperty ("value", static_cast<double> (pair.value), nullptr);
    return tree;
}

} // namespace hearthvane
