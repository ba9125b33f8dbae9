#include "engine/RoomModel.h"

#include "engine/NetworkSteps.h"

#include <algorithm>
#include <cmath>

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
namespace
{
constexpr float lnOneThousandth = -6.9077554f;
constexpr float twoPi = 6.28318530717958647692f;

inline void glideTo (float& value, float targetValue, float g) noexcept { value += (targetValue - value) * g; }

// One glide step; true when it changed the value. A step that changes nothing
// is a fixed point, so the glide can rest until its target moves.
inline bool glided (float& value, float targetValue, float g) noexcept
{
    const float before = value;
    glideTo (value, targetValue, g);
    return value != before;
}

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

std::size_t linesFor (float seconds, float sampleRate) noexcept
{
    const float samples = seconds * sampleRate;
    // A nonsensical rate still yields a usable (tiny) line instead of a huge one.
    const auto whole = samples > 0.0f && samples < 1.0e9f ? static_cast<std::size_t> (samples) : std::size_t { 0 };
    return whole + 4;
}
} // namespace

std::size_t RoomModel::lateLineLength (float rate) noexcept { return linesFor (0.21f, rate); }
std::size_t RoomModel::earlyLineLength (float rate) noexcept { return linesFor (0.22f, rate); }

void RoomModel::prepare (double newSampleRate, const RoomSnapshot& snapshot)
{
    sampleRate = static_cast<float> (newSampleRate);
    glide = 1.0f - std::exp (-1.0f / (0.035f * sampleRate));

    for (auto& room : rooms)
        room.lines.prepare (lateLineLength (sampleRate));

    early.prepare (earlyLineLength (sampleRate));

    clear();
    update (snapshot);

    freeze = freezeTarget;
    bloom = bloomTarget;
    door = target.door;
    directGain = directGainTarget;
    doorSide = doorSideTarget;
    doorPathGain = doorPathGainTarget;
    reflections = reflectionTargets;
    for (auto& room : rooms)
    {
        room.delay = room.delayTarget;
        room.feedback = room.feedbackTarget;
        room.dampCoef = room.dampCoefTarget;
        room.send = room.sendTarget;
    }
    smoothed = target;
    reflectionsGliding = true;
    levelsGliding = true;
    for (auto& room : rooms)
        room.delaysGliding = room.gainsGliding = true;
}

void RoomModel::update (const RoomSnapshot& snapshot) noexcept
{
    // Whatever the caller passes, nothing outside the parameters' ranges
    // reaches a delay position or a gain.
    const auto s = boundedSnapshot (snapshot);
    target = s;
    const auto newReflections = computeEarlyReflections (s);
    for (size_t i = 0; i < newReflections.size(); ++i)
        if (newReflections[i].delay != reflectionTargets[i].delay || newReflections[i].gain != reflectionTargets[i].gain
            || newReflections[i].pan != reflectionTargets[i].pan)
            reflectionsGliding = true;
    reflectionTargets = newReflections;

    directGainTarget = directGainFor (s);
    doorSideTarget = doorSideFor (s);
    doorPathGainTarget = doorPathGainFor (s);

    freezeTarget = s.freeze ? 1.0f : 0.0f;
    bloomTarget = s.bloom ? 1.0f : 0.0f;
    // One step after each update finds out whether any of them moves.
    levelsGliding = true;

    for (size_t r = 0; r < rooms.size(); ++r)
    {
        const auto& q = r == 0 ? mainRoomOf (s) : adjacentRoomOf (s);
        auto& room = rooms[r];

        const float darkness = std::clamp (0.45f * s.damp + q.absorption + 0.17f * s.clutter, 0.05f, 0.95f);
        const float decayTime = std::max (q.decayScale * s.decay, 0.07f);
        const float cutoff = 13500.0f * std::exp (-2.55f * darkness);
        const float dampTarget = 1.0f - std::exp (-twoPi * cutoff / sampleRate);
        room.gainsGliding = room.gainsGliding || dampTarget != room.dampCoefTarget || q.lateSend != room.sendTarget;
        room.dampCoefTarget = dampTarget;
        room.sendTarget = q.lateSend;

        for (size_t j = 0; j < 4; ++j)
        {
            const float spread = 1.0f + 0.061f * (static_cast<float> (j) - 1.5f) * (s.crooked + q.irregularity);
            const float t = spread * q.lateDelayMs[j] * 0.001f * s.size;
            const float delayTarget = t * sampleRate;
            if (delayTarget != room.delayTarget[j])
                room.delaysGliding = true;
            room.delayTarget[j] = delayTarget;
            const float feedbackTarget = std::exp (lnOneThousandth * t / decayTime);
            if (feedbackTarget != room.feedbackTarget[j])
                room.gainsGliding = true;
            room.feedbackTarget[j] = feedbackTarget;
        }
    }
}

