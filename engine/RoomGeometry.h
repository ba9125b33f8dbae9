#pragma once

#include "engine/Tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>

namespace hearthvane
{

// One row of the room table. The adjacent room reads only absorption,
// decayScale, irregularity and lateDelayMs.
struct RoomSpec
{
    float width; // m, along x
    float depth; // m, along y
    float height; // m
    float absorption; // base darkness of the late tail
    float decayScale; // multiplies Decay
    float lateSend; // dry level into the main room's late network
    float irregularity; // built-in crookedness
    std::array<float, 6> reflectivity; // x = 0, x = width, y = 0, y = depth, floor, ceiling
    std::array<float, 4> lateDelayMs; // late line lengths at Size 100 %
};

constexpr int numRooms = 6;

// Index order is the order of the room choice parameters.
inline constexpr std::array<const char*, numRooms> roomNames { "Kitchen", "Parlor", "Stairwell", "Basement", "Attic", "Porch" };

inline constexpr std::array<RoomSpec, numRooms> roomSpecs { {
    // Kitchen
    { 4.7f, 3.8f, 2.6f, 0.20f, 0.82f, 0.90f, 0.22f, { 0.88f, 0.78f, 0.86f, 0.72f, 0.94f, 0.74f }, { 15.1f, 21.7f, 27.1f, 35.3f } },
    // Parlor
    { 6.1f, 4.8f, 2.8f, 0.73f, 0.65f, 0.70f, 0.35f, { 0.65f, 0.45f, 0.64f, 0.52f, 0.38f, 0.70f }, { 23.9f, 31.1f, 39.7f, 47.3f } },
    // Stairwell
    { 2.1f, 4.3f, 7.5f, 0.27f, 1.50f, 0.95f, 0.27f, { 0.91f, 0.89f, 0.56f, 0.69f, 0.85f, 0.92f }, { 12.7f, 19.1f, 43.3f, 64.1f } },
    // Basement
    { 7.0f, 5.3f, 2.2f, 0.62f, 1.26f, 1.00f, 0.50f, { 0.91f, 0.75f, 0.90f, 0.79f, 0.96f, 0.49f }, { 18.1f, 32.9f, 46.7f, 58.3f } },
    // Attic
    { 5.6f, 3.9f, 3.4f, 0.45f, 0.92f, 0.80f, 0.82f, { 0.71f, 0.83f, 0.55f, 0.65f, 0.83f, 0.58f }, { 19.7f, 27.7f, 36.1f, 52.3f } },
    // Porch
    { 7.6f, 2.9f, 2.7f, 0.44f, 0.26f, 0.33f, 0.42f, { 0.70f, 0.00f, 0.15f, 0.00f, 0.72f, 0.35f }, { 23.3f, 34.1f, 51.1f, 64.7f } },
} };

// Every room has a name and a whole row: its measures, decay and late lines.
static_assert (everyRow (roomNames, [] (const char* name) { return name != nullptr && name[0] != '\0'; }),
               "roomNames needs a name for every room");
static_assert (everyRow (roomSpecs,
                         [] (const RoomSpec& r) {
                             return r.width > 0.0f && r.depth > 0.0f && r.height > 0.0f && r.decayScale > 0.0f && r.lateSend > 0.0f
                                 && r.lateDelayMs[0] > 0.0f && r.lateDelayMs[1] > 0.0f && r.lateDelayMs[2] > 0.0f
                                 && r.lateDelayMs[3] > 0.0f;
                         }),
               "roomSpecs needs a row for every room");

constexpr float speedOfSound = 343.0f; // m/s
constexpr float doorPointX = 1.0f; // on the wall x = width
constexpr float doorPointY = 0.53f;

// A plain copy of the sixteen sound parameters, positions normalised 0..1.
// The defaults are the parameter defaults.
struct RoomSnapshot
{
    std::int32_t room = 0;
    std::int32_t adjacent = 2;
    float sourceX = 0.24f;
    float sourceY = 0.42f;
    float listenerX = 0.73f;
    float listenerY = 0.65f;
    float size = 1.0f;
    float clutter = 0.35f;
    float crooked = 0.2f;
    float reflection = 0.6f;
    float damp = 0.35f;
    float decay = 1.4f;
    float width = 0.8f;
    float door = 0.0f;
    bool freeze = false;
    bool bloom = false;

    // Every field, for comparisons; a new field goes here too (the size check
    // below catches most that do not).
    auto fields() const noexcept
    {
        return std::tie (room, adjacent, sourceX, sourceY, listenerX, listenerY, size, clutter, crooked, reflection, damp, decay, width,
                         door, freeze, bloom);
    }
    bool operator== (const RoomSnapshot& other) const noexcept { return fields() == other.fields(); }
    bool operator!= (const RoomSnapshot& other) const noexcept { return ! (*this == other); }
};

namespace detail
{
template <typename Tie>
struct PackedSize;
template <typename... Fields>
struct PackedSize<std::tuple<Fields&...>>
{
    static constexpr std::size_t value = (sizeof (Fields) + ...);
};
} // namespace detail
static_assert (sizeof (RoomSnapshot) == (detail::PackedSize<decltype (RoomSnapshot {}.fields())>::value + 3) / 4 * 4,
               "RoomSnapshot::fields() leaves out a field");

// A value inside [lowest, highest]: not a number becomes the fallback, an
// infinity the nearest end.
inline float boundedOr (float v, float lowest, float highest, float fallback) noexcept
{
    if (! (v >= lowest || v <= highest))
        return fallback;
    return v < lowest ? lowest : (v > highest ? highest : v);
}

// The snapshot with every field inside the range its parameter allows; a
// value that is not a number takes the default, an infinite one the nearest end.
RoomSnapshot boundedSnapshot (const RoomSnapshot& s) noexcept;

// Bounds a room index so that a table lookup can never leave the table.
inline int roomIndex (std::int32_t index) noexcept { return index < 0 ? 0 : (index >= numRooms ? numRooms - 1 : static_cast<int> (index)); }

inline const RoomSpec& mainRoomOf (const RoomSnapshot& s) noexcept { return roomSpecs[(std::size_t) roomIndex (s.room)]; }
inline const RoomSpec& adjacentRoomOf (const RoomSnapshot& s) noexcept { return roomSpecs[(std::size_t) roomIndex (s.adjacent)]; }

// Horizontal source-listener distance in metres.
float sourceListenerDistance (const RoomSnapshot& s) noexcept;
float directGainFor (const RoomSnapshot& s) noexcept;
float sourceDoorDistance (const RoomSnapshot& s) noexcept;
float doorListenerDistance (const RoomSnapshot& s) noexcept;
float doorPathGainFor (const RoomSnapshot& s) noexcept;
float doorSideFor (const RoomSnapshot& s) noexcept;

} // namespace hearthvane
