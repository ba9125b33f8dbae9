#include "engine/RoomGeometry.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{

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
