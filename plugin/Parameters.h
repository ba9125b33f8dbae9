#pragma once

#include "engine/RoomGeometry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace hearthvane
{

// Host parameter order; also the order of Processor::parameterValues.
enum class Param : int
{
    room,
    adjacent,
    size,
    clutter,
    crooked,
    reflection,
    damp,
    decay,
    sourceX,
    sourceY,
    listenerX,
    listenerY,
    width,
    mix,
    door,
    freeze,
    bloom,
    clear,
    highPass,
    lowPass,
    output,
    autoGain,
    bypass,
    lockMix,
    lockOutput
};

// One parameter per entry above.
constexpr int numParameters = static_cast<int> (Param::lockOutput) + 1;

enum class ParamKind
{
    room,
    percent,
    number,
    toggle
};

// What the program does with a parameter besides holding its value. Every
// list of parameters with a role is read from the rows below.
namespace role
{
// Hosts may automate it; the locks are the user's alone.
inline constexpr unsigned automatable = 1u << 0;
// A press, not a setting: it acts while held (Bloom) or once (Clear).
inline constexpr unsigned momentary = 1u << 1;
// A preset sets it: the sound's settings, not the session's.
inline constexpr unsigned preset = 1u << 2;
// A/B and the preset menu's modified mark compare it.
inline constexpr unsigned compared = 1u << 3;
// A restored state never turns it on: a held tail or a swell is not kept.
inline constexpr unsigned offAtRestore = 1u << 4;
// A preset chosen in the window lets it go.
inline constexpr unsigned offAtPreset = 1u << 5;
} // namespace role

inline constexpr unsigned soundSetting = role::automatable | role::preset | role::compared;

// One row per host parameter, in host order: everything the layout, the
// range checks, the preset reader and the roles above need to know about it.
// The ids a parameter is published under, fixed for good: saved sessions and
// automation refer to them. The VST3's id is the framework's hash of `id`;
// CLAP's is `clap`; the LV2 plug-in's is the symbol `id` at control port
// `lv2Port` (none for a parameter that is no port).
struct PublishedIds
{
    std::uint32_t clap;
    int lv2Port;
};
inline constexpr int noPort = -1;

struct ParameterDef
{
    const char* id;
    PublishedIds published;
    const char* name;
    ParamKind kind;
    float min;
    float max;
    float interval;
    float skew;
    float defaultValue;
    const char* label;
    unsigned roles;
    // The lock that keeps it when a preset is chosen in the window.
    std::optional<Param> heldBy = {};

    constexpr bool has (unsigned r) const noexcept { return (roles & r) == r; }
};

// One row per parameter, however long.
// clang-format off
inline constexpr std::array<ParameterDef, numParameters> parameterDefs { {
    { "room", { 0, 4 }, "Room", ParamKind::room, 0.0f, static_cast<float> (numRooms - 1), 1.0f, 1.0f, 0.0f, "", soundSetting },
    { "adjacent", { 1, 5 }, "Adjacent Room", ParamKind::room, 0.0f, static_cast<float> (numRooms - 1), 1.0f, 1.0f, 2.0f, "", soundSetting },
    { "size", { 2, 6 }, "Size", ParamKind::percent, 50.0f, 200.0f, 0.1f, 1.0f, 100.0f, "%", soundSetting },
    { "clutter", { 3, 7 }, "Clutter", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%", soundSetting },
    { "crooked", { 4, 8 }, "Crooked", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 20.0f, "%", soundSetting },
    { "reflection", { 5, 9 }, "Reflection", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 60.0f, "%", soundSetting },
    { "damp", { 6, 10 }, "Damp", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%", soundSetting },
    { "decay", { 7, 11 }, "Decay", ParamKind::number, 0.15f, 8.0f, 0.01f, 0.45f, 1.4f, "s", soundSetting },
    { "sourceX", { 8, 12 }, "Source X", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 24.0f, "%", soundSetting },
    { "sourceY", { 9, 13 }, "Source Y", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 42.0f, "%", soundSetting },
    { "listenerX", { 10, 14 }, "Listener X", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 73.0f, "%", soundSetting },
    { "listenerY", { 11, 15 }, "Listener Y", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 65.0f, "%", soundSetting },
    { "width", { 12, 16 }, "Width", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 80.0f, "%", soundSetting },
    { "mix", { 13, 17 }, "Mix", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 32.0f, "%", soundSetting, Param::lockMix },
    { "door", { 14, 18 }, "Open Door", ParamKind::percent, 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%", soundSetting },
    { "freeze", { 15, 19 }, "Freeze", ParamKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", role::automatable | role::offAtRestore | role::offAtPreset },
    { "bloom", { 16, 20 }, "Bloom", ParamKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", role::automatable | role::momentary | role::offAtRestore },
    { "clear", { 17, 21 }, "Clear", ParamKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", role::automatable | role::momentary },
    { "highPass", { 18, 22 }, "High Pass", ParamKind::number, 20.0f, 1200.0f, 1.0f, 0.4f, 45.0f, "Hz", soundSetting },
    { "lowPass", { 19, 23 }, "Low Pass", ParamKind::number, 800.0f, 20000.0f, 1.0f, 0.5f, 14000.0f, "Hz", soundSetting },
    { "output", { 20, 24 }, "Output", ParamKind::number, -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, "dB", soundSetting, Param::lockOutput },
    { "autoGain", { 21, 25 }, "Auto Gain", ParamKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", soundSetting },
    { "bypass", { 22, 26 }, "Bypass", ParamKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", role::automatable },
    { "lockMix", { 23, noPort }, "Lock Mix", ParamKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", 0 },
    { "lockOutput", { 24, noPort }, "Lock Output", ParamKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", 0 },
} };
// clang-format on

namespace detail
{
constexpr std::array<const char*, numParameters> idsOf (const std::array<ParameterDef, numParameters>& defs)
{
    std::array<const char*, numParameters> ids {};
    for (size_t i = 0; i < defs.size(); ++i)
        ids[i] = defs[i].id;
    return ids;
}
} // namespace detail

// A row left out would be zero-filled without a word.
static_assert (everyRow (parameterDefs, [] (const ParameterDef& d) { return d.id != nullptr && d.name != nullptr && d.label != nullptr; }),
               "parameterDefs needs one row for every Param");

// A press is not a setting: no preset sets it and A/B never compares it.
static_assert (everyRow (parameterDefs,
                         [] (const ParameterDef& d) {
                             return ! d.has (role::momentary) || (d.roles & (role::preset | role::compared)) == 0;
                         }),
               "a momentary parameter is set by presets or compared");

inline constexpr std::array<const char*, numParameters> parameterIds = detail::idsOf (parameterDefs);

namespace detail
{
constexpr bool publishedIdsAreUnique (const std::array<ParameterDef, numParameters>& defs)
{
    for (size_t i = 0; i < defs.size(); ++i)
        for (size_t j = i + 1; j < defs.size(); ++j)
            if (defs[i].published.clap == defs[j].published.clap
                || (defs[i].published.lv2Port != noPort && defs[i].published.lv2Port == defs[j].published.lv2Port))
                return false;
    return true;
}
} // namespace detail

// A published id used twice would make two parameters one for every saved
// session; a parameter a host may automate is a port, and no other is.
static_assert (detail::publishedIdsAreUnique (parameterDefs), "two parameters publish one CLAP id or LV2 port");
static_assert (everyRow (parameterDefs,
                         [] (const ParameterDef& d) { return (d.published.lv2Port != noPort) == d.has (role::automatable); }),
               "an automatable parameter has an LV2 port, and only such a one");

// The row CLAP's id stands for, or -1.
constexpr int rowOfClapId (std::uint32_t id) noexcept
{
    for (size_t i = 0; i < parameterDefs.size(); ++i)
        if (parameterDefs[i].published.clap == id)
            return (int) i;
    return -1;
}

inline const ParameterDef& defOf (Param p) noexcept { return parameterDefs[(size_t) p]; }

// Whether a preset sets p: a sound setting, unless the lock that holds it is
// on (lockOn (lock) tells).
template <typename LockOn>
bool presetApplies (Param p, LockOn&& lockOn)
{
    const auto& def = defOf (p);
    return def.has (role::preset) && ! (def.heldBy.has_value() && lockOn (*def.heldBy));
}

// A plain value as the audio path may use it: inside the parameter's range,
// with anything that is not a number at the default.
inline float boundedValue (const ParameterDef& def, float v) noexcept { return boundedOr (v, def.min, def.max, def.defaultValue); }

// A plain value as the parameter's own conversion would store it: clamped,
// rooms rounded to the nearest index, switches on from one half.
inline float snappedValue (const ParameterDef& def, double v) noexcept
{
    const float bounded = boundedValue (def, static_cast<float> (v > 1.0e30 ? 1.0e30 : (v < -1.0e30 ? -1.0e30 : v)));
    switch (def.kind)
    {
        case ParamKind::room:
            return static_cast<float> (static_cast<int> (bounded + 0.5f));
        case ParamKind::toggle:
            return bounded >= 0.5f ? 1.0f : 0.0f;
        case ParamKind::percent:
        case ParamKind::number:
            break;
    }
    return bounded;
}

inline const char* idOf (Param p) noexcept { return parameterIds[(size_t) p]; }

// The parameter's own normalisable range: what the host's 0..1 values mean.
inline juce::NormalisableRange<float> rangeOf (const ParameterDef& def) { return { def.min, def.max, def.interval, def.skew }; }

// The units a value may be typed in, by the parameter table's label, and
// what each multiplies the typed number by: as compared (folded: lower
// case) and as messages show it.
struct TypedUnit
{
    const char* label;
    const char* typed;
    const char* shown;
    double scale;
};

inline constexpr std::array<TypedUnit, 7> typedUnits { {
    { "Hz", "hz", "Hz", 1.0 },
    { "Hz", "khz", "kHz", 1000.0 },
    { "Hz", "k", "k", 1000.0 },
    { "s", "s", "s", 1.0 },
    { "s", "ms", "ms", 0.001 },
    { "dB", "db", "dB", 1.0 },
    { "%", "%", "%", 1.0 },
} };

// Typed text longer than this holds no value anyone typed on purpose.
inline constexpr int maxTypedLength = 64;

// What typed text says for a parameter: a number in its own unit, no number
// at all, a number in a unit the parameter does not take ("5 dB" typed into
// Decay, "2.5 apples"), or a number with a space inside it ("1 5", "1 000").
struct TypedNumber
{
    enum class Outcome
    {
        number,
        noNumber,
        foreignUnit,
        brokenNumber
    };
    Outcome outcome = Outcome::noNumber;
    double value = 0.0;
    bool hasValue() const noexcept { return outcome == Outcome::number; }
};

// A value as people type it, in the parameter's own unit: "1k", "1.2 kHz",
// "1,2 kHz", "1200hz", "-3 dB", "-3", "45 %", "2.5 s", "250 ms", a room's
// name in any case, on or off for a switch. Both "." and "," mark decimals;
// there are no thousands separators ("1,000" is one, "1 000" is refused).
// "-", the typographic minus and the en dash all mark a negative number. A unit must be one of
// the parameter's own (typedUnits under its label). Linear in the text, and
// text longer than maxTypedLength is refused at once.
// typedNumber gives the number as typed, kilo and milli applied; typedValue
// the value the parameter would take (clamped, rooms rounded, switches
// snapped), nothing when the text holds no value in the parameter's unit.
TypedNumber typedNumber (const ParameterDef&, const juce::String& text);
std::optional<float> typedValue (const ParameterDef&, const juce::String& text);

// Why typed text gives the parameter no value, in one line ("decay is in s
// or ms, not '5 dB'"); empty when it gives one. The renderer names the
// parameter by its id, as its command line does; the window by the name it
// shows ("Decay is in s or ms, not '5 dB'").
juce::String typedRefusal (const ParameterDef&, const juce::String& text);
juce::String typedRefusal (const ParameterDef&, const juce::String& text, const juce::String& called);

// The units a parameter's values may be typed in, for messages: "s or ms".
juce::String typedUnitsOf (const ParameterDef&);

// The parameter a name stands for: its id or its display name, in any case
// and with or without spaces ("highPass", "highpass", "High Pass"); null for none.
const ParameterDef* parameterNamed (const juce::String& name);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace hearthvane
