#pragma once

#include "plugin/Parameters.h"

#include <array>
#include <optional>

namespace hearthvane
{

// What a stored settings tree (a saved state or a preset file) holds for each
// parameter: the plain value as the parameter would store it, or nothing.
using StoredValues = std::array<std::optional<float>, numParameters>;

// Reads the direct children of a stored tree, whatever their tag, as the
// framework matches them: by an "id" that names a parameter exactly. A "value"
// that is not plain finite decimal text is ignored; a repeated id counts once,
// the last one winning as it does when the framework applies a tree.
StoredValues storedValuesIn (const juce::XmlElement& root);
StoredValues storedValuesIn (const juce::ValueTree& root);

// Reads a stored parameter value strictly: a finite number, written as a
// number or as text that is nothing but a number. Anything else is refused.
bool readFiniteValue (const juce::var& value, double& result);

} // namespace hearthvane
