/*
 * Limits snapshot fields to their ranges and derives distances and gains for the direct sound and
 * the path through the door. The distance and gain functions bound only the room index and use
 * other fields as given, so a snapshot should pass through boundedSnapshot first.
 */
#include "engine/RoomGeometry.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{

RoomSnapshot boundedSnapshot (const RoomSnapshot& s) noexcept
{
    struct Field
    {
        float RoomSnapshot::*member;
        float lowest, highest;
    };
    // A float field not listed here would pass through unbounded, since b starts as a copy of s.
    static constexpr Field fields[] {
        { &RoomSnapshot::sourceX, 0.0f, 1.0f },   { &RoomSnapshot::sourceY, 0.0f, 1.0f },    { &RoomSnapshot::listenerX, 0.0f, 1.0f },
        { &RoomSnapshot::listenerY, 0.0f, 1.0f }, { &RoomSnapshot::size, 0.5f, 2.0f },       { &RoomSnapshot::clutter, 0.0f, 1.0f },
        { &RoomSnapshot::crooked, 0.0f, 1.0f },   { &RoomSnapshot::reflection, 0.0f, 1.0f }, { &RoomSnapshot::damp, 0.0f, 1.0f },
        { &RoomSnapshot::decay, 0.15f, 8.0f },    { &RoomSnapshot::width, 0.0f, 1.0f },      { &RoomSnapshot::door, 0.0f, 1.0f },
    };
    const RoomSnapshot defaults;
    RoomSnapshot b = s;
    b.room = roomIndex (s.room);
    b.adjacent = roomIndex (s.adjacent);
    for (const auto& f : fields)
        b.*f.member = boundedOr (s.*f.member, f.lowest, f.highest, defaults.*f.member);
    return b;
}

float sourceListenerDistance (const RoomSnapshot& s) noexcept
{
    const auto& r = mainRoomOf (s);
    return s.size * std::hypot ((s.listenerX - s.sourceX) * r.width, (s.listenerY - s.sourceY) * r.depth);
}

// Falls from 1 at zero distance; the default snapshot gives about 2.46 m, so 1 / 3.09 or about
// 0.32.
float directGainFor (const RoomSnapshot& s) noexcept { return 1.0f / (1.0f + 0.85f * sourceListenerDistance (s)); }

float sourceDoorDistance (const RoomSnapshot& s) noexcept
{
    const auto& r = mainRoomOf (s);
    return s.size * std::hypot ((doorPointX - s.sourceX) * r.width, (doorPointY - s.sourceY) * r.depth);
}

float doorListenerDistance (const RoomSnapshot& s) noexcept
{
    const auto& r = mainRoomOf (s);
    return s.size * std::hypot ((doorPointX - s.listenerX) * r.width, (doorPointY - s.listenerY) * r.depth);
}

float doorPathGainFor (const RoomSnapshot& s) noexcept
{
    // A total of 10 m by way of the door halves the gain.
    return 1.0f / (1.0f + 0.1f * (sourceDoorDistance (s) + doorListenerDistance (s)));
}

// Stays at 1 up to listenerX 0.2 and at 0.15 from 0.88 on; 0.5 gives 0.625.
float doorSideFor (const RoomSnapshot& s) noexcept { return std::clamp (1.25f * (1.0f - s.listenerX), 0.15f, 1.0f); }

} // namespace hearthvane
