#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace hearthvane
{

// The editor's own settings file: the palette, Reduced Motion and the preset
// files remembered from outside the presets folder.

// Where the settings file lives and how it is read: "Hearthvane.settings"
// in the "Glasswing Studios" folder of the user's settings, as XML. The
// framework never writes it: writeSettings does.
juce::PropertiesFile::Options settingsOptions();

// Writes the settings in the framework's own XML layout, replacing the file
// only once the new one is complete (see replaceFileContents): a failed write
// leaves the old file as it was, and the settings marked as still to save.
bool writeSettings (juce::PropertiesFile& settings);

// Appends a path to the newline-separated external list unless it is there.
// A path that a plain line cannot hold (one with a line break) is written as
// "%" and the path with "%", CR and LF percent-encoded; no absolute path
// starts with "%", so lines of the plain form read as they always did.
juce::String withExternalPreset (const juce::String& list, const juce::String& path);

// The paths of the external list, decoded.
juce::StringArray externalPresetPaths (const juce::String& list);

// Makes the settings file safe for the framework's reader: a file that the
// strict reader refuses is renamed aside, with a note in the framework's log.
// A name (or a link) that leads to anything but a regular file (a device, a
// FIFO, a socket, a folder, a link that loops) is left as it is. Returns true
// when the file is now absent (a dangling link counts so) or well-formed.
bool setAsideIfDamaged (const juce::File& settingsFile);

// One window's view of the settings file: read once when the window opens,
// and every change written at once.
class UserSettings
{
public:
    UserSettings();

    // The settings as read, or null when they are unavailable or could not
    // be made safe to read.
    juce::PropertiesFile* read();

    // Re-reads the file, applies the change and saves at once. Another
    // window, here or in another host, may have written since this one read
    // the file: only the keys that the change sets are replaced.
    void update (const std::function<void (juce::PropertiesFile&)>& change);

private:
    juce::ApplicationProperties store;
    juce::File file;
    bool usable = false;
};

} // namespace hearthvane
