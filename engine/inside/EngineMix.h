#pragma once

#ifndef HEARTHVANE_ENGINE_INSIDE
 #error "engine/inside/ is the room engine's own; other layers include engine/RoomModel.h"
#endif

// Part of the room engine (engine/ alone includes it).
// What leaves the engine from one frame, and the levels it leaves at.

#include "engine/RoomModel.h"
#include "engine/inside/Glide.h"
#include "engine/inside/NetworkSteps.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{

// What leaves the engine from one frame: the main room's mix h (its mid in
// lane 2, its side in lane 1) and the early sound; with the door open, the
// adjacent room's lines b as well.
inline steps::MixLevels<float> mixLevelsOf (const RoomModel::Levels& lv, float width, float door) noexcept
{
    return { lv.lateLevel, lv.earlyLevel, width, lv.doorLevel, lv.skew, door };
}

inline steps::MixLevels<Float4> mixLevelsFour (const RoomModel::Levels& lv, float width, float door) noexcept
{
    return { Float4::fill (lv.lateLevel), Float4::fill (lv.earlyLevel), Float4::fill (width),
             Float4::fill (lv.doorLevel), Float4::fill (lv.skew),       Float4::fill (door) };
}

inline void mixShut (const RoomModel::Levels& lv, float width, Float4 h, float eL, float eR, float& left, float& right) noexcept
{
    steps::mixShut (mixLevelsOf (lv, width, 0.0f), h.lane<2>(), h.lane<1>(), eL, eR, left, right);
}

inline float mixOpen (const RoomModel::Levels& lv, float width, float door, Float4 h, Float4 b, float eL, float eR, float& left,
                      float& right) noexcept
{
    const auto m = mixLevelsOf (lv, width, door);
    const Float4 hb = b.hadamardHalf();
    steps::mixOpen (m, h.lane<2>(), h.lane<1>(), hb.lane<2>(), hb.lane<1>(), eL, eR, left, right);
    const Float4 level = b.abs();
    return steps::adjacentLevel (m, level.lane<0>(), level.lane<1>(), level.lane<2>(), level.lane<3>());
}

inline void RoomModel::glideLevels() noexcept
{
    const float g = glide;
    const float freezeBefore = freeze;
    glideStep (freeze, freezeTarget, g);
    if (std::abs (freeze - freezeTarget) < freezeLanding)
        freeze = freezeTarget;
    bool held = freeze != freezeBefore;
    held |= glidedLanding (bloom, bloomTarget, g);
    held |= glidedLanding (door, target.door, g);
    heldGliding = held;

    // The wide values, as the moving run glides them.
    const Float4 lanes = Float4::fill (g);
    Float4 first = Float4::load (wide.data()), second = Float4::load (wide.data() + 4);
    const bool moved = glidedLanding (first, Float4::load (wideTarget.data()), lanes)
        | glidedLanding (second, Float4::load (wideTarget.data() + 4), lanes);
    first.store (wide.data());
    second.store (wide.data() + 4);
    levelsGliding = moved;
    deriveLevels();
}

inline void RoomModel::deriveLevels() noexcept
{
    auto& v = levels;
    v.hold = std::clamp ((freeze - 0.96f) * 25.0f, 0.0f, 1.0f);
    v.keep = (1.0f - freeze) * (1.0f - freeze);
    v.turn = 0.61f * door;
    v.keepShare = std::sqrt (1.0f - v.turn * v.turn);
    v.lateLevel = steps::lateLevel (wide[Lane::directGain], bloom);
    v.earlyLevel = steps::earlyLevel (wide[Lane::directGain], wide[Lane::reflection]);
    v.doorLevel = steps::doorLevel (door, wide[Lane::doorPathGain]);
    v.skew = steps::doorSkew (wide[Lane::doorSide], wide[Lane::width]);
    v.clutterTap = steps::clutterTap (wide[Lane::clutter]);
}

} // namespace hearthvane
