#pragma once

// Part of the room engine (RoomModel.cpp alone includes it).
// The early reflections' taps: their glides, their weights and their sums.

#include "engine/Glide.h"
#include "engine/NetworkSteps.h"
#include "engine/RoomModel.h"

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

inline void RoomModel::glideReflections() noexcept
{
    const float g = glide;
    bool moved = false;
    for (size_t i = 0; i < reflections.size(); ++i)
    {
        auto& r = reflections[i];
        const auto& t = reflectionTargets[i];
        moved |= glided (r.delay, t.delay, g);
        moved |= glided (r.gain, t.gain, g);
        moved |= glided (r.pan, t.pan, g);

        const float tapA = r.delay * sampleRate;
        const float tapB = tapA + 0.0017f * sampleRate * static_cast<float> (i + 1);
        erTaps[2 * i] = early.tapAt (tapA);
        erTaps[2 * i + 1] = early.tapAt (tapB);
    }
    for (size_t k = 0; k < erTaps.size(); ++k)
        erRead[k] = -static_cast<std::ptrdiff_t> (erTaps[k].whole + 1);
    reflectionsGliding = moved;
}

inline void RoomModel::earlySound (float width, float& eL, float& eR) noexcept
{
    const bool weightsStale = reflectionsGliding || width != erWeightWidth;
    if (reflectionsGliding)
        glideReflections();

    if (weightsStale)
    {
        erWeightWidth = width;
        for (size_t i = 0; i < reflections.size(); ++i)
        {
            const float p = reflections[i].pan * width;
            const float wl = reflections[i].gain * (0.5f - 0.4f * p);
            const float wr = reflections[i].gain * (0.5f + 0.4f * p);
            const auto& a = erTaps[2 * i];
            const auto& b = erTaps[2 * i + 1];
            erWeightA[i] = Float4::of (wl * a.fraction, wr * a.fraction, wl * a.rest, wr * a.rest);
            erWeightB[i] = Float4::of (wl * b.fraction, wr * b.fraction, wl * b.rest, wr * b.rest);
        }
        erWeightsFilled = false;
    }

    // Each tap reads both channels of its two neighbouring delays at once;
    // the lanes are summed per channel at the end.
    Float4 accA = Float4::zero(), accB = Float4::zero();
    if (early.isFull())
    {
        sumFullEarlyTaps (early, erRead, erWeightA, erWeightB, accA, accB);
    }
    else
    {
        const auto frame = [this] (const DelayTap& t) {
            return Float4::of (early.read (t.whole + 1, 0), early.read (t.whole + 1, 1), early.read (t.whole, 0), early.read (t.whole, 1));
        };
        for (size_t i = 0; i < numReflections; ++i)
        {
            accA += frame (erTaps[2 * i]) * erWeightA[i];
            accB += frame (erTaps[2 * i + 1]) * erWeightB[i];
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
