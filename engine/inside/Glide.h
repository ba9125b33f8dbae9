#pragma once

#ifndef HEARTHVANE_ENGINE_INSIDE
 #error "engine/inside/ is the room engine's own; other layers include engine/RoomModel.h"
#endif

// Part of the room engine (engine/ alone includes it).
// The one-pole glide every value of the engine takes towards its target, and
// where it lands.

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

// What lands when. Every glide comes to rest where a step changes nothing,
// a few ulps from its target, and is then left alone until its target moves.
// On the one-frame path, which alone glides Freeze, Bloom, the door and the
// rooms, a glide towards zero lands on zero once within 2^-24 (-144 dB) of
// it, so that a released Bloom, a shut door and a vanished reflection are
// exactly off; and Freeze lands on its target once within 1e-4 of it, so
// that it is fully off or fully held. Nothing else snaps: the last bit of a
// long delay's glide would be heard as a jump. The moving run glides without
// landing and runs only where no value comes that near zero within it
// (RoomModel::nearZeroLanding), so both paths give the same bits.
inline constexpr float freezeLanding = 0.0001f;
inline constexpr float zeroLanding = 5.9604645e-8f; // 2^-24

// glided, landing on a target of zero.
inline bool glidedLanding (float& value, float targetValue, float g) noexcept
{
    const float before = value;
    glideStep (value, targetValue, g);
    if (targetValue == 0.0f && value < zeroLanding && value > -zeroLanding)
        value = 0.0f;
    return differs (value, before);
}

inline bool glidedLanding (Float4& value, Float4 targetValue, Float4 g) noexcept
{
    const Float4 before = value;
    glideStep (value, targetValue, g);
    value = value.zeroNear (targetValue, zeroLanding);
    return differs (value, before);
}

} // namespace hearthvane
