#pragma once

#include "plugin/Parameters.h"

#include <array>
#include <optional>

namespace hearthvane
{

// What a stored settings tree (a saved state or a preset file) holds for each
// parameter: the plain value as the parameter would store it, or nothing.
using StoredValues = std::array<std::optional<float>, numParameters>;

// The version of the stored tree's format that this build writes, as the
// root's "formatVersion" attribute, which a reader that knows only the
// parameters passes over. A tree without it (every file written before the
// attribute) is version 1, as is one whose attribute is not a whole number.
inline constexpr int storedFormatVersion = 1;
inline constexpr const char* formatVersionAttribute = "formatVersion";

// Reads the direct children of a stored tree, whatever their tag, as the
// framework matches them: by an "id" that names a parameter exactly. A "value"
// that is not plain finite decimal text is ignored; a repeated id counts once,
// the last one winning as it does when the framework applies a tree. The
// values then go through migratedFrom for the tree's version.
StoredValues storedValuesIn (const juce::XmlElement& root);
StoredValues storedValuesIn (const juce::ValueTree& root);

// The one place where the values of an older format are brought up to this
// one: a later version that renames, rescales or adds a parameter adds its
// step here, from the version before it. Version 1 needs none. A newer
// version's values are read for what this build knows: the parameters it
// names by their ids, while the rest keep their values as a missing child's do.
StoredValues migratedFrom (int version, StoredValues values);

// Reads a stored parameter value strictly: a finite number, written as a
// number or as text that is nothing but a number. Anything else is refused.
bool readFiniteValue (const juce::var& value, double& result);

} // namespace hearthvane
