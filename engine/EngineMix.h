#pragma once

// Part of the room engine (RoomModel.cpp alone includes it).
// What leaves the engine from one frame, and the levels it leaves at.

#include "engine/Glide.h"
#include "engine/NetworkSteps.h"
#include "engine/RoomModel.h"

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
    glided (freeze, freezeTarget, g);
    // Freeze snaps the last bit of the way, so that it is fully off.
    if (std::abs (freeze - freezeTarget) < 0.0001f)
        freeze = freezeTarget;
    bool moved = freeze != freezeBefore;
    moved |= glided (bloom, bloomTarget, g);
    moved |= glided (door, target.door, g);
    moved |= glided (smoothed.width, target.width, g);
    moved |= glided (smoothed.reflection, target.reflection, g);
    moved |= glided (smoothed.clutter, target.clutter, g);
    moved |= glided (directGain, directGainTarget, g);
    moved |= glided (doorSide, doorSideTarget, g);
    moved |= glided (doorPathGain, doorPathGainTarget, g);
    levelsGliding = moved;

    auto& v = levels;
    v.hold = std::clamp ((freeze - 0.96f) * 25.0f, 0.0f, 1.0f);
    v.keep = (1.0f - freeze) * (1.0f - freeze);
    v.turn = 0.61f * door;
    v.keepShare = std::sqrt (1.0f - v.turn * v.turn);
    const float dg = directGain;
    v.lateLevel = 1.35f - 0.65f * dg + 0.77f * bloom;
    v.earlyLevel = (0.78f + 0.44f * dg) * 2.3f * smoothed.reflection;
    v.doorLevel = 2.1f * door * doorPathGain;
    v.skew = 0.56f * doorSide * smoothed.width;
    v.clutterTap = 0.28f * smoothed.clutter;
}

} // namespace hearthvane
