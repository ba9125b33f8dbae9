#pragma once

#include "engine/DelayLine.h"
#include "engine/EarlyReflections.h"
#include "engine/Float4.h"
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

// The whole room engine: targets from the last update, values gliding towards
// them per sample, the early-reflection input lines and two late rooms (each
// a four-line feedback delay network with damping).
// prepare allocates; update, processSample, processBlock and clear never do.
class RoomModel
{
public:
    RoomModel() = default;
    RoomModel (const RoomModel&) = delete;
    RoomModel& operator= (const RoomModel&) = delete;

    void prepare (double newSampleRate, const RoomSnapshot& snapshot);
    void update (const RoomSnapshot& snapshot) noexcept;
    EngineOutput processSample (float left, float right) noexcept;
    // processSample over count samples; returns the largest adjacent level.
    float processBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int count) noexcept;
    void clear() noexcept;

    bool isPrepared() const noexcept { return early.length() != 0; }

    // True when nothing glides and Freeze is fully off: processing then changes
    // nothing but the contents of the lines.
    bool isAtRest() const noexcept;
    // The largest magnitude written into any late line since the last call:
    // what the rooms still hold, when nothing enters them.
    float takeWrittenPeak() noexcept;

    // Below this (-150 dBFS) nothing in a room can be heard: a room whose
    // every write over a whole line's length stayed below it is emptied, and
    // an instance whose rooms and input stay below it may sleep.
    static constexpr float inaudible = 3.1622776e-8f;

    static std::size_t lateLineLength (float sampleRate) noexcept;
    static std::size_t earlyLineLength (float sampleRate) noexcept;

    // Derived from the gliding engine-wide values, kept while they stand still.
    struct Levels
    {
        float hold = 0.0f, keep = 1.0f;
        float turn = 0.0f, keepShare = 1.0f;
        float lateLevel = 0.0f, earlyLevel = 0.0f, doorLevel = 0.0f, skew = 0.0f, clutterTap = 0.0f;
    };

