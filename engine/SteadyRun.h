#pragma once

// Part of the room engine (RoomModel.cpp and MovingRun.cpp alone include it).
// A steady run: the early taps, the main room and, with the door open, the
// adjacent room, one frame or four at a time, while nothing glides.

#include "engine/EarlyTaps.h"
#include "engine/EngineMix.h"
#include "engine/NetworkSteps.h"
#include "engine/RoomModel.h"

#include <algorithm>

// The per-frame and per-line loops of the steady paths are short and fixed;
// unrolled, their values stay in registers.
#if defined(__clang__)
 #define HEARTHVANE_UNROLL _Pragma ("unroll")
#elif defined(__GNUC__)
 #define HEARTHVANE_UNROLL _Pragma ("GCC unroll 16")
#else
 #define HEARTHVANE_UNROLL
#endif

namespace hearthvane
{

// Four frames side by side: lane k of a value is frame k. Lane j of a Float4
// in a room's per-frame arithmetic is its line j; a quad of four values holds
// one value per line, frames in lanes, and transpose turns one into the other.
using Quad = std::array<Float4, 4>;

inline void transpose (Quad& q) noexcept { transpose (q[0], q[1], q[2], q[3]); }

// Float4::hadamardHalf for four frames at once, one line per value.
inline Quad hadamardHalf (const Quad& y) noexcept
{
    Quad h;
    hearthvane::hadamardHalf (y[0], y[1], y[2], y[3], Float4::fill (0.5f), h[0], h[1], h[2], h[3]);
    return h;
}

// What a steady room reads and writes with, taken once for a run of samples.
struct RoomModel::SteadyRoom
{
    explicit SteadyRoom (LateRoom& r)
        : room (r), dampCoef (Float4::fill (r.dampCoef)), tapRest (r.tapRest), tapFraction (r.tapFraction), loopGain (r.loopGain),
          inputScale (r.inputScale), tapRead (r.tapRead), lowpass (r.lowpass)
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
    ~SteadyRoom() { room.lowpass = lowpass; }

    // readLateRoom with nothing gliding, the lines full and no hold.
    Float4 read() noexcept
    {
        const auto pos = room.lines.position();
        Float4 older, newer;
        Float4::loadPairs (tapRead[0] + pos, tapRead[1] + pos, tapRead[2] + pos, tapRead[3] + pos, older, newer);
        return steps::damped (lowpass, steps::interpolated (tapRest, newer, tapFraction, older), dampCoef);
    }

    // writeLateRoom with its loop gains as last computed; returns the mix.
    Float4 write (Float4 y, float mid, float side, Float4& peak) noexcept
    {
        const Float4 h = y.hadamardHalf();
        float inLeft, inRight;
        steps::roomInput (mid, side, inputScale, inLeft, inRight);
        const Float4 v = steps::bounded (h, loopGain, Float4::of (inLeft, inRight, inLeft, inRight));
        room.lines.write (v);
        peak = max (peak, v.abs());
        return h;
    }

    // True when the next four frames can be read before any is written, and
    // written without wrapping round the end of the lines.
    bool canRunFour() const noexcept { return readsAheadOfWrites && room.lines.hasRoomForFour(); }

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
    Quad writeFour (const Quad& y, Float4 inLeft, Float4 inRight, Float4& peak) noexcept
    {
        const Quad h = hadamardHalf (y);
        Quad v;
        HEARTHVANE_UNROLL
        for (size_t j = 0; j < 4; ++j)
        {
            v[j] = steps::bounded (h[j], lineGain[j], j % 2 == 0 ? inLeft : inRight);
            peak = max (peak, v[j].abs());
        }
        room.lines.writeFour (v[0], v[1], v[2], v[3]);
        return h;
    }

    LateRoom& room;
    const Float4 dampCoef, tapRest, tapFraction, loopGain;
    const float inputScale;
    const std::array<const float*, 4> tapRead;
    Float4 lowpass;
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

    bool canRunFour() const noexcept { return longestAllowsFour && line.hasRoomForFour(); }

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
            const float* p = tapLeft[2 * k] + writePos;
            sums.first.add (Float4::load (p), w[0], Float4::load (p + 1), w[2], Float4::load (p + toRight), w[1],
                            Float4::load (p + toRight + 1), w[3]);
            const float* q = tapLeft[2 * k + 1] + writePos;
            sums.second.add (Float4::load (q), w[4], Float4::load (q + 1), w[6], Float4::load (q + toRight), w[5],
                             Float4::load (q + toRight + 1), w[7]);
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

    void shut (const Quad& h, Float4 eL, Float4 eR, float* left, float* right) const noexcept
    {
        Float4 l, r;
        steps::mixShut (levels, h[2], h[1], eL, eR, l, r);
        l.store (left);
        r.store (right);
    }

    // Returns the adjacent room's level in each frame.
    Float4 open (const Quad& h, const Quad& b, Float4 eL, Float4 eR, float* left, float* right) const noexcept
    {
        const Quad hb = hadamardHalf (b);
        Float4 l, r;
        steps::mixOpen (levels, h[2], h[1], hb[2], hb[1], eL, eR, l, r);
        l.store (left);
        r.store (right);
        return steps::adjacentLevel (levels, b[0].abs(), b[1].abs(), b[2].abs(), b[3].abs());
    }

