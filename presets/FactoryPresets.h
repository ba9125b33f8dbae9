#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace hearthvane
{

// A built-in preset: the rooms and nine sound settings, in each parameter's
// own unit. Every other parameter returns to its default when it is chosen.
struct FactoryPreset
{
    const char* name;
    std::int32_t room;
    std::int32_t adjacent;
    float size;
    float clutter;
    float crooked;
    float reflection;
    float damp;
    float decay;
    float door;
    float mix;
    float width;
};

constexpr int numFactoryPresets = 10;

inline constexpr std::array<FactoryPreset, numFactoryPresets> factoryPresets { {
    { "Kitchen at Night", 0, 2, 100.0f, 35.0f, 20.0f, 60.0f, 35.0f, 1.4f, 0.0f, 32.0f, 80.0f },
    { "Empty House", 1, 2, 148.0f, 5.0f, 20.0f, 44.0f, 23.0f, 2.1f, 47.0f, 40.0f, 100.0f },
    { "Upstairs", 2, 0, 120.0f, 15.0f, 35.0f, 29.0f, 18.0f, 2.7f, 28.0f, 39.0f, 82.0f },
    { "Somebody in the Next Room", 1, 4, 105.0f, 56.0f, 45.0f, 24.0f, 48.0f, 2.2f, 78.0f, 45.0f, 90.0f },
    { "Concrete Laundry", 3, 2, 104.0f, 12.0f, 29.0f, 42.0f, 45.0f, 2.8f, 20.0f, 41.0f, 80.0f },
    { "Boxes in the Attic", 4, 3, 87.0f, 83.0f, 67.0f, 64.0f, 58.0f, 1.9f, 8.0f, 40.0f, 65.0f },
    { "Screen Door", 5, 0, 110.0f, 25.0f, 20.0f, 77.0f, 34.0f, 1.2f, 27.0f, 33.0f, 100.0f },
    { "Sunday Afternoon", 1, 5, 104.0f, 48.0f, 14.0f, 62.0f, 31.0f, 2.15f, 66.0f, 47.0f, 82.0f },
    { "All the Doors Open", 2, 3, 167.0f, 30.0f, 51.0f, 8.0f, 34.0f, 4.5f, 100.0f, 46.0f, 94.0f },
    { "The House Is Asleep", 4, 4, 72.0f, 72.0f, 36.0f, 49.0f, 78.0f, 1.5f, 63.0f, 26.0f, 44.0f },
} };

// The eleven stored (parameter id, value) pairs of a row, in application order.
struct PresetValue
{
    const char* id;
    float value;
};

inline std::array<PresetValue, 11> storedValuesOf (const FactoryPreset& p)
{
    return { { { "room", static_cast<float> (p.room) },
               { "adjacent", static_cast<float> (p.adjacent) },
               { "size", p.size },
               { "clutter", p.clutter },
               { "crooked", p.crooked },
               { "reflection", p.reflection },
               { "damp", p.damp },
               { "decay", p.decay },
               { "door", p.door },
               { "mix", p.mix },
               { "width", p.width } } };
}

// A factory preset's key, as the formats' preset lists name it: its name in
// lower case, every other character a dash ("kitchen-at-night").
inline std::string factoryPresetKey (const FactoryPreset& p)
{
    std::string key;
    for (const char* c = p.name; *c != '\0'; ++c)
        key += std::isalnum ((unsigned char) *c) != 0 ? (char) std::tolower ((unsigned char) *c) : '-';
    return key;
}

// The factory preset with this key; -1 for none.
inline int factoryPresetWithKey (const std::string& key)
{
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresetKey (factoryPresets[i]) == key)
            return (int) i;
    return -1;
}

} // namespace hearthvane
