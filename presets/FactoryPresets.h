/*
 * Holds the built-in presets as one compile-time table and finds its rows by index or by text key.
 * A row's position is its index, which makeFactoryPresetTree uses to lay the row's values over a
 * tree of defaults. A static_assert checks the table during compilation, so the lookups after it
 * can count on a non-null name and on no parameter appearing twice in a row. Keys are derived from
 * the names on demand and stored nowhere, so renaming a preset also changes its key.
 */
#pragma once

#include "plugin/Parameters.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace hearthvane
{

// A value a preset sets, in the parameter's own unit.
struct PresetValue
{
    Param param;
    // Plain, not normalised to 0..1: a decay of 1.4f goes into the settings tree as 1.4.
    float value;
};

// A built-in preset: its name and what it sets, in the order it is applied.
// Every other setting returns to its default when it is chosen.
struct FactoryPreset
{
    const char* name;
    // The size is fixed: a twelfth entry does not compile, while two left out become equal
    // zero-initialised entries, which the repeat check below refuses.
    std::array<PresetValue, 11> values;
};

// Also the upper bound that makeFactoryPresetTree checks an index against. Raising it without
// adding a row leaves a row with a null name, which the static_assert refuses.
constexpr int numFactoryPresets = 10;

// Inserting or reordering rows changes which preset an index selects, though a key still finds the
// same name.
inline constexpr std::array<FactoryPreset, numFactoryPresets> factoryPresets { {
    { "Kitchen at Night",
      { { { Param::room, 0.0f },
          { Param::adjacent, 2.0f },
          { Param::size, 100.0f },
          { Param::clutter, 35.0f },
          { Param::crooked, 20.0f },
          { Param::reflection, 60.0f },
          { Param::damp, 35.0f },
          { Param::decay, 1.4f },
          { Param::door, 0.0f },
          { Param::mix, 32.0f },
          { Param::width, 80.0f } } } },
    { "Empty House",
      { { { Param::room, 1.0f },
          { Param::adjacent, 2.0f },
          { Param::size, 148.0f },
          { Param::clutter, 5.0f },
          { Param::crooked, 20.0f },
          { Param::reflection, 44.0f },
          { Param::damp, 23.0f },
          { Param::decay, 2.1f },
          { Param::door, 47.0f },
          { Param::mix, 40.0f },
          { Param::width, 100.0f } } } },
    { "Upstairs",
      { { { Param::room, 2.0f },
          { Param::adjacent, 0.0f },
          { Param::size, 120.0f },
          { Param::clutter, 15.0f },
          { Param::crooked, 35.0f },
          { Param::reflection, 29.0f },
          { Param::damp, 18.0f },
          { Param::decay, 2.7f },
          { Param::door, 28.0f },
          { Param::mix, 39.0f },
          { Param::width, 82.0f } } } },
    { "Somebody in the Next Room",
      { { { Param::room, 1.0f },
          { Param::adjacent, 4.0f },
          { Param::size, 105.0f },
          { Param::clutter, 56.0f },
          { Param::crooked, 45.0f },
          { Param::reflection, 24.0f },
          { Param::damp, 48.0f },
          { Param::decay, 2.2f },
          { Param::door, 78.0f },
          { Param::mix, 45.0f },
          { Param::width, 90.0f } } } },
    { "Concrete Laundry",
      { { { Param::room, 3.0f },
          { Param::adjacent, 2.0f },
          { Param::size, 104.0f },
          { Param::clutter, 12.0f },
          { Param::crooked, 29.0f },
          { Param::reflection, 42.0f },
          { Param::damp, 45.0f },
          { Param::decay, 2.8f },
          { Param::door, 20.0f },
          { Param::mix, 41.0f },
          { Param::width, 80.0f } } } },
    { "Boxes in the Attic",
      { { { Param::room, 4.0f },
          { Param::adjacent, 3.0f },
          { Param::size, 87.0f },
          { Param::clutter, 83.0f },
          { Param::crooked, 67.0f },
          { Param::reflection, 64.0f },
          { Param::damp, 58.0f },
          { Param::decay, 1.9f },
          { Param::door, 8.0f },
          { Param::mix, 40.0f },
          { Param::width, 65.0f } } } },
    { "Screen Door",
      { { { Param::room, 5.0f },
          { Param::adjacent, 0.0f },
          { Param::size, 110.0f },
          { Param::clutter, 25.0f },
          { Param::crooked, 20.0f },
          { Param::reflection, 77.0f },
          { Param::damp, 34.0f },
          { Param::decay, 1.2f },
          { Param::door, 27.0f },
          { Param::mix, 33.0f },
          { Param::width, 100.0f } } } },
    { "Sunday Afternoon",
      { { { Param::room, 1.0f },
          { Param::adjacent, 5.0f },
          { Param::size, 104.0f },
          { Param::clutter, 48.0f },
          { Param::crooked, 14.0f },
          { Param::reflection, 62.0f },
          { Param::damp, 31.0f },
          { Param::decay, 2.15f },
          { Param::door, 66.0f },
          { Param::mix, 47.0f },
          { Param::width, 82.0f } } } },
    { "All the Doors Open",
      { { { Param::room, 2.0f },
          { Param::adjacent, 3.0f },
          { Param::size, 167.0f },
          { Param::clutter, 30.0f },
          { Param::crooked, 51.0f },
          { Param::reflection, 8.0f },
          { Param::damp, 34.0f },
          { Param::decay, 4.5f },
          { Param::door, 100.0f },
          { Param::mix, 46.0f },
          { Param::width, 94.0f } } } },
    { "The House Is Asleep",
      { { { Param::room, 4.0f },
          { Param::adjacent, 4.0f },
          { Param::size, 72.0f },
          { Param::clutter, 72.0f },
          { Param::crooked, 36.0f },
          { Param::reflection, 49.0f },
          { Param::damp, 78.0f },
          { Param::decay, 1.5f },
          { Param::door, 63.0f },
          { Param::mix, 26.0f },
          { Param::width, 44.0f } } } },
} };

// A preset sets sound settings alone, each once.
static_assert (everyRow (factoryPresets,
                         [] (const FactoryPreset& p) {
                             for (size_t i = 0; i < p.values.size(); ++i)
                             {
                                 // A Param's numeric value is used as its row in parameterDefs, so
                                 // the two must stay in the same order.
                                 if (! parameterDefs[(size_t) p.values[i].param].has (role::preset))
                                     return false;
                                 // Starting at i + 1 compares each pair once. Without repeats, the
                                 // order of a row's values cannot change the resulting tree, and
                                 // the first match in presetValueOf is the only one.
                                 for (size_t j = i + 1; j < p.values.size(); ++j)
                                     if (p.values[i].param == p.values[j].param)
                                         return false;
                             }
                             // factoryPresetKey reads the name up to its terminating null, so a
                             // null pointer must not get through.
                             return p.name != nullptr;
                         }),
               "a factory preset sets something that is no sound setting, or one thing twice");

// What a preset sets a parameter to; `otherwise` where it sets none.
constexpr float presetValueOf (const FactoryPreset& p, Param param, float otherwise) noexcept
{
    // For "Kitchen at Night", Param::decay gives 1.4f and Param::door gives 0.0f. Zero is a real
    // setting and cannot mean "unset", so the caller supplies the fallback.
    for (const auto& v : p.values)
        if (v.param == param)
            return v.value;
    return otherwise;
}

// A factory preset's key, as the formats' preset lists name it: its name in
// lower case, every other character a dash ("kitchen-at-night").
inline std::string factoryPresetKey (const FactoryPreset& p)
{
    // Each character of the name gives exactly one of the key, so neighbouring dashes are not
    // merged: "Screen Door" becomes "screen-door". The casts to unsigned char are needed because
    // isalnum and tolower are undefined for negative char values.
    std::string key;
    for (const char* c = p.name; *c != '\0'; ++c)
        key += std::isalnum ((unsigned char) *c) != 0 ? (char) std::tolower ((unsigned char) *c) : '-';
    return key;
}

// The factory preset with this key; -1 for none.
inline int factoryPresetWithKey (const std::string& key)
{
    // The match is exact and case-sensitive: "screen-door" gives 6, "Screen-Door" gives -1. Should
    // two names reduce to the same key, the lower index wins.
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresetKey (factoryPresets[i]) == key)
            return (int) i;
    // makeFactoryPresetTree answers this index with an invalid tree, so applyFactoryPreset returns
    // false for it.
    return -1;
}

} // namespace hearthvane
