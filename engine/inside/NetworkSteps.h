#pragma once

#ifndef HEARTHVANE_ENGINE_INSIDE
 #error "engine/inside/ is the room engine's own; other layers include engine/RoomModel.h"
#endif

// The steps of the reverb network, each written once for every path: T is
// one frame's value (float, or a Float4 of a room's four lines) or four
// frames side by side (a Float4 with the frames in lanes, or four of them).
// The same operations in the same order on every path give the same bits.

#include "engine/Float4.h"

#include <type_traits>

namespace hearthvane::steps
{

template <typename T>
inline T splat (float x) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return x;
    else
        return T::fill (x);
}

// A room's read between its two neighbouring samples.
template <typename T>
inline T interpolated (T rest, T newer, T fraction, T older) noexcept
{
    return rest * newer + fraction * older;
}

// The darkening of a room's read: a one-pole low-pass, of which this much
// is heard, with the rest of the plain read.
inline constexpr float dampedShare = 0.85f;
inline constexpr float plainShare = 0.15f;

template <typename T>
inline T damped (T& lowpass, T x, T dampCoef) noexcept
{
    lowpass += (x - lowpass) * dampCoef;
    return splat<T> (dampedShare) * lowpass + splat<T> (plainShare) * x;
}

// The input's mid and side.
template <typename T>
inline void midSide (T left, T right, T& mid, T& side) noexcept
{
    mid = splat<T> (0.5f) * (left + right);
    side = splat<T> (0.5f) * (left - right);
}

// The door between the rooms: each room keeps keepShare of its own lines and
// takes turn of the other's, a rotation that keeps the energy of the two.
template <typename T>
inline void throughDoor (T keepShare, T turn, T main, T adjacent, T& mainOut, T& adjacentOut) noexcept
{
    mainOut = keepShare * main - turn * adjacent;
    adjacentOut = turn * main + keepShare * adjacent;
}

// What enters a room's left and right lines from the input's mid and side.
template <typename T>
inline void roomInput (T mid, T side, T scale, T& left, T& right) noexcept
{
    left = (mid + side) * scale;
    right = (mid - side) * scale;
}

// What a room writes back into its lines: the mix through the loop gains
// with the input, only a finite value, and that within this bound.
inline constexpr float lineCeiling = 3.0f;

inline Float4 bounded (Float4 mixed, Float4 loopGain, Float4 input) noexcept
{
    return (mixed * loopGain + input).finiteWithin (lineCeiling);
}

// The loop gain of one line: its feedback swelled by Bloom, held below
// ringing, and raised towards a held tail by Freeze.
inline constexpr float bloomSwell = 0.62f;
inline constexpr float longestLoop = 0.997f;
inline constexpr float heldLoop = 0.99999f;

inline float loopGain (float feedback, float bloom, float hold) noexcept
{
    const float bloomed = feedback + (1.0f - feedback) * bloomSwell * bloom;
    const float g = bloomed < longestLoop ? bloomed : longestLoop;
    return g + hold * (heldLoop - g);
}

// How much of the input a room takes, swelled by Bloom.
inline float inputScale (float send, float bloom) noexcept { return send * (0.19f + 0.07f * bloom); }

// The early sound of a frame from its taps' sums: each reflection's first
// taps, and its second taps scaled by Clutter.
template <typename T>
inline T earlyOf (T first, T second, T clutterTap) noexcept
{
    return first + second * clutterTap;
}

// What leaves the engine, and the levels it leaves at: the late sound, the
// early sound, the image's width and, through an open door, the adjacent
// room's sound, skewed towards the door's side and spread by the width.
inline constexpr float doorSpread = 0.4f;

// Each lane of a Float4 may hold another frame's levels.
template <typename T>
struct MixLevels
{
    T late, early, width, spreadScale, door, leftSkew, rightSkew, levelScale;

    MixLevels (T lateLevel, T earlyLevel, T imageWidth, T doorLevel, T skew, T doorOpening) noexcept
        : late (lateLevel), early (earlyLevel), width (imageWidth), spreadScale (splat<T> (doorSpread) * imageWidth), door (doorLevel),
          leftSkew (splat<T> (1.0f) - skew), rightSkew (splat<T> (1.0f) + skew), levelScale (splat<T> (0.25f) * doorOpening)
    {}
};

// The levels of the late sound, the early sound, the adjacent room through
// the door and its skew, and the second taps of the reflections, from the
// engine-wide values as they glide.
template <typename T>
inline T lateLevel (T directGain, T bloom) noexcept
{
    return splat<T> (1.35f) - splat<T> (0.65f) * directGain + splat<T> (0.77f) * bloom;
}

template <typename T>
inline T earlyLevel (T directGain, T reflection) noexcept
{
    return (splat<T> (0.78f) + splat<T> (0.44f) * directGain) * splat<T> (2.3f) * reflection;
}

template <typename T>
inline T doorLevel (T door, T doorPathGain) noexcept
{
    return splat<T> (2.1f) * door * doorPathGain;
}

template <typename T>
inline T doorSkew (T doorSide, T width) noexcept
{
    return splat<T> (0.56f) * doorSide * width;
}

template <typename T>
inline T clutterTap (T clutter) noexcept
{
    return splat<T> (0.28f) * clutter;
}

// A reflection's weight in the left and the right channel, from its gain,
// its pan and the image's width.
template <typename T>
inline void reflectionWeights (T gain, T pan, T width, T& left, T& right) noexcept
{
    const T p = pan * width;
    left = gain * (splat<T> (0.5f) - splat<T> (0.4f) * p);
    right = gain * (splat<T> (0.5f) + splat<T> (0.4f) * p);
}

// The door shut: the main room's mix (its mid and side lines) and the early sound.
template <typename T>
inline void mixShut (const MixLevels<T>& m, T mainMid, T mainSide, T eL, T eR, T& left, T& right) noexcept
{
    const T aS = mainSide * m.width;
    left = m.late * (mainMid + aS) + m.early * eL;
    right = m.late * (mainMid - aS) + m.early * eR;
}

// The door open: the adjacent room's mix (its mid and cross lines) as well.
template <typename T>
inline void mixOpen (const MixLevels<T>& m, T mainMid, T mainSide, T doorMid, T doorCross, T eL, T eR, T& left, T& right) noexcept
{
    const T aS = mainSide * m.width;
    const T spread = m.spreadScale * doorMid;
    left = m.late * (mainMid + aS) + m.early * eL + m.door * (m.leftSkew * doorCross + spread);
    right = m.late * (mainMid - aS) + m.early * eR + m.door * (m.rightSkew * doorCross - spread);
}

// How loud the adjacent room is, from its four lines' magnitudes.
template <typename T>
inline T adjacentLevel (const MixLevels<T>& m, T a0, T a1, T a2, T a3) noexcept
{
    return m.levelScale * (((a0 + a1) + a2) + a3);
}

} // namespace hearthvane::steps
