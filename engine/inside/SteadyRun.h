#pragma once

#ifndef HEARTHVANE_ENGINE_INSIDE
 #error "engine/inside/ is the room engine's own; other layers include engine/RoomModel.h"
#endif

// Part of the room engine (engine/ alone includes it).
// A steady run: the early taps, the main room and, with the door open, the
// adjacent room, one frame or four at a time, while nothing glides.

#include "engine/RoomModel.h"
#include "engine/inside/EarlyTaps.h"
#include "engine/inside/EngineMix.h"
#include "engine/inside/Frame.h"
#include "engine/inside/NetworkSteps.h"

#include <algorithm>

namespace hearthvane
{

// What a steady room reads and writes with, taken once for a run of samples.
struct RoomModel::SteadyRoom
{
    explicit SteadyRoom (LateRoom& r)
        : room (r), dampCoef (Float4::fill (r.dampCoef)), tapRest (r.tapRest), tapFraction (r.tapFraction), loopGain (r.loopGain),
          inputScale (r.inputScale), tapRead (r.tapRead), lowpass (r.lowpass), written (r.written)
    {
        float rest[4], fraction[4], gain[4];
        r.tapRest.store (rest);
        r.tapFraction.store (fraction);
        r.loopGain.store (gain);
        std::uint64_t shortest = r.taps[0].whole;
        for (size_t j = 0; j < 4; ++j)
        {
            lineRest[j] = Float4::fill (rest[j]);
            lineFraction[j] = Float4::fill (fraction[j]);
            lineGain[j] = Float4::fill (gain[j]);
            shortest = std::min (shortest, r.taps[j].whole);
        }
        // Four frames read before any of them is written need every tap to
        // reach at least four samples back.
        readsAheadOfWrites = shortest >= 4;
    }
    ~SteadyRoom()
    {
        room.lowpass = lowpass;
        room.written = written;
    }

    // readLateRoom with nothing gliding, the lines full and no hold.
    Float4 read() noexcept
    {
        const auto pos = room.lines.position();
        Float4 older, newer;
        Float4::loadPairs (tapRead[0] + pos, tapRead[1] + pos, tapRead[2] + pos, tapRead[3] + pos, older, newer);
        return steps::damped (lowpass, steps::interpolated (tapRest, newer, tapFraction, older), dampCoef);
    }

    // writeLateRoom with its loop gains as last computed; returns the mix.
    Float4 write (Float4 y, float mid, float side) noexcept
    {
        const Float4 h = y.hadamardHalf();
        float inLeft, inRight;
        steps::roomInput (mid, side, inputScale, inLeft, inRight);
        const Float4 v = steps::bounded (h, loopGain, Float4::of (inLeft, inRight, inLeft, inRight));
        room.lines.write (v);
        written = max (written, v.abs());
        return h;
    }
    Float4 write (Float4 y) noexcept { return write (y, 0.0f, 0.0f); }

    // How many runs of four frames can each be read before any of its frames
    // is written, and written without wrapping round the end of the lines.
    int foursAhead() const noexcept { return readsAheadOfWrites ? room.lines.foursLeft() : 0; }

    // read for the next four frames, one line per value. Each line's taps are
    // contiguous in time, so four frames of a line are two plain loads.
    Quad readFour() noexcept
    {
        const auto pos = room.lines.position();
        Quad x;
        HEARTHVANE_UNROLL
        for (size_t j = 0; j < 4; ++j)
        {
            const float* p = tapRead[j] + pos;
            x[j] = steps::interpolated (lineRest[j], Float4::load (p + 1), lineFraction[j], Float4::load (p));
        }
        // The damping runs frame by frame, all four lines at once.
        transpose (x);
        Quad y;
        HEARTHVANE_UNROLL
        for (size_t k = 0; k < 4; ++k)
            y[k] = steps::damped (lowpass, x[k], dampCoef);
        transpose (y);
        return y;
    }

    // write for four frames, one line per value, with the input of each
    // frame's left and right line; returns the mix, one line per value.
    Quad writeFour (const Quad& y, Float4 inLeft, Float4 inRight) noexcept
    {
        const Quad h = hadamardHalf (y);
        Quad v;
        HEARTHVANE_UNROLL
        for (size_t j = 0; j < 4; ++j)
        {
            v[j] = steps::bounded (h[j], lineGain[j], j % 2 == 0 ? inLeft : inRight);
            written = max (written, v[j].abs());
        }
        room.lines.writeFour (v[0], v[1], v[2], v[3]);
        return h;
    }

