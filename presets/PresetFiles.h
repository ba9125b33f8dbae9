#pragma once

#include "plugin/Processor.h"

#include "plugin/StoredValues.h"
#include "presets/SafeWrite.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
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
// failed save leaves an existing file as it was (see replaceFileContents).
WriteResult writePresetFile (const juce::ValueTree& state, const juce::File& target);

// The files directly inside the folder, plus the existing external files,
// without repeats, sorted by full path.
std::vector<juce::File> collectPresetFiles (const juce::File& folder, const juce::StringArray& externalPaths);

// A preset file's values; nothing when the file is not a readable regular
// file, not well-formed UTF-8 XML within the limits, or not a Hearthvane
// state (root "HearthvaneState" in any letter case).
std::optional<StoredValues> readPresetValues (const juce::File& file);

// The factory preset's complete state: current tree, every parameter at its
// default, then the row's values. Invalid for an index outside the table.
juce::ValueTree makeFactoryPresetTree (juce::AudioProcessorValueTreeState& parameters, int index);

// Applies factory preset `index` as one undoable step, as the window's menu
// does (with honourLocks, Lock Mix and Lock Output keep their values and
// Freeze is let go); false for an index outside the table. Message thread.
bool applyFactoryPreset (Processor&, int index, bool honourLocks);

} // namespace hearthvane
