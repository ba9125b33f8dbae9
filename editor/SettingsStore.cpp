#include "editor/SettingsStore.h"

#include "plugin/SafeXml.h"
#include "presets/SafeWrite.h"

#include <cerrno>
#include <cstdio>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace hearthvane
{

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Hearthvane";
    options.filenameSuffix = "settings";
    options.folderName = "Glasswing Studios";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

namespace
{
juce::String encodedPathLine (const juce::String& path)
{
    // A path that itself starts with "%" is encoded too, or decoding would take it for an encoded
    // line.
    if (! path.containsAnyOf ("\r\n") && ! path.startsWithChar ('%'))
        return path;
    // "%" is escaped first, so the escapes added after it stay intact: "/a%", LF, "b" becomes
    // "%/a%25%0Ab".
    return "%" + path.replace ("%", "%25").replace ("\r", "%0D").replace ("\n", "%0A");
}

juce::String decodedPathLine (const juce::String& line)
{
    if (! line.startsWithChar ('%'))
        return line;
    // "%25" is undone last: a literal "%0A" in a path is stored as "%250A" and must come back as
    // those three characters, not as a line break.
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

bool writeSettings (juce::PropertiesFile& settings)
{
    const auto file = settings.getFile();
    juce::XmlElement doc ("PROPERTIES");
    const auto& all = settings.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* value = doc.createNewChildElement ("VALUE");
        value->setAttribute ("name", all.getAllKeys()[i]);
        // A value that is XML (an audio device's setup, a saved state) is
        // kept as an element, as the framework writes it.
        const auto text = all.getAllValues()[i];
        if (auto element = text.trimStart().startsWithChar ('<') ? parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8()) : nullptr)
            value->addChildElement (element.release());
        else
            value->setAttribute ("val", text);
    }
    const auto text = doc.toString();
    if (file == juce::File() || ! file.getParentDirectory().createDirectory()
        || replaceFileContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8()) != WriteResult::written)
        return false;
    settings.setNeedsToBeSaved (false);
    return true;
}

juce::String withExternalPreset (const juce::String& list, const juce::String& path)
{
    auto lines = listLines (list);
    const auto line = encodedPathLine (path);
    // The comparison is between encoded lines and is case-sensitive, so paths that differ only in
    // case are both kept.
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

namespace
{
enum class AtTheName
{
    nothing,
    regularFile,
    somethingElse
};

// What the settings file's name leads to, links followed. A dangling link
// counts as nothing (a write goes through it and keeps it a link); a link
// that loops, a device, a FIFO, a socket or a folder as something else.
AtTheName whatIsAt (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile() ? AtTheName::regularFile : (file.exists() ? AtTheName::somethingElse : AtTheName::nothing);
#else
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info
    {};
    if (::lstat (path, &info) != 0)
        return AtTheName::nothing;
    if (::stat (path, &info) != 0)
        return errno == ENOENT ? AtTheName::nothing : AtTheName::somethingElse;
    return S_ISREG (info.st_mode) ? AtTheName::regularFile : AtTheName::somethingElse;
#endif
}
} // namespace

bool setAsideIfDamaged (const juce::File& settingsFile)
{
    if (settingsFile == juce::File())
        return false;
    switch (whatIsAt (settingsFile))
    {
        case AtTheName::nothing:
            return true;
        case AtTheName::somethingElse:
            // Never read, moved or replaced: the window keeps its settings in memory.
            juce::Logger::writeToLog ("Hearthvane: the settings file " + settingsFile.getFullPathName()
                                      + " is not a regular file; it is left as it is and the settings are kept in memory");
            return false;
        case AtTheName::regularFile:
            break;
    }
    if (const auto xml = parseUntrustedXmlFile (settingsFile); xml != nullptr && xml->hasTagName ("PROPERTIES"))
        return true;

    const auto aside = settingsFile.getSiblingFile (settingsFile.getFileName() + ".damaged").getNonexistentSibling (false);
    const bool moved = std::rename (settingsFile.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
    juce::Logger::writeToLog ("Hearthvane: the settings file " + settingsFile.getFullPathName() + " could not be read"
                              + (moved ? "; it was moved to " + aside.getFullPathName() + " and defaults are used"
                                       : " or moved aside; defaults are used and it is left untouched"));
    return moved;
}

UserSettings::UserSettings()
{
    const auto options = settingsOptions();
    store.setStorageParameters (options);
    // The framework's reader trusts the file; one that fails the strict reader
    // is set aside first, and if that is impossible it is never read at all.
    file = options.getDefaultFile();
    usable = setAsideIfDamaged (file);
}

juce::PropertiesFile* UserSettings::read() { return usable ? store.getUserSettings() : nullptr; }

void UserSettings::update (const std::function<void (juce::PropertiesFile&)>& change)
{
    auto* settings = read();
    // Without readable settings the change is dropped and its callback never runs.
    if (settings == nullptr)
        return;
    if (setAsideIfDamaged (file))
        settings->reload();
    change (*settings);
    writeSettings (*settings);
}

} // namespace hearthvane
