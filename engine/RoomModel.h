#pragma once

#include "engine/DelayLine.h"
#include "engine/EarlyReflections.h"
#include "engine/RoomGeometry.h"

#include <array>

namespace hearthvane
{

struct EngineOutput
{
    float wetLeft = 0.0f;
    float wetRight = 0.0f;
    float adjacentLevel = 0.0f;
};

using LineValues = std::array<float, 4>;

// One four-line feedback delay network with damping.
struct LateRoom
{
    std::array<DelayLine, 4> lines;
    LineValues delay {};
    LineValues delayTarget {};
    LineValues feedback {};
    LineValues feedbackTarget {};
    LineValues lowpass {};
    float dampCoef = 1.0f;
    float dampCoefTarget = 1.0f;
    float send = 0.0f;
    float sendTarget = 0.0f;

    // Read positions derived from delay, recomputed only while it glides;
    // feedback, send and damping likewise glide only until they stand still.
    bool delaysGliding = true;
    bool gainsGliding = true;
    bool dampMoved = true;
    std::array<DelayLine::Tap, 4> taps {};
    std::array<std::uint64_t, 4> nearest {};

    // Loop gains and input scale as last computed, with the bloom and hold
    // they were computed for; recomputed only when one of their inputs moves.
    LineValues loopGain {};
    float inputScale = 0.0f;
    float loopGainBloom = -1.0f;
    float loopGainHold = -1.0f;
};

// The whole room engine: targets from the last update, values gliding towards
// them per sample, the early-reflection input lines and two late rooms.
// prepare allocates; update, processSample and clear never do.
struct RoomModel
{
    float sampleRate = 48000.0f;
    float glide = 0.0f;
    float freeze = 0.0f;
    float freezeTarget = 0.0f;
    float bloom = 0.0f;
    float bloomTarget = 0.0f;
    float door = 0.0f;
    float directGain = 0.0f;
    float directGainTarget = 0.0f;
    float doorSide = 0.0f;
    float doorPathGain = 1.0f;
    float doorSideTarget = 0.0f;
    float doorPathGainTarget = 1.0f;
    RoomSnapshot target {};
    RoomSnapshot smoothed {};
    ReflectionList reflections {};
    ReflectionList reflectionTargets {};
    DelayLine erLeft;
    DelayLine erRight;
    std::array<LateRoom, 2> rooms;

    // Read positions of the two taps of each reflection, recomputed only while
    // the reflections glide. A glide step that changes nothing is a fixed point,
    // so skipping it gives exactly the same samples.
    bool reflectionsGliding = true;
    // True while nothing but zeros has entered the adjacent room since the last
    // clear. With the door shut and its glides at rest, that room then reads and
    // writes only zeros, which is done without running it.
    bool adjacentSilent = true;
    std::array<DelayLine::Tap, 2 * numReflections> erTaps {};
    // Per-reflection channel weights, kept while reflections and width stand still.
    std::array<float, numReflections> erWeightLeft {};
    std::array<float, numReflections> erWeightRight {};
    float erWeightWidth = -1.0f;

    RoomModel() = default;
    RoomModel (const RoomModel&) = delete;
    RoomModel& operator= (const RoomModel&) = delete;

    void prepare (double newSampleRate, const RoomSnapshot& snapshot);
    void update (const RoomSnapshot& snapshot) noexcept;
    EngineOutput processSample (float left, float right) noexcept;
    void clear() noexcept;

    bool isPrepared() const noexcept { return erLeft.length() != 0; }

    LineValues readLateRoom (LateRoom& room, float hold) noexcept;
    void writeLateRoom (LateRoom& room, const LineValues& y, float mid, float side, float hold) noexcept;

    static std::size_t lateLineLength (float sampleRate) noexcept;
    static std::size_t earlyLineLength (float sampleRate) noexcept;
};

} // namespace hearthvane