    // The room as four frames' sequence reads and writes it: frames in lanes,
    // the input as the frames' mid and side.
    struct Four
    {
        SteadyRoom& room;
        Quad read() noexcept { return room.readFour(); }
        Quad write (const Quad& y, Float4 mid, Float4 side) noexcept
        {
            Float4 inLeft, inRight;
            steps::roomInput (mid, side, Float4::fill (room.inputScale), inLeft, inRight);
            return room.writeFour (y, inLeft, inRight);
        }
        Quad write (const Quad& y) noexcept { return room.writeFour (y, Float4::zero(), Float4::zero()); }
    };

    LateRoom& room;
    const Float4 dampCoef, tapRest, tapFraction, loopGain;
    const float inputScale;
    const std::array<const float*, 4> tapRead;
    Float4 lowpass, written;
    // Each line's tap weights and loop gain, filled across the lanes.
    Quad lineRest, lineFraction, lineGain;
    bool readsAheadOfWrites = false;
};
template <typename Taps>
std::uint64_t longestTap (const Taps& taps) noexcept
{
    std::uint64_t longest = 0;
    for (const auto& t : taps)
        longest = std::max (longest, t);
    return longest;
}

// The early taps of a steady run: processSample's sums of one frame, or of
// four frames at once, lane by lane.
struct RoomModel::SteadyEarly
{
    explicit SteadyEarly (RoomModel& m)
        : line (m.early), weightA (m.erWeightA), weightB (m.erWeightB), filled (m.erWeightFilled), offsets (m.erRead),
          toRight (m.early.stride()), keep (m.levels.keep), keepFour (Float4::fill (m.levels.keep)),
          clutterTap (Float4::fill (m.levels.clutterTap)),
          // Writing four frames first must not overwrite what the longest tap still reads.
          longestAllowsFour (longestTap (m.erWhole) + 5 <= m.early.length())
    {
        if (! m.erWeightsFilled)
            m.fillEarlyWeights();
        // Where each tap's older sample of the left channel is while the write
        // position is 0; the right channel's is twice the line's length on.
        for (size_t k = 0; k < tapLeft.size(); ++k)
            tapLeft[k] = line.newestAtStart (0) + offsets[k];
    }

    // The early sound of one frame, and the frame into the early line.
    void frame (float l, float r, float& eL, float& eR) noexcept
    {
        Float4 accA = Float4::zero(), accB = Float4::zero();
        sumFullEarlyTaps (line, offsets, weightA, weightB, accA, accB);
        earlyFrame (accA, accB, clutterTap, eL, eR);
        line.write (l * keep, r * keep);
    }

    int foursAhead() const noexcept { return longestAllowsFour ? line.foursLeft() : 0; }

    // frame for four frames, frames in lanes. They go into the line first:
    // every tap reaches at least one sample back, so each frame still reads
    // only what came before it.
    void four (Float4 l, Float4 r, Float4& eL, Float4& eR) noexcept
    {
        const auto writePos = line.position();
        line.writeFour (l * keepFour, r * keepFour);
        EarlyFourSums sums;
        HEARTHVANE_UNROLL
        for (size_t k = 0; k < numReflections; ++k)
        {
            const Float4* w = &filled[8 * k];
            sums.first.add (EarlyTapFour::at (tapLeft[2 * k] + writePos, toRight), w[0], w[2], w[1], w[3]);
            sums.second.add (EarlyTapFour::at (tapLeft[2 * k + 1] + writePos, toRight), w[4], w[6], w[5], w[7]);
        }
        sums.sound (clutterTap, eL, eR);
    }

    StereoDelayLine& line;
    const std::array<Float4, numReflections>&weightA, &weightB;
    const std::array<Float4, 8 * numReflections>& filled;
    const std::array<std::ptrdiff_t, 2 * numReflections> offsets;
    std::array<const float*, 2 * numReflections> tapLeft;
    const std::ptrdiff_t toRight;
    const float keep;
    const Float4 keepFour, clutterTap;
    const bool longestAllowsFour;
};

// mixShut and mixOpen for four frames, frames in lanes, with the rooms' mixes
// one line per value; each frame's levels in its lane.
struct RoomModel::MixFour
{
    explicit MixFour (const steps::MixLevels<Float4>& m) : levels (m) {}

    void shut (const Quad& h, Float4 eL, Float4 eR, FourOut& out) const noexcept
    {
        Float4 l, r;
        steps::mixShut (levels, h[2], h[1], eL, eR, l, r);
        l.store (out.left);
        r.store (out.right);
    }

