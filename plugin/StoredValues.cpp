/*
 * Turns a settings tree, held as XML or as a ValueTree, into one StoredValues indexed like
 * parameterDefs. Both readers walk only the root's direct children and pass each one's id and
 * value through readInto, which decides what is kept. The root's format version then goes with the
 * result through migratedFrom.
 */
#include "plugin/StoredValues.h"

#include "plugin/SafeXml.h"
#include "plugin/ValueText.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{
namespace
{
int indexOfId (const juce::String& id)
{
    for (size_t i = 0; i < parameterIds.size(); ++i)
        if (id == parameterIds[i])
            return (int) i;
    return -1;
}

// An unknown id or an unreadable or non-finite value leaves the entry as it was, so one bad child
// does not spoil the rest. When an id repeats, the last readable child wins.
void readInto (StoredValues& values, const juce::String& id, bool readable, double plain)
{
    const int index = indexOfId (id);
    if (index >= 0 && readable && std::isfinite (plain))
        values[(size_t) index] = snappedValue (parameterDefs[(size_t) index], plain);
}

bool readText (const juce::String& text, double& plain) { return parseFiniteNumber (text.toStdString(), plain); }


// The tree's format version, from its text: a whole number of at most six
// digits, else 1.
int versionIn (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > 6 || ! t.containsOnly ("0123456789"))
        return 1;
    // Zero passes the digit check and is raised to 1 here; "007" gives 7, while "-3" and "1234567"
    // have already returned 1.
    return std::max (1, t.getIntValue());
}
} // namespace

StoredValues migratedFrom (int version, StoredValues values)
{
    // Version 1 is the first: nothing older to bring up to it.
    juce::ignoreUnused (version);
    return values;
}

StoredValues storedValuesIn (const juce::XmlElement& root)
{
    StoredValues values;
    for (auto* child : root.getChildIterator())
    {
        double plain = 0.0;
        const bool readable = readText (child->getStringAttribute ("value"), plain);
        readInto (values, child->getStringAttribute ("id"), readable, plain);
    }
    return migratedFrom (versionIn (root.getStringAttribute (formatVersionAttribute)), values);
}

// A bool counts as a number, true being 1. On false, result may still hold a non-finite number.
bool readFiniteValue (const juce::var& value, double& result)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        result = static_cast<double> (value);
        return std::isfinite (result);
    }
    return value.isString() && readText (value.toString(), result);
}

StoredValues storedValuesIn (const juce::ValueTree& root)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");
    StoredValues values;
    for (const auto& child : root)
    {
        const auto& id = child.getProperty (idProperty);
        double plain = 0.0;
        const bool readable = readFiniteValue (child.getProperty (valueProperty), plain);
        if (id.isString())
            readInto (values, id.toString(), readable, plain);
    }
    const auto& version = root.getProperty (formatVersionAttribute);
    // A version of another type, or none, becomes empty text, which versionIn reads as 1.
    return migratedFrom (versionIn (version.isString() || version.isInt() || version.isInt64() ? version.toString() : juce::String()),
                         values);
}

} // namespace hearthvane
