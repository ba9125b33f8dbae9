#include "engine/RoomGeometry.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{

namespace
{
float bounded (float v, float lowest, float highest, float fallback) noexcept
{
    if (! (v == v))
        return fallback;
    return v < lowest ? lowest : (v > highest ? highest : v);
}
} // namespace

RoomSnapshot boundedSnapshot (const RoomSnapshot& s) noexcept
{
    const RoomSnapshot defaults;
    RoomSnapshot b = s;
    b.room = roomIndex (s.room);
    b.adjacent = roomIndex (s.adjacent);
    b.sourceX = bounded (s.sourceX, 0.0f, 1.0f, defaults.sourceX);
    b.sourceY = bounded (s.sourceY, 0.0f, 1.0f, defaults.sourceY);
    b.listenerX = bounded (s.listenerX, 0.0f, 1.0f, defaults.listenerX);
    b.listenerY = bounded (s.listenerY, 0.0f, 1.0f, defaults.listenerY);
    b.size = bounded (s.size, 0.5f, 2.0f, defaults.size);
    b.clutter = bounded (s.clutter, 0.0f, 1.0f, defaults.clutter);
    b.crooked = bounded (s.crooked, 0.0f, 1.0f, defaults.crooked);
    b.reflection = bounded (s.reflection, 0.0f, 1.0f, defaults.reflection);
    b.damp = bounded (s.damp, 0.0f, 1.0f, defaults.damp);
    b.decay = bounded (s.decay, 0.15f, 8.0f, defaults.decay);
    b.width = bounded (s.width, 0.0f, 1.0f, defaults.width);
    b.door = bounded (s.door, 0.0f, 1.0f, defaults.door);
    return b;
}

float sourceListenerDistance (const RoomSnapshot& s) noexcept
{
    const auto& r = mainRoomOf (s);
    return s.size * std::hypot ((s.listenerX - s.sourceX) * r.width, (s.listenerY - s.sourceY) * r.depth);
}

float directGainFor (const RoomSnapshot& s) noexcept
{
    return 1.0f / (1.0f + 0.85f * sourceListenerDistance (s));
}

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
    return 1.0f / (1.0f + 0.1f * (sourceDoorDistance (s) + doorListenerDistance (s)));
}

float doorSideFor (const RoomSnapshot& s) noexcept
{
    return std::clamp (1.25f * (1.0f - s.listenerX), 0.15f, 1.0f);
}

} // namespace hearthvane