    const steps::MixLevels<Float4> levels;
};

// The rooms of a run, four frames at a time: the main room and, with the
// door open, the adjacent room, what they take in and what they give the
// mix. Their state lives here for the run and goes back into the model when
// it ends.
template <bool open>
struct RoomModel::RoomsFour
{
    RoomsFour (RoomModel& m, float keepShareNow, float turnNow)
        : model (m), main (m.rooms[0]), adjacent (m.rooms[1]), keepShare (Float4::fill (keepShareNow)), turn (Float4::fill (turnNow)),
          peak (m.writtenPeak), silent (m.adjacentSilent)
    {}
    ~RoomsFour()
    {
        model.writtenPeak = peak;
        model.adjacentSilent = silent;
    }

    bool canRunFour() const noexcept { return main.canRunFour() && (! open || adjacent.canRunFour()); }

    // Four frames, frames in lanes: the input's mid and side as they enter,
    // and the early sound, mixed with the rooms into the output.
    void four (Float4 mid, Float4 side, const MixFour& mix, Float4 eL, Float4 eR, float* wetLeft, float* wetRight) noexcept
    {
        Float4 inLeft, inRight;
        steps::roomInput (mid, side, Float4::fill (main.inputScale), inLeft, inRight);
        if constexpr (open)
            throughDoor (inLeft, inRight, mix, eL, eR, wetLeft, wetRight);
        else
            mix.shut (main.writeFour (main.readFour(), inLeft, inRight, peak), eL, eR, wetLeft, wetRight);
    }

    RoomModel& model;
    SteadyRoom main, adjacent;
    const Float4 keepShare, turn;
    Float4 peak;
    bool silent;
    Float4 adjacentPeakFour = Float4::zero();

private:
    // The open door's four frames hold more values than there are registers;
    // on their own, whatever surrounds them, they keep the fewest spills.
#if defined(__GNUC__)
    __attribute__ ((noinline, flatten))
#endif
    void
    throughDoor (Float4 inLeft, Float4 inRight, const MixFour& mix, Float4 eL, Float4 eR, float* wetLeft, float* wetRight) noexcept
    {
        const Quad a = main.readFour();
        const Quad b = adjacent.readFour();
        Quad a2, b2;
        HEARTHVANE_UNROLL
        for (size_t j = 0; j < 4; ++j)
        {
            steps::throughDoor (keepShare, turn, a[j], b[j], a2[j], b2[j]);
        }
        const Quad h = main.writeFour (a2, inLeft, inRight, peak);
        adjacent.writeFour (b2, Float4::zero(), Float4::zero(), peak);
        silent = silent && b2[0].isZero() && b2[1].isZero() && b2[2].isZero() && b2[3].isZero();
        adjacentPeakFour = max (adjacentPeakFour, mix.open (h, b, eL, eR, wetLeft, wetRight));
    }
};

// A steady run: the early taps, the main room and, with the door open, the
// adjacent room, one frame or four at a time.
template <bool open>
struct RoomModel::SteadyRun
{
    explicit SteadyRun (RoomModel& m)
        : early (m), rooms (m, m.levels.keepShare, m.levels.turn), mix (mixLevelsFour (m.levels, m.smoothed.width, m.door)), lv (m.levels),
          width (m.smoothed.width), door (m.door)
    {}

    bool canRunFour() const noexcept { return early.canRunFour() && rooms.canRunFour(); }

    void four (const float* left, const float* right, float* wetLeft, float* wetRight) noexcept
    {
        const Float4 l = Float4::load (left), r = Float4::load (right);
        Float4 eL, eR;
        early.four (l, r, eL, eR);
        Float4 mid, side;
        steps::midSide (l, r, mid, side);
        rooms.four (mid * early.keepFour, side * early.keepFour, mix, eL, eR, wetLeft, wetRight);
    }

    void one (float l, float r, float& wetLeft, float& wetRight) noexcept
    {
        float mid, side;
        steps::midSide (l, r, mid, side);
        float eL, eR;
        early.frame (l, r, eL, eR);

        auto& main = rooms.main;
        const Float4 a = main.read();
        if constexpr (! open)
        {
            const Float4 h = main.write (a, mid * lv.keep, side * lv.keep, rooms.peak);
            mixShut (lv, width, h, eL, eR, wetLeft, wetRight);
        }
        else
        {
            const Float4 b = rooms.adjacent.read();
            Float4 a2, b2;
            steps::throughDoor (rooms.keepShare, rooms.turn, a, b, a2, b2);
            const Float4 h = main.write (a2, mid * lv.keep, side * lv.keep, rooms.peak);
            rooms.adjacent.write (b2, 0.0f, 0.0f, rooms.peak);
            rooms.silent = rooms.silent && b2.isZero();
            adjacentPeak = std::max (adjacentPeak, mixOpen (lv, width, door, h, b, eL, eR, wetLeft, wetRight));
        }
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