private:
    // The tests' view inside, and the twin's switch (RoomModelProbe.h).
    friend struct RoomModelProbe;

    // The ways a stretch of frames can run. One frame at a time, everything
    // recomputed (oneFrame); while nothing glides (steady); while only what
    // lies outside the rooms glides (moving: the listener, the source, the
    // width, Reflection or Clutter). Open when the door is open or the
    // adjacent room still sounds, shut when it is shut on an empty room.
    enum class Path
    {
        oneFrame,
        steady,
        moving
    };
    struct Way
    {
        Path path = Path::oneFrame;
        bool open = false;
    };

    // For the tests' twin: from now on every sample runs the one-frame path
    // with every glide, weight and room recomputed, as if nothing had come to
    // rest; what the shortcuts must match to the bit.
    void denyShortcuts() noexcept { shortcutsDenied = true; }
    // The way the next frames take, from what glides and what the lines hold.
    Way wayNow() const noexcept;

    // One four-line feedback delay network with damping. The four lines are
    // prepared, cleared and written together, so they always share a write
    // position and a fill level; their per-sample work is one Float4 wide.
    struct LateRoom
    {
        QuadDelayLine lines;
        LineValues delay {};
        LineValues delayTarget {};
        LineValues feedback {};
        LineValues feedbackTarget {};
        Float4 lowpass = Float4::zero();
        // The largest magnitude written into the lines in this window.
        Float4 written = Float4::zero();
        float dampCoef = 1.0f;
        float dampCoefTarget = 1.0f;
        float send = 0.0f;
        float sendTarget = 0.0f;

        // Read positions derived from delay, recomputed only while it glides;
        // feedback, send and damping likewise glide only until they stand still.
        bool delaysGliding = true;
        bool gainsGliding = true;
        bool dampMoved = true;
        std::array<DelayTap, 4> taps {};
        std::array<std::uint64_t, 4> nearest {};
        // Where each line's older tap sample and its nearest whole sample sit,
        // relative to the shared write position once the lines are full.
        std::array<const float*, 4> tapRead {};
        std::array<const float*, 4> nearestRead {};
        Float4 tapRest = Float4::fill (1.0f);
        Float4 tapFraction = Float4::zero();

        // Loop gains and input scale as last computed, with the bloom and hold
        // they were computed for; recomputed only when one of their inputs moves.
        Float4 loopGain = Float4::zero();
        float inputScale = 0.0f;
        float loopGainBloom = -1.0f;
        float loopGainHold = -1.0f;
    };

    // The pieces of a frame (Frame.h) and of the steady and moving runs
    // (SteadyRun.h, MovingRun.h).
    struct GlidingRoom;
    struct SteadyRoom;
    struct SteadyEarly;
    struct MixFour;
    template <bool open>
    struct RoomsFour;
    template <bool open>
    struct SteadyRun;
    template <bool open>
    struct MovingRun;

    // The damped outputs of a room's four lines, as they enter the mix.
    Float4 readLateRoom (LateRoom& room, float hold) noexcept;
    // Feeds y through the room's mix and loop gains back into its lines, with
    // the input (mid, side); returns the mix, 0.5 H y.
    Float4 writeLateRoom (LateRoom& room, Float4 y, float mid, float side, float hold) noexcept;
    // One frame with every glide, weight and room as they stand.
    EngineOutput oneFrame (float left, float right) noexcept;
    // Runs count frames (no more than are left of the window) the way they
    // can; returns how many it ran. first: the block's first stretch.
    int processStretch (const float* left, const float* right, float* wetLeft, float* wetRight, int count, bool first,
                        float& adjacentPeak) noexcept;
    template <bool open>
    float processSteady (const float* left, const float* right, float* wetLeft, float* wetRight, int count) noexcept;
    // Runs four frames at a time while only what lies outside the rooms moves;
    // returns how many of the count frames it ran (none when the lines' ends
    // are too near), and raises adjacentPeak to their largest adjacent level.
    template <bool open>
    int processMoving (const float* left, const float* right, float* wetLeft, float* wetRight, int count, float& adjacentPeak) noexcept;
    // One frame at a time until a steady path or a moving run can take
    // over, then the steady path to the end; returns how many frames it ran.
    int processSettling (const float* left, const float* right, float* wetLeft, float* wetRight, int count, float& adjacentPeak) noexcept;
    // The end of a window of one late line's length: a room that took in
    // nothing audible all through it is emptied.
    void endWindow() noexcept;
    void glideLevels() noexcept;
    // levels from the engine-wide values as they stand.
    void deriveLevels() noexcept;
    // The early sound of one frame, before the frame goes into the early line.
    void earlySound (float width, float& eL, float& eR) noexcept;
    void glideReflections() noexcept;
    // The reflections' taps and weights from where the reflections stand.
    void placeReflectionTaps() noexcept;
    void weighReflections (float width) noexcept;
    void fillEarlyWeights() noexcept;
    bool roomStands (const LateRoom& room) const noexcept;
    // Whether a value gliding towards zero outside the rooms could land on
    // it within a moving run, which does not land glides.
    bool nearZeroLanding() const noexcept;
    // A moving run runs this many frames at most, so that no glide of one
    // comes within zeroLanding of zero unless it started within
    // landingGuard of it.
    static constexpr int longestMovingRun = 256;

    float sampleRate = 48000.0f;
    float glide = 0.0f;
    float landingGuard = 0.0f;
    // Freeze, Bloom and the door: what the steady and the moving paths hold
    // fixed. Only the one-frame path glides them.
    float freeze = 0.0f;
    float freezeTarget = 0.0f;
    float bloom = 0.0f;
    float bloomTarget = 0.0f;
    float door = 0.0f;

    // The engine-wide values that glide outside the rooms, in the lanes a
    // moving run glides them in (the last two stay zero): the one list of
    // them, which the one-frame path glides as the same two Float4s.
    struct Lane
    {
        enum : std::size_t
        {
            width,
            reflection,
            clutter,
            directGain,
            doorSide,
            doorPathGain
        };
    };
    std::array<float, 8> wide {}, wideTarget {};
    RoomSnapshot target {};
    // The reflections as they glide, and their targets, four to a Float4:
    // reflections 0 to 3, then 4 and 5 (the last two lanes stay zero).
    struct ReflectionLanes
    {
        std::array<Float4, 2> delay { Float4::zero(), Float4::zero() }, gain { Float4::zero(), Float4::zero() },
            pan { Float4::zero(), Float4::zero() };
    };
    ReflectionLanes reflections, reflectionTargets;
    // How much later than its first tap each reflection's second tap reads, in samples.
    std::array<Float4, 2> secondTapOffset { Float4::zero(), Float4::zero() };
    StereoDelayLine early;
    std::array<LateRoom, 2> rooms;

    // Read positions of the two taps of each reflection, recomputed only while
    // the reflections glide. A glide step that changes nothing is a fixed point,
    // so skipping it gives exactly the same samples.
    bool reflectionsGliding = true;
    // The same for the wide values and what is derived from them; set by
    // every update, cleared by the first step that moves none of them.
    bool levelsGliding = true;
    // The same for Freeze, Bloom and the door.
    bool heldGliding = true;
    // True while the door has been shut since the adjacent room was last
    // emptied: it then holds nothing, reads and writes only zeros, and runs
    // as zeros without being run.
    bool adjacentSilent = true;
    bool shortcutsDenied = false;
    // Each reflection's two taps: their whole samples (first tap, second tap
    // of each reflection in turn), and their weights of the older and the
    // newer sample, four reflections to a Float4.
    std::array<std::uint64_t, 2 * numReflections> erWhole {};
    std::array<Float4, 2> erFractionA { Float4::zero(), Float4::zero() }, erRestA { Float4::zero(), Float4::zero() },
        erFractionB { Float4::zero(), Float4::zero() }, erRestB { Float4::zero(), Float4::zero() };
    // Offsets from StereoDelayLine::newest (channel) to the older sample of each tap.
    std::array<std::ptrdiff_t, 2 * numReflections> erRead {};
    // Per-reflection weights of both channels and both taps, laid out as the
    // frames they multiply: (left, right) of the older sample, then of the
    // newer one. Kept while reflections and width stand still.
    std::array<Float4, numReflections> erWeightA {};
    std::array<Float4, numReflections> erWeightB {};
    // The same weights, each filled across four lanes, in the order
    // erWeightA's then erWeightB's lanes for each reflection: what the
    // four-frame path multiplies whole runs of one channel with. Filled when
    // a steady run starts after the weights moved, not while they glide.
    std::array<Float4, 8 * numReflections> erWeightFilled {};
    bool erWeightsFilled = false;
    float erWeightWidth = -1.0f;

    // Frames left of the window, and its length; the rooms' peaks of the
    // windows ended since the last takeWrittenPeak.
    int windowLeft = 1 << 30;
    int windowLength = 1 << 30;
    float peakOfEndedWindows = 0.0f;
    Levels levels;
};

} // namespace hearthvane