void RoomModel::clear() noexcept
{
    adjacentSilent = true;
    early.clear();
    writtenPeak = Float4::zero();
    for (auto& room : rooms)
    {
        room.lines.clear();
        room.lowpass = Float4::zero();
    }
}

Float4 RoomModel::readLateRoom (LateRoom& room, float hold) noexcept
{
    // Gains of a room settle together; the flag is cleared in writeLateRoom
    // once none of them moves any more.
    if (room.gainsGliding)
    {
        room.dampMoved = glided (room.dampCoef, room.dampCoefTarget, glide);
    }

    if (room.delaysGliding)
    {
        bool moved = false;
        for (size_t j = 0; j < 4; ++j)
        {
            moved |= glided (room.delay[j], room.delayTarget[j], glide);
            const auto& lines = room.lines;
            room.taps[j] = lines.tapAt (room.delay[j]);
            room.nearest[j] = lines.nearestWhole (room.delay[j]);
            const float* line = lines.buffer.data() + j * 2 * lines.size + lines.size;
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
    const auto pos = lines.writePos;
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
    return Float4::fill (hold) * z + Float4::fill (1.0f - hold) * y;
}

Float4 RoomModel::writeLateRoom (LateRoom& room, Float4 y, float mid, float side, float hold) noexcept
{
    const Float4 h = y.hadamardHalf();

    bool moved = false;
    if (room.gainsGliding)
    {
        moved = glided (room.send, room.sendTarget, glide) || room.dampMoved;
        for (size_t j = 0; j < 4; ++j)
            moved |= glided (room.feedback[j], room.feedbackTarget[j], glide);
    }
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
    writtenPeak = max (writtenPeak, v.abs());
    if (room.gainsGliding && ! moved)
        room.gainsGliding = false;
    return h;
}

void RoomModel::glideLevels() noexcept
{
    const float g = glide;
    const float freezeBefore = freeze;
    glideTo (freeze, freezeTarget, g);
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

void RoomModel::glideReflections() noexcept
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

void RoomModel::earlySound (float width, float& eL, float& eR) noexcept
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

void RoomModel::fillEarlyWeights() noexcept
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

EngineOutput RoomModel::processSample (float left, float right) noexcept
{
    if (! isPrepared())
        return {};
    if (shortcutsDenied)
    {
        reflectionsGliding = levelsGliding = true;
        adjacentSilent = false;
        for (auto& room : rooms)
            room.delaysGliding = room.gainsGliding = true;
    }

    if (levelsGliding)
        glideLevels();
    const auto& lv = levels;
    const float width = smoothed.width;

    const float mid = 0.5f * (left + right);
    const float side = 0.5f * (left - right);

    float eL, eR;
    earlySound (width, eL, eR);

    early.write (left * lv.keep, right * lv.keep);

    auto& adjacentRoom = rooms[1];
    const bool adjacentIdle =
        adjacentSilent && door == 0.0f && target.door == 0.0f && ! adjacentRoom.delaysGliding && ! adjacentRoom.gainsGliding;

    const Float4 a = readLateRoom (rooms[0], lv.hold);
    EngineOutput out;
    if (adjacentIdle)
    {
        // The shut room adds exact zeros to the mix and the output. Its lines
        // hold nothing but zeros, which an emptied line reads just the same.
        const Float4 h = writeLateRoom (rooms[0], a, mid * lv.keep, side * lv.keep, lv.hold);
        adjacentRoom.lines.clear();
        mixShut (lv, width, h, eL, eR, out.wetLeft, out.wetRight);
        return out;
    }

    const Float4 b = readLateRoom (adjacentRoom, lv.hold);
    const Float4 keepShare = Float4::fill (lv.keepShare), turn = Float4::fill (lv.turn);
    const Float4 a2 = keepShare * a - turn * b;
    const Float4 b2 = turn * a + keepShare * b;
    const Float4 h = writeLateRoom (rooms[0], a2, mid * lv.keep, side * lv.keep, lv.hold);
    writeLateRoom (adjacentRoom, b2, 0.0f, 0.0f, lv.hold);
    adjacentSilent = adjacentSilent && b2.isZero();
    out.adjacentLevel = mixOpen (lv, width, door, h, b, eL, eR, out.wetLeft, out.wetRight);
    return out;
}

bool RoomModel::isAtRest() const noexcept
{
    if (reflectionsGliding || levelsGliding || freeze != 0.0f || freezeTarget != 0.0f)
        return false;
    for (const auto& room : rooms)
        if (room.delaysGliding || room.gainsGliding)
            return false;
    return true;
}

float RoomModel::takeWrittenPeak() noexcept
{
    const float peak = writtenPeak.largest();
    writtenPeak = Float4::zero();
    return peak;
}

bool RoomModel::isSteady (bool open) const noexcept
{
    // Cheapest and most telling first.
    const auto& room = rooms[0];
    const auto& adjacentRoom = rooms[1];
    const bool shut = door == 0.0f && target.door == 0.0f && adjacentSilent;
    return shut != open && ! shortcutsDenied && ! levelsGliding && ! reflectionsGliding && ! room.delaysGliding && ! room.gainsGliding
        && ! adjacentRoom.delaysGliding && ! adjacentRoom.gainsGliding && levels.hold == 0.0f && smoothed.width == erWeightWidth
        && room.loopGainBloom == bloom && room.loopGainHold == 0.0f && early.isFull() && room.lines.isFull()
        && (! open || (adjacentRoom.loopGainBloom == bloom && adjacentRoom.loopGainHold == 0.0f && adjacentRoom.lines.isFull()))
        && isPrepared();
}

namespace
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
struct SteadyRoom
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
        const auto pos = room.lines.writePos;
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
    bool canRunFour() const noexcept { return readsAheadOfWrites && room.lines.writePos + 4 <= room.lines.size; }

    // read for the next four frames, one line per value. Each line's taps are
    // contiguous in time, so four frames of a line are two plain loads.
    Quad readFour() noexcept
    {
        const auto pos = room.lines.writePos;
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
        longest = std::max (longest, t.whole);
    return longest;
}

// The early taps of a steady run: processSample's sums of one frame, or of
// four frames at once, lane by lane.
struct SteadyEarly
{
    explicit SteadyEarly (RoomModel& m)
        : line (m.early), weightA (m.erWeightA), weightB (m.erWeightB), filled (m.erWeightFilled), offsets (m.erRead),
          toRight (static_cast<std::ptrdiff_t> (2 * m.early.size)), keep (m.levels.keep), keepFour (Float4::fill (m.levels.keep)),
          clutterTap (Float4::fill (m.levels.clutterTap)),
          // Writing four frames first must not overwrite what the longest tap still reads.
          longestAllowsFour (longestTap (m.erTaps) + 5 <= m.early.size)
    {
        if (! m.erWeightsFilled)
            m.fillEarlyWeights();
        // Where each tap's older sample of the left channel is while the write
        // position is 0; the right channel's is twice the line's length on.
        for (size_t k = 0; k < tapLeft.size(); ++k)
            tapLeft[k] = line.buffer.data() + line.size + offsets[k];
    }

    // The early sound of one frame, and the frame into the early line.
    void frame (float l, float r, float& eL, float& eR) noexcept
    {
        Float4 accA = Float4::zero(), accB = Float4::zero();
        sumFullEarlyTaps (line, offsets, weightA, weightB, accA, accB);
        earlyFrame (accA, accB, clutterTap, eL, eR);
        line.write (l * keep, r * keep);
    }

    bool canRunFour() const noexcept { return longestAllowsFour && line.writePos + 4 <= line.size; }

    // frame for four frames, frames in lanes. They go into the line first:
    // every tap reaches at least one sample back, so each frame still reads
    // only what came before it.
    void four (Float4 l, Float4 r, Float4& eL, Float4& eR) noexcept
    {
        const auto writePos = line.writePos;
        line.writeFour (l * keepFour, r * keepFour);
        // Older and newer sample of each channel, for each reflection's first and second tap.
        Float4 lo = Float4::zero(), ro = Float4::zero(), ln = Float4::zero(), rn = Float4::zero();
        Float4 loB = Float4::zero(), roB = Float4::zero(), lnB = Float4::zero(), rnB = Float4::zero();
        HEARTHVANE_UNROLL
        for (size_t k = 0; k < numReflections; ++k)
        {
            const Float4* w = &filled[8 * k];
            const float* p = tapLeft[2 * k] + writePos;
            lo += Float4::load (p) * w[0];
            ln += Float4::load (p + 1) * w[2];
            ro += Float4::load (p + toRight) * w[1];
            rn += Float4::load (p + toRight + 1) * w[3];
            const float* q = tapLeft[2 * k + 1] + writePos;
            loB += Float4::load (q) * w[4];
            lnB += Float4::load (q + 1) * w[6];
            roB += Float4::load (q + toRight) * w[5];
            rnB += Float4::load (q + toRight + 1) * w[7];
        }
        eL = steps::earlyOf (lo, loB, clutterTap) + steps::earlyOf (ln, lnB, clutterTap);
        eR = steps::earlyOf (ro, roB, clutterTap) + steps::earlyOf (rn, rnB, clutterTap);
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
// one line per value.
struct SteadyMix
{
    SteadyMix (const RoomModel::Levels& lv, float imageWidth, float doorOpening)
        : levels (lv.lateLevel, lv.earlyLevel, imageWidth, lv.doorLevel, lv.skew, doorOpening)
    {}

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

// A steady run: the early taps, the main room and, with the door open, the
// adjacent room, one frame or four at a time. Their state lives here for the
// run and goes back into the model when it ends.
template <bool open>
struct SteadyRun
{
    explicit SteadyRun (RoomModel& m)
        : model (m), early (m), main (m.rooms[0]), adjacent (m.rooms[1]), mix (m.levels, m.smoothed.width, m.door), lv (m.levels),
          width (m.smoothed.width), door (m.door), keepShare (Float4::fill (m.levels.keepShare)), turn (Float4::fill (m.levels.turn)),
          peak (m.writtenPeak), silent (m.adjacentSilent)
    {}
    ~SteadyRun()
    {
        model.writtenPeak = peak;
        model.adjacentSilent = silent;
    }

    bool canRunFour() const noexcept { return early.canRunFour() && main.canRunFour() && (! open || adjacent.canRunFour()); }

    void four (const float* left, const float* right, float* wetLeft, float* wetRight) noexcept
    {
        const Float4 l = Float4::load (left), r = Float4::load (right);
        Float4 eL, eR;
        early.four (l, r, eL, eR);
        const Float4 half = Float4::fill (0.5f), keep = early.keepFour, scale = Float4::fill (main.inputScale);
        const Float4 mid = half * (l + r) * keep, side = half * (l - r) * keep;
        const Float4 inLeft = (mid + side) * scale, inRight = (mid - side) * scale;

        const Quad a = main.readFour();
        if constexpr (! open)
        {
            mix.shut (main.writeFour (a, inLeft, inRight, peak), eL, eR, wetLeft, wetRight);
        }
        else
        {
            const Quad b = adjacent.readFour();
            Quad a2, b2;
            HEARTHVANE_UNROLL
            for (size_t j = 0; j < 4; ++j)
            {
                a2[j] = keepShare * a[j] - turn * b[j];
                b2[j] = turn * a[j] + keepShare * b[j];
            }
            const Quad h = main.writeFour (a2, inLeft, inRight, peak);
            adjacent.writeFour (b2, Float4::zero(), Float4::zero(), peak);
            silent = silent && b2[0].isZero() && b2[1].isZero() && b2[2].isZero() && b2[3].isZero();
            adjacentPeakFour = max (adjacentPeakFour, mix.open (h, b, eL, eR, wetLeft, wetRight));
        }
    }

    void one (float l, float r, float& wetLeft, float& wetRight) noexcept
    {
        const float mid = 0.5f * (l + r);
        const float side = 0.5f * (l - r);
        float eL, eR;
        early.frame (l, r, eL, eR);

        const Float4 a = main.read();
        if constexpr (! open)
        {
            const Float4 h = main.write (a, mid * lv.keep, side * lv.keep, peak);
            mixShut (lv, width, h, eL, eR, wetLeft, wetRight);
        }
        else
        {
            const Float4 b = adjacent.read();
            const Float4 a2 = keepShare * a - turn * b;
            const Float4 b2 = turn * a + keepShare * b;
            const Float4 h = main.write (a2, mid * lv.keep, side * lv.keep, peak);
            adjacent.write (b2, 0.0f, 0.0f, peak);
            silent = silent && b2.isZero();
            adjacentPeak = std::max (adjacentPeak, mixOpen (lv, width, door, h, b, eL, eR, wetLeft, wetRight));
        }
    }

    float largestAdjacentLevel() const noexcept { return std::max (adjacentPeak, adjacentPeakFour.largest()); }

    RoomModel& model;
    SteadyEarly early;
    SteadyRoom main, adjacent;
    const SteadyMix mix;
    // A copy, which no store to the output can change: it stays in registers.
    const RoomModel::Levels lv;
    const float width, door;
    const Float4 keepShare, turn;
    Float4 peak;
    bool silent;
    float adjacentPeak = 0.0f;
    Float4 adjacentPeakFour = Float4::zero();
};
} // namespace

// processSample's arithmetic, in the same order, for the states that most
// blocks are in: nothing glides, the lines are full, Freeze is off, and the
// door is either shut on an empty adjacent room or open. None of that
// changes within the run, so what processSample checks and reloads for every
// sample is taken once, and the state lives in locals. The run goes four
// frames at a time where the lines allow, lane by lane as one frame would.
template <bool open>
float RoomModel::processSteady (const float* left, const float* right, float* wetLeft, float* wetRight, int count) noexcept
{
    if (! open)
        rooms[1].lines.clear();
    SteadyRun<open> run (*this);
    int i = 0;
    while (i < count)
        if (count - i >= 4 && run.canRunFour())
        {
            run.four (left + i, right + i, wetLeft + i, wetRight + i);
            i += 4;
        }
        else
        {
            run.one (left[i], right[i], wetLeft[i], wetRight[i]);
            ++i;
        }
    return run.largestAdjacentLevel();
}

// One call per block lets the compiler run the whole per-sample path inline,
// with its state in registers.
#if defined(__GNUC__)
__attribute__ ((flatten))
#endif
float RoomModel::processBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int count) noexcept
{
    float adjacentPeak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Once steady, the rest of the block stays so: only an update moves anything.
        if (isSteady (false))
            return std::max (adjacentPeak, processSteady<false> (left + i, right + i, wetLeft + i, wetRight + i, count - i));
        if (isSteady (true))
            return std::max (adjacentPeak, processSteady<true> (left + i, right + i, wetLeft + i, wetRight + i, count - i));
        const auto e = processSample (left[i], right[i]);
        wetLeft[i] = e.wetLeft;
        wetRight[i] = e.wetRight;
        adjacentPeak = std::max (adjacentPeak, e.adjacentLevel);
    }
    return adjacentPeak;
}

} // namespace hearthvane
