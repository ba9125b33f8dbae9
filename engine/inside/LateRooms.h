/*
 * Runs one frame of a late room's feedback loop in two halves. The read takes a damped,
 * interpolated sample from each of the four delay lines, or an undamped one as hold rises. The
 * caller may pass these through the door before the write mixes them, scales them by the loop
 * gain, adds the input and stores them. Each frame needs the read first, since the write uses its
 * dampMoved to decide whether the gains have settled.
 */
#pragma once

#ifndef HEARTHVANE_ENGINE_INSIDE
 #error "engine/inside/ is the room engine's own; other layers include engine/RoomModel.h"
#endif

// Part of the room engine (engine/ alone includes it).
// A late room's read and write, one frame at a time.

#include "engine/RoomModel.h"
#include "engine/inside/Glide.h"
#include "engine/inside/NetworkSteps.h"

namespace hearthvane
{

inline Float4 RoomModel::readLateRoom (LateRoom& room, float hold) noexcept
{
    // Gains of a room settle together; the flag is cleared in writeLateRoom
    // once none of them moves any more.
    if (room.gainsGliding)
    {
        room.dampMoved = glidedLanding (room.dampCoef, room.dampCoefTarget, glide);
    }

    // Taps and read pointers are made only while a delay glides, the step that moves nothing
    // included, and then stay valid because they leave out the line's position.
    if (room.delaysGliding)
    {
        bool moved = false;
        for (size_t j = 0; j < 4; ++j)
        {
            moved |= glidedLanding (room.delay[j], room.delayTarget[j], glide);
            const auto& lines = room.lines;
            room.taps[j] = lines.tapAt (room.delay[j]);
            room.nearest[j] = lines.nearestWhole (room.delay[j]);
            const float* line = lines.newestAtStart (j);
            // Points at the older sample of the pair: with whole 100 it lies 101 back, and the
            // newer one follows it.
            room.tapRead[j] = line - room.taps[j].whole - 1;
            room.nearestRead[j] = line - room.nearest[j];
        }
        const auto& t = room.taps;
        room.tapRest = Float4::of (t[0].rest, t[1].rest, t[2].rest, t[3].rest);
        room.tapFraction = Float4::of (t[0].fraction, t[1].fraction, t[2].fraction, t[3].fraction);
        room.delaysGliding = moved;
    }

    const auto& lines = room.lines;
    const auto& t = room.taps;
    const bool full = lines.isFull();
    const auto pos = lines.position();
    Float4 older, newer;
    if (full)
        Float4::loadPairs (room.tapRead[0] + pos, room.tapRead[1] + pos, room.tapRead[2] + pos, room.tapRead[3] + pos, older, newer);
    else
    {
        older = Float4::of (lines.read (0, t[0].whole + 1), lines.read (1, t[1].whole + 1), lines.read (2, t[2].whole + 1),
                            lines.read (3, t[3].whole + 1));
        newer = Float4::of (lines.read (0, t[0].whole), lines.read (1, t[1].whole), lines.read (2, t[2].whole), lines.read (3, t[3].whole));
    }
    const Float4 x = steps::interpolated (room.tapRest, newer, room.tapFraction, older);
    const Float4 y = steps::damped (room.lowpass, x, Float4::fill (room.dampCoef));
    if (hold == 0.0f)
        return y;

    const auto& m = room.nearest;
    const Float4 z = full
        ? Float4::of (room.nearestRead[0][pos], room.nearestRead[1][pos], room.nearestRead[2][pos], room.nearestRead[3][pos])
        : Float4::of (lines.read (0, m[0]), lines.read (1, m[1]), lines.read (2, m[2]), lines.read (3, m[3]));
    // Hold 0.5 gives half of each; hold 1 leaves only the whole-sample read, free of interpolation
    // and damping.
    return Float4::fill (hold) * z + Float4::fill (1.0f - hold) * y;
}

inline Float4 RoomModel::writeLateRoom (LateRoom& room, Float4 y, float mid, float side, float hold) noexcept
{
    const Float4 h = y.hadamardHalf();

    bool moved = false;
    if (room.gainsGliding)
    {
        // The glide stands left of the || so that send still steps when dampMoved is true.
        moved = glidedLanding (room.send, room.sendTarget, glide) || room.dampMoved;
        for (size_t j = 0; j < 4; ++j)
            moved |= glidedLanding (room.feedback[j], room.feedbackTarget[j], glide);
    }
    // The loop gains are kept between frames and remade only when something they depend on has
    // changed.
    if (room.gainsGliding || bloom != room.loopGainBloom || hold != room.loopGainHold)
    {
        room.loopGainBloom = bloom;
        room.loopGainHold = hold;
        room.inputScale = steps::inputScale (room.send, bloom);
        LineValues gains;
        for (size_t j = 0; j < 4; ++j)
            gains[j] = steps::loopGain (room.feedback[j], bloom, hold);
        room.loopGain = Float4::of (gains[0], gains[1], gains[2], gains[3]);
    }
    float inLeft, inRight;
    steps::roomInput (mid, side, room.inputScale, inLeft, inRight);
    const Float4 v = steps::bounded (h, room.loopGain, Float4::of (inLeft, inRight, inLeft, inRight));
    room.lines.write (v);
    room.written = max (room.written, v.abs());
    if (room.gainsGliding && ! moved)
        room.gainsGliding = false;
    // The mix without this frame's input, which is heard only after its delay.
    return h;
}

} // namespace hearthvane
