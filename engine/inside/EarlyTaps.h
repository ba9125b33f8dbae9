#pragma once

#ifndef HEARTHVANE_ENGINE_INSIDE
 #error "engine/inside/ is the room engine's own; other layers include engine/RoomModel.h"
#endif

// Part of the room engine (engine/ alone includes it).
// The early reflections' taps: their glides, their weights and their sums.

#include "engine/RoomModel.h"
#include "engine/inside/Glide.h"
#include "engine/inside/NetworkSteps.h"

namespace hearthvane
{

// The early sound of one frame from its taps' sums, (left, right) of the
// older samples, then of the newer.
inline void earlyFrame (Float4 first, Float4 second, Float4 clutterTap, float& eL, float& eR) noexcept
{
    const Float4 e = steps::earlyOf (first, second, clutterTap);
    eL = e.lane<0>() + e.lane<2>();
    eR = e.lane<1>() + e.lane<3>();
}

// Adds every tap of a full early line, weighted, to accA (each reflection's
// first tap) and accB (its second): both channels of a tap's two neighbouring
// samples at once, as (left, right) older, then newer.
inline void sumFullEarlyTaps (const StereoDelayLine& line, const std::array<std::ptrdiff_t, 2 * numReflections>& offsets,
                              const std::array<Float4, numReflections>& weightA, const std::array<Float4, numReflections>& weightB,
                              Float4& accA, Float4& accB) noexcept
{
    const float *fl = line.newest (0), *fr = line.newest (1);
    for (size_t i = 0; i < numReflections; ++i)
    {
        accA += Float4::interleavePairs (fl + offsets[2 * i], fr + offsets[2 * i]) * weightA[i];
        accB += Float4::interleavePairs (fl + offsets[2 * i + 1], fr + offsets[2 * i + 1]) * weightB[i];
    }
}

// One tap's samples in four frames, frames in lanes: each channel's older and
// newer sample. Where the four frames read neighbouring places (a steady
// run, or a moving one whose frames share a tap's whole delay) they are four
// plain loads from the left channel's older sample of the first frame.
struct EarlyTapFour
{
    Float4 olderLeft, newerLeft, olderRight, newerRight;

    static EarlyTapFour at (const float* t, std::ptrdiff_t toRight) noexcept
    {
        return { Float4::load (t), Float4::load (t + 1), Float4::load (t + toRight), Float4::load (t + toRight + 1) };
    }
};

// The early taps of four frames, frames in lanes, each summed over the
// reflections in the order the one-frame path sums them: each channel's older
// and newer sample, for every reflection's first tap and for its second.
struct EarlyFourSums
{
    struct Tap
    {
        Float4 olderLeft = Float4::zero(), newerLeft = Float4::zero(), olderRight = Float4::zero(), newerRight = Float4::zero();

        // One reflection's tap: its four samples, each with its weight.
        void add (const EarlyTapFour& t, Float4 wOL, Float4 wNL, Float4 wOR, Float4 wNR) noexcept
        {
            olderLeft += t.olderLeft * wOL;
            newerLeft += t.newerLeft * wNL;
            olderRight += t.olderRight * wOR;
            newerRight += t.newerRight * wNR;
        }
    };
    Tap first, second;

