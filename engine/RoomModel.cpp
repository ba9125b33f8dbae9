#include "engine/RoomModel.h"

#include "engine/EarlyTaps.h"
#include "engine/EngineMix.h"
#include "engine/Glide.h"
#include "engine/LateRooms.h"
#include "engine/NetworkSteps.h"
#include "engine/SteadyRun.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{
namespace
{
constexpr float lnOneThousandth = -6.9077554f;
constexpr float twoPi = 6.28318530717958647692f;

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
    for (size_t q = 0; q < 2; ++q)
    {
        float offset[4] {};
        for (size_t j = 0; j < 4 && 4 * q + j < numReflections; ++j)
            offset[j] = 0.0017f * sampleRate * static_cast<float> (4 * q + j + 1);
        secondTapOffset[q] = Float4::load (offset);
    }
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
    float delay[8] {}, gain[8] {}, pan[8] {};
    for (size_t i = 0; i < newReflections.size(); ++i)
        delay[i] = newReflections[i].delay, gain[i] = newReflections[i].gain, pan[i] = newReflections[i].pan;
    for (size_t q = 0; q < 2; ++q)
    {
        const Float4 d = Float4::load (delay + 4 * q), g = Float4::load (gain + 4 * q), p = Float4::load (pan + 4 * q);
        auto& t = reflectionTargets;
        if (differs (d, t.delay[q]) || differs (g, t.gain[q]) || differs (p, t.pan[q]))
            reflectionsGliding = true;
        t.delay[q] = d, t.gain[q] = g, t.pan[q] = p;
    }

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

    float mid, side;
    steps::midSide (left, right, mid, side);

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
    Float4 a2, b2;
    steps::throughDoor (keepShare, turn, a, b, a2, b2);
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

LateRoomValues RoomModel::lateRoom (std::size_t r) const noexcept
{
    const auto& room = rooms[r];
    return { room.delay, room.delayTarget, room.feedback, room.feedbackTarget, room.dampCoefTarget, room.sendTarget };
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

// Most of isSteady's conditions, asked in another order: one predicate
// shared by the two changed how the compiler lays out the steady loop and
// cost the still defaults some 4 instructions a frame.
bool RoomModel::roomsStandWhileMoving (bool open) const noexcept
{
    // Filling lines first: until they are full, every frame asks.
    const auto& room = rooms[0];
    const auto& adjacentRoom = rooms[1];
    if (! early.isFull() || ! room.lines.isFull())
        return false;
    const bool shut = door == 0.0f && target.door == 0.0f && adjacentSilent;
    return shut != open && ! shortcutsDenied && freeze == 0.0f && freezeTarget == 0.0f && bloom == bloomTarget && door == target.door
        && ! room.delaysGliding && ! room.gainsGliding && ! adjacentRoom.delaysGliding && ! adjacentRoom.gainsGliding
        && room.loopGainBloom == bloom && room.loopGainHold == 0.0f
        && (! open || (adjacentRoom.loopGainBloom == bloom && adjacentRoom.loopGainHold == 0.0f && adjacentRoom.lines.isFull()))
        && isPrepared();
}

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

float RoomModel::processBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int count) noexcept
{
    float adjacentPeak = 0.0f;
    int i = 0;
    while (i < count)
    {
        int ran = 0;
        // After an update the reflections often stand and nothing else
        // moves either: a first frame on its own tells so more cheaply.
        if (count - i >= 4 && (i > 0 || reflectionsGliding) && ! isSteady (false) && ! isSteady (true))
        {
            if (roomsStandWhileMoving (false))
                ran = processMoving<false> (left + i, right + i, wetLeft + i, wetRight + i, count - i, adjacentPeak);
            else if (roomsStandWhileMoving (true))
                ran = processMoving<true> (left + i, right + i, wetLeft + i, wetRight + i, count - i, adjacentPeak);
        }
        if (ran == 0)
            ran = processSettling (left + i, right + i, wetLeft + i, wetRight + i, count - i, adjacentPeak);
        i += ran;
    }
    return adjacentPeak;
}

// One call lets the compiler run the whole per-sample path inline, with its
// state in registers; the moving runs stay out of it, so that they take
// none of its registers.
#if defined(__GNUC__)
__attribute__ ((noinline, flatten))
#endif
int RoomModel::processSettling (const float* left, const float* right, float* wetLeft, float* wetRight, int count,
                                float& adjacentPeak) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // Once steady, the rest stays so: only an update moves anything.
        if (isSteady (false))
        {
            adjacentPeak = std::max (adjacentPeak, processSteady<false> (left + i, right + i, wetLeft + i, wetRight + i, count - i));
            return count;
        }
        if (isSteady (true))
        {
            adjacentPeak = std::max (adjacentPeak, processSteady<true> (left + i, right + i, wetLeft + i, wetRight + i, count - i));
            return count;
        }
        // Past the first frame, a moving run takes over where it can.
        if (i > 0 && count - i >= 4 && (roomsStandWhileMoving (false) || roomsStandWhileMoving (true)))
            return i;
        const auto e = processSample (left[i], right[i]);
        wetLeft[i] = e.wetLeft;
        wetRight[i] = e.wetRight;
        adjacentPeak = std::max (adjacentPeak, e.adjacentLevel);
    }
    return count;
}

} // namespace hearthvane
