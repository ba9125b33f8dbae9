#pragma once

// Part of the room engine (RoomModel.cpp and MovingRun.cpp alone include it).
// The one-pole glide every value of the engine takes towards its target.

#include "engine/Float4.h"

namespace hearthvane
{

inline bool differs (float a, float b) noexcept { return a != b; }

// One glide step, for a value or four values lane by lane.
template <typename T>
inline void glideStep (T& value, T targetValue, T g) noexcept
{
    value = value + (targetValue - value) * g;
}

// glideStep, true when it changed any value. A step that changes nothing is a
// fixed point, so the glide can rest until its target moves; and once a step
// changes nothing, no later one does, so only a run's last step needs telling.
template <typename T>
inline bool glided (T& value, T targetValue, T g) noexcept
{
    const T before = value;
    glideStep (value, targetValue, g);
    return differs (value, before);
}

} // namespace hearthvane
