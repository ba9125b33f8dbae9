#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace hearthvane
{

inline const juce::String presetFileExtension = ".hearthvane";
inline const juce::String presetFilePattern = "*.hearthvane";

// "Presets" inside "Hearthvane" inside "Glasswing Studios" in the user's
// application data folder; asks for it to be created on every call.
juce::File getUserPresetsFolder();

// A preset's display name: its file name without the extension.
juce::String presetDisplayName (const juce::File&);

// Writes the tree as XML through a temporary file moved over the target, so a
// failed save leaves an existing file as it was.
bool writePresetFile (const juce::ValueTree& state, const juce::File& target);

// The files directly inside the folder, plus the existing external files,
// without repeats, sorted by full path.
std::vector<juce::File> collectPresetFiles (const juce::File& folder, const juce::StringArray& externalPaths);

// Appends a path to the newline-separated external list unless it is there.
// A path that a plain line cannot hold (one with a line break) is written as
// "%" and the path with "%", CR and LF percent-encoded; no absolute path
// starts with "%", so lines of the plain form read as they always did.
juce::String withExternalPreset (const juce::String& list, const juce::String& path);

// The paths of the external list, decoded.
juce::StringArray externalPresetPaths (const juce::String& list);

// Makes the settings file safe for the framework's reader: a file that the
// strict reader refuses is renamed aside, with a note in the framework's log.
// Returns true when the file is now absent or well-formed.
bool setAsideIfDamaged (const juce::File& settingsFile);

// The factory preset's complete state: current tree, every parameter at its
// default, then the row's values. Invalid for an index outside the table.
juce::ValueTree makeFactoryPresetTree (juce::AudioProcessorValueTreeState& parameters, int index);

} // namespace hearthvane