    // The early sound of the four frames.
    void sound (Float4 clutterTap, Float4& eL, Float4& eR) const noexcept
    {
        eL =
            steps::earlyOf (first.olderLeft, second.olderLeft, clutterTap) + steps::earlyOf (first.newerLeft, second.newerLeft, clutterTap);
        eR = steps::earlyOf (first.olderRight, second.olderRight, clutterTap)
            + steps::earlyOf (first.newerRight, second.newerRight, clutterTap);
    }
};

inline void RoomModel::glideReflections() noexcept
{
    // Four reflections at a time, each lane as one reflection's glide.
    const Float4 g = Float4::fill (glide);
    bool moved = false;
    for (size_t q = 0; q < 2; ++q)
    {
        moved |= glidedLanding (reflections.delay[q], reflectionTargets.delay[q], g);
        moved |= glidedLanding (reflections.gain[q], reflectionTargets.gain[q], g);
        moved |= glidedLanding (reflections.pan[q], reflectionTargets.pan[q], g);
    }
    placeReflectionTaps();
    reflectionsGliding = moved;
}

inline void RoomModel::placeReflectionTaps() noexcept
{
    const Float4 rate = Float4::fill (sampleRate);
    const float limit = early.tapLimit();
    for (size_t q = 0; q < 2; ++q)
    {
        const Float4 tapA = reflections.delay[q] * rate;
        const Float4 tapB = tapA + secondTapOffset[q];
        std::int32_t wholeA[4], wholeB[4];
        Float4::delayTaps (tapA, limit, wholeA, erFractionA[q], erRestA[q]);
        Float4::delayTaps (tapB, limit, wholeB, erFractionB[q], erRestB[q]);
        for (size_t j = 0; j < 4 && 4 * q + j < numReflections; ++j)
        {
            const size_t i = 4 * q + j;
            erWhole[2 * i] = static_cast<std::uint64_t> (wholeA[j]);
            erWhole[2 * i + 1] = static_cast<std::uint64_t> (wholeB[j]);
        }
    }
    for (size_t k = 0; k < erWhole.size(); ++k)
        erRead[k] = -static_cast<std::ptrdiff_t> (erWhole[k] + 1);
}

inline void RoomModel::weighReflections (float width) noexcept
{
    // Four reflections at a time: each lane's weights as one reflection's,
    // then turned into one Float4 per reflection.
    erWeightWidth = width;
    const Float4 w = Float4::fill (width);
    for (size_t q = 0; q < 2; ++q)
    {
        Float4 wl, wr;
        steps::reflectionWeights (reflections.gain[q], reflections.pan[q], w, wl, wr);
        Float4 a0 = wl * erFractionA[q], a1 = wr * erFractionA[q], a2 = wl * erRestA[q], a3 = wr * erRestA[q];
        Float4 b0 = wl * erFractionB[q], b1 = wr * erFractionB[q], b2 = wl * erRestB[q], b3 = wr * erRestB[q];
        transpose (a0, a1, a2, a3);
        transpose (b0, b1, b2, b3);
        const Float4 as[4] { a0, a1, a2, a3 }, bs[4] { b0, b1, b2, b3 };
        for (size_t j = 0; j < 4 && 4 * q + j < numReflections; ++j)
        {
            erWeightA[4 * q + j] = as[j];
            erWeightB[4 * q + j] = bs[j];
        }
    }
    erWeightsFilled = false;
}

inline void RoomModel::earlySound (float width, float& eL, float& eR) noexcept
{
    const bool weightsStale = reflectionsGliding || width != erWeightWidth;
    if (reflectionsGliding)
        glideReflections();
    if (weightsStale)
        weighReflections (width);

    // Each tap reads both channels of its two neighbouring delays at once;
    // the lanes are summed per channel at the end.
    Float4 accA = Float4::zero(), accB = Float4::zero();
    if (early.isFull())
    {
        sumFullEarlyTaps (early, erRead, erWeightA, erWeightB, accA, accB);
    }
    else
    {
        const auto frame = [this] (std::uint64_t whole) {
            return Float4::of (early.read (whole + 1, 0), early.read (whole + 1, 1), early.read (whole, 0), early.read (whole, 1));
        };
        for (size_t i = 0; i < numReflections; ++i)
        {
            accA += frame (erWhole[2 * i]) * erWeightA[i];
            accB += frame (erWhole[2 * i + 1]) * erWeightB[i];
        }
    }
    earlyFrame (accA, accB, Float4::fill (levels.clutterTap), eL, eR);
}

inline void RoomModel::fillEarlyWeights() noexcept
{
    for (size_t i = 0; i < numReflections; ++i)
    {
        float a[4], b[4];
        erWeightA[i].store (a);
        erWeightB[i].store (b);
        for (size_t k = 0; k < 4; ++k)
        {
            erWeightFilled[8 * i + k] = Float4::fill (a[k]);
            erWeightFilled[8 * i + 4 + k] = Float4::fill (b[k]);
        }
    }
    erWeightsFilled = true;
}

} // namespace hearthvane