    // Raises the adjacent room's level in each frame's lane.
    void open (const Quad& h, const Quad& b, Float4 eL, Float4 eR, FourOut& out) const noexcept
    {
        const Quad hb = hadamardHalf (b);
        Float4 l, r;
        steps::mixOpen (levels, h[2], h[1], hb[2], hb[1], eL, eR, l, r);
        l.store (out.left);
        r.store (out.right);
        out.adjacentPeak = max (out.adjacentPeak, steps::adjacentLevel (levels, b[0].abs(), b[1].abs(), b[2].abs(), b[3].abs()));
    }

    const steps::MixLevels<Float4> levels;
};

// The rooms of a run: the main room and, with the door open, the adjacent
// room, one frame or four at a time. Their state lives here for the run and
// goes back into the model when it ends.
template <bool open>
struct RoomModel::RoomsFour
{
    RoomsFour (RoomModel& m, float keepShareNow, float turnNow)
        : main (m.rooms[0]), adjacent (m.rooms[1]), door { Float4::fill (keepShareNow), Float4::fill (turnNow) }
    {}

    int foursAhead() const noexcept { return open ? std::min (main.foursAhead(), adjacent.foursAhead()) : main.foursAhead(); }

    // The rooms' part of four frames, frames in lanes.
    void four (Float4 mid, Float4 side, Float4 eL, Float4 eR, const MixFour& mix, FourOut& out) noexcept
    {
        if constexpr (open)
            throughDoor (mid, side, eL, eR, mix, out);
        else
        {
            SteadyRoom::Four m { main }, a { adjacent };
            roomsStep<false> (m, a, door, mix, mid, side, eL, eR, out);
        }
    }

    SteadyRoom main, adjacent;
    const Door door;
    Float4 adjacentPeakFour = Float4::zero();

private:
    // The open door's four frames hold more values than there are registers;
    // on their own, whatever surrounds them, they keep the fewest spills.
#if defined(__GNUC__)
    __attribute__ ((noinline, flatten))
#endif
    void
    throughDoor (Float4 mid, Float4 side, Float4 eL, Float4 eR, const MixFour& mix, FourOut& out) noexcept
    {
        SteadyRoom::Four m { main }, a { adjacent };
        roomsStep<true> (m, a, door, mix, mid, side, eL, eR, out);
    }
};

// A steady run: the early taps, the main room and, with the door open, the
// adjacent room, one frame or four at a time.
template <bool open>
struct RoomModel::SteadyRun
{
    explicit SteadyRun (RoomModel& m)
        : early (m), rooms (m, m.levels.keepShare, m.levels.turn), mix (mixLevelsFour (m.levels, m.wide[Lane::width], m.door)),
          lv (m.levels), width (m.wide[Lane::width]), door (m.door)
    {}

    // As many of count frames as can go four at a time; returns how many.
    int fours (const float* left, const float* right, float* wetLeft, float* wetRight, int count) noexcept
    {
        const int n = 4 * std::min ({ count / 4, early.foursAhead(), rooms.foursAhead() });
        return frameSequence (
            [this] (int, Float4 l, Float4 r, Float4& eL, Float4& eR) {
                early.four (l, r, eL, eR);
                return true;
            },
            [this, wetLeft, wetRight] (int k, Float4 mid, Float4 side, Float4 eL, Float4 eR) {
                FourOut out { wetLeft + k, wetRight + k, rooms.adjacentPeakFour };
                rooms.four (mid, side, eL, eR, mix, out);
            },
            early.keepFour, left, right, wetLeft, wetRight, n);
    }

    void one (float l, float r, float& wetLeft, float& wetRight) noexcept
    {
        const MixOne mixOne { lv, width, door };
        EngineOutput out;
        frameSequence (
            [this] (int, float a, float b, float& eL, float& eR) {
                early.frame (a, b, eL, eR);
                return true;
            },
            [&] (int, float mid, float side, float eL, float eR) {
                roomsStep<open> (rooms.main, rooms.adjacent, rooms.door, mixOne, mid, side, eL, eR, out);
            },
            lv.keep, &l, &r, &out.wetLeft, &out.wetRight, 1);
        wetLeft = out.wetLeft;
        wetRight = out.wetRight;
        if constexpr (open)
            adjacentPeak = std::max (adjacentPeak, out.adjacentLevel);
    }

    float largestAdjacentLevel() const noexcept { return std::max (adjacentPeak, rooms.adjacentPeakFour.largest()); }

    SteadyEarly early;
    RoomsFour<open> rooms;
    const MixFour mix;
    // A copy, which no store to the output can change: it stays in registers.
    const RoomModel::Levels lv;
    const float width, door;
    float adjacentPeak = 0.0f;
};

} // namespace hearthvane
