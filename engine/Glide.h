#pragma once

// Part of the room engine (RoomModel.cpp alone includes it).
// The one-pole glide every value of the engine takes towards its target.

#include "engine/Float4.h"

namespace hearthvane
{

inline void glideTo (float& value, float targetValue, float g) noexcept { value += (targetValue - value) * g; }

// One glide step; true when it changed the value. A step that changes nothing
// is a fixed point, so the glide can rest until its target moves.
inline bool glided (float& value, float targetValue, float g) noexcept
{
    const float before = value;
    glideTo (value, targetValue, g);
    return value != before;
}

// The same glide for four values at once, lane by lane.
inline bool glided (Float4& value, Float4 targetValue, Float4 g) noexcept
{
    const Float4 before = value;
    value = value + (targetValue - value) * g;
    return differs (value, before);
}

} // namespace hearthvane
