#pragma once

#ifndef HEARTHVANE_ENGINE_INSIDE
 #error "engine/inside/ is the room engine's own; other layers include engine/RoomModel.h"
#endif

// Part of the room engine (engine/ alone includes it).
// A moving run: the listener, the source, the width, Reflection or Clutter
// glide while the rooms stand still. Four frames at a time, the engine-wide
// values and the reflections take their four glide steps value by value, as
// four lanes; then the early taps, the rooms and the mix run the four frames
// side by side, each frame in its lane with that frame's values, as one
// frame would.

#include "engine/RoomModel.h"
#include "engine/inside/EarlyTaps.h"
#include "engine/inside/EngineMix.h"
#include "engine/inside/Frame.h"
#include "engine/inside/Glide.h"
#include "engine/inside/NetworkSteps.h"
#include "engine/inside/SteadyRun.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{

template <bool open>
struct RoomModel::MovingRun
{
    explicit MovingRun (RoomModel& m)
        : model (m), rooms (m, m.levels.keepShare, m.levels.turn), line (m.early), newestAtStart (m.early.newestAtStart (0)),
          toRight (m.early.stride()), g (Float4::fill (m.glide)), rate (Float4::fill (m.sampleRate)), limit (m.early.tapLimit()),
          reflections (m.reflections),
          targets (m.reflectionTargets), values { Float4::load (m.wide.data()), Float4::load (m.wide.data() + 4) },
          valueTargets { Float4::load (m.wideTarget.data()), Float4::load (m.wideTarget.data() + 4) }, bloom (Float4::fill (m.bloom)),
          door (Float4::fill (m.door)),
          // Freeze stands at 0, the door and Bloom still: the levels made from
          // them when they last moved hold for the whole run.
          keep (Float4::fill (m.levels.keep))
    {
        for (size_t i = 0; i < numReflections; ++i)
        {
            float offsets[4];
            m.secondTapOffset[i / 4].store (offsets);
            secondTapOffset[i] = Float4::fill (offsets[i % 4]);
        }
        // A glide stays between where it stands and its target, so the
        // longer of the two bounds every tap of the run. Writing four frames
        // first must not overwrite what the longest tap still reads.
        std::int32_t longest = 0;
        for (size_t q = 0; q < 2; ++q)
        {
            const Float4 furthest = max (reflections.delay[q], targets.delay[q]) * rate + m.secondTapOffset[q];
            std::int32_t whole[4];
            Float4 fraction, rest;
            Float4::delayTaps (furthest, limit, whole, fraction, rest);
            for (const auto w : whole)
                longest = std::max (longest, w);
        }
        longestAllowsFour = static_cast<std::uint64_t> (longest) + 5 <= line.length();
    }

    ~MovingRun()
    {
        if (! stepped)
            return;
        // Everything the one-frame path keeps, as it would have left it.
        auto& m = model;
        m.reflections = reflections;
        values[0].store (m.wide.data());
        values[1].store (m.wide.data() + 4);
        m.deriveLevels();
        m.levelsGliding = levelsMoved;
        m.reflectionsGliding = reflectionsMoved;
        m.placeReflectionTaps();
        m.weighReflections (m.wide[Lane::width]);
    }

    // Up to count frames, four at a time, no more than a chunk: first their
    // glides and early sound, then their rooms; returns how many it ran.
    // resting: the run ran its last four, whose glides came to rest.
    int fours (const float* left, const float* right, float* wetLeft, float* wetRight, int count, bool& resting) noexcept
    {
        const int n = 4 * std::min ({ count / 4, chunkFours, longestAllowsFour ? line.foursLeft() : 0, rooms.foursAhead() });
        if (n == 0)
            return 0;
        stepped = true;
        // Each four's levels, from its glides, for its mix.
        struct MixInputs
        {
            Float4 late, early, width, door, skew;
        };
        std::array<MixInputs, chunkFours> mixes;
        const auto early = [this, &mixes, &resting] (int k, Float4 l, Float4 r, Float4& eL, Float4& eR) {
            // Each glide step's values, frame by frame, then turned so that
            // each value holds its four frames. Only the last step tells
            // whether anything still glides.
            Glides glides;
            HEARTHVANE_UNROLL
            for (size_t f = 0; f < 3; ++f)
                glide<false> (glides, f);
            glide<true> (glides, 3);
            auto& level = glides.level;
            auto& doorValues = glides.doorValues;
            transpose (level);
            transpose (doorValues);
            for (size_t q = 0; q < 2; ++q)
            {
                transpose (glides.delay[q]);
                transpose (glides.gain[q]);
                transpose (glides.pan[q]);
            }
            const Float4 width = level[0], reflection = level[1], clutter = level[2], directGains = level[3];
            const Float4 doorSides = doorValues[0], doorPathGains = doorValues[1];
            earlyFour (l, r, glides.delay, glides.gain, glides.pan, width, steps::clutterTap (clutter), eL, eR);
            mixes[static_cast<size_t> (k / 4)] = { steps::lateLevel (directGains, bloom), steps::earlyLevel (directGains, reflection),
                                                   width, steps::doorLevel (door, doorPathGains), steps::doorSkew (doorSides, width) };
            resting = ! levelsMoved && ! reflectionsMoved;
            return ! resting;
        };
        return frameSequence (
            early,
            [this, &mixes, wetLeft, wetRight] (int k, Float4 mid, Float4 side, Float4 eL, Float4 eR) {
                const auto& m = mixes[static_cast<size_t> (k / 4)];
                const MixFour mix ({ m.late, m.early, m.width, m.door, m.skew, door });
                FourOut out { wetLeft + k, wetRight + k, rooms.adjacentPeakFour };
                rooms.four (mid, side, eL, eR, mix, out);
            },
            keep, left, right, wetLeft, wetRight, n);
    }

    float largestAdjacentLevel() const noexcept { return rooms.adjacentPeakFour.largest(); }

private:
    struct Glides
    {
        Quad level, doorValues;
        std::array<Quad, 2> delay, gain, pan;
    };

    // The glide step of frame k, for every value; with tell, whether it moved any.
    template <bool tell>
    void glide (Glides& out, size_t k) noexcept
    {
        const auto step = [this] (Float4& value, Float4 aim) {
            if constexpr (tell)
                return glided (value, aim, g);
            glideStep (value, aim, g);
            return false;
        };
        const bool levelMoved = step (values[0], valueTargets[0]);
        const bool doorMoved = step (values[1], valueTargets[1]);
        out.level[k] = values[0];
        out.doorValues[k] = values[1];
        bool moved = false;
        for (size_t q = 0; q < 2; ++q)
        {
            moved |= step (reflections.delay[q], targets.delay[q]);
            moved |= step (reflections.gain[q], targets.gain[q]);
            moved |= step (reflections.pan[q], targets.pan[q]);
            out.delay[q][k] = reflections.delay[q];
            out.gain[q][k] = reflections.gain[q];
            out.pan[q][k] = reflections.pan[q];
        }
        if constexpr (tell)
        {
            levelsMoved = levelMoved || doorMoved;
            reflectionsMoved = moved;
        }
    }

    // The early sound of four frames: they go into the early line first, as
    // on the steady path; each reflection's taps and weights are that frame's.
    void earlyFour (Float4 l, Float4 r, const std::array<Quad, 2>& delay, const std::array<Quad, 2>& gain, const std::array<Quad, 2>& pan,
                    Float4 width, Float4 clutterTap, Float4& eL, Float4& eR) noexcept
    {
        const auto writePos = static_cast<std::ptrdiff_t> (line.position());
        line.writeFour (l * keep, r * keep);
        EarlyFourSums sums;
        HEARTHVANE_UNROLL
        for (size_t i = 0; i < numReflections; ++i)
        {
            const size_t q = i / 4, j = i % 4;
            Float4 wl, wr;
            steps::reflectionWeights (gain[q][j], pan[q][j], width, wl, wr);
            const Float4 tapA = delay[q][j] * rate;
            const Float4 tapB = tapA + secondTapOffset[i];
            std::int32_t wholeA[4], wholeB[4];
            Float4 fractionA, restA, fractionB, restB;
            const bool alikeA = Float4::delayTapsAlike (tapA, limit, wholeA, fractionA, restA);
            const bool alikeB = Float4::delayTapsAlike (tapB, limit, wholeB, fractionB, restB);
            sums.first.add (readTap (writePos, alikeA, wholeA), wl * fractionA, wl * restA, wr * fractionA, wr * restA);
            sums.second.add (readTap (writePos, alikeB, wholeB), wl * fractionB, wl * restB, wr * fractionB, wr * restB);
        }
        sums.sound (clutterTap, eL, eR);
    }

    // One tap's older and newer sample of both channels in four frames, frame
    // k reading whole[k] (and one more) samples before its own place; alike
    // when every frame's whole is the same.
    EarlyTapFour readTap (std::ptrdiff_t writePos, bool alike, const std::int32_t (&whole)[4]) const noexcept
    {
        const float* p = newestAtStart + writePos - 1;
        // Most of the time: four neighbouring samples, as on the steady path.
        if (alike)
            return EarlyTapFour::at (p - whole[0], toRight);
        const float *t0 = p - whole[0], *t1 = p + 1 - whole[1], *t2 = p + 2 - whole[2], *t3 = p + 3 - whole[3];
        return { Float4::of (t0[0], t1[0], t2[0], t3[0]), Float4::of (t0[1], t1[1], t2[1], t3[1]),
                 Float4::of (t0[toRight], t1[toRight], t2[toRight], t3[toRight]),
                 Float4::of (t0[toRight + 1], t1[toRight + 1], t2[toRight + 1], t3[toRight + 1]) };
    }

    // Four frames at a time, this many at most before their rooms run.
    static constexpr int chunkFours = 16;

    RoomModel& model;
    RoomsFour<open> rooms;
    StereoDelayLine& line;
    const float* const newestAtStart;
    const std::ptrdiff_t toRight;
    const Float4 g, rate;
    const float limit;
    ReflectionLanes reflections;
    const ReflectionLanes& targets;
    std::array<Float4, numReflections> secondTapOffset {};
    // (width, reflection, clutter, direct gain) and (door side, door path gain).
    std::array<Float4, 2> values;
    const std::array<Float4, 2> valueTargets;
    const Float4 bloom, door, keep;
    bool longestAllowsFour = false;
    bool stepped = false, levelsMoved = false, reflectionsMoved = false;
};

} // namespace hearthvane
