#include "engine/RoomModel.h"

#include "engine/inside/EarlyTaps.h"
#include "engine/inside/EngineMix.h"
#include "engine/inside/Frame.h"
#include "engine/inside/Glide.h"
#include "engine/inside/LateRooms.h"
#include "engine/inside/NetworkSteps.h"
#include "engine/inside/SteadyRun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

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
    // Twice zeroLanding, as far as a glide towards zero shrinks it in the
    // longest moving run; without bound where the rate makes no sense.
    const float shrink = std::pow (1.0f - glide, static_cast<float> (longestMovingRun));
    landingGuard = shrink > 0.0f ? 2.0f * zeroLanding / shrink : std::numeric_limits<float>::infinity();

    for (auto& room : rooms)
        room.lines.prepare (lateLineLength (sampleRate));

    early.prepare (earlyLineLength (sampleRate));
    windowLength = static_cast<int> (std::min<std::size_t> (lateLineLength (sampleRate), 1u << 30));

    clear();
    update (snapshot);

    freeze = freezeTarget;
    bloom = bloomTarget;
    door = target.door;
    adjacentSilent = door == 0.0f;
    wide = wideTarget;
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
    reflectionsGliding = true;
    levelsGliding = heldGliding = true;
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

    wideTarget[Lane::width] = s.width;
    wideTarget[Lane::reflection] = s.reflection;
    wideTarget[Lane::clutter] = s.clutter;
    wideTarget[Lane::directGain] = directGainFor (s);
    wideTarget[Lane::doorSide] = doorSideFor (s);
    wideTarget[Lane::doorPathGain] = doorPathGainFor (s);

    freezeTarget = s.freeze ? 1.0f : 0.0f;
    bloomTarget = s.bloom ? 1.0f : 0.0f;
    // One step after each update finds out whether any of them moves.
    levelsGliding = heldGliding = true;
    // An opening door lets the main room into the adjacent one.
    if (s.door != 0.0f)
        adjacentSilent = false;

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
    adjacentSilent = door == 0.0f && target.door == 0.0f;
    early.clear();
    windowLeft = windowLength;
    for (auto& room : rooms)
    {
        room.lines.clear();
        room.lowpass = Float4::zero();
        room.written = Float4::zero();
    }
}

EngineOutput RoomModel::processSample (float left, float right) noexcept
{
    if (! isPrepared())
        return {};
    const auto out = oneFrame (left, right);
    if (--windowLeft == 0)
        endWindow();
    return out;
}

EngineOutput RoomModel::oneFrame (float left, float right) noexcept
{
    if (shortcutsDenied)
    {
        reflectionsGliding = levelsGliding = heldGliding = true;
        adjacentSilent = false;
        for (auto& room : rooms)
            room.delaysGliding = room.gainsGliding = true;
    }

    if (levelsGliding || heldGliding)
        glideLevels();
    const auto& lv = levels;
    const float w = wide[Lane::width];
    const auto earlyPart = [this, w, &lv] (int, float l, float r, float& eL, float& eR) {
        earlySound (w, eL, eR);
        early.write (l * lv.keep, r * lv.keep);
        return true;
    };
    GlidingRoom main { *this, rooms[0], lv.hold }, adjacent { *this, rooms[1], lv.hold };
    const Door through { Float4::fill (lv.keepShare), Float4::fill (lv.turn) };
    const MixOne mix { lv, w, door };
    EngineOutput out;
    const auto frame = [&] (auto open) {
        frameSequence (
            earlyPart,
            [&] (int, float mid, float side, float eL, float eR) {
                roomsStep<decltype (open)::value> (main, adjacent, through, mix, mid, side, eL, eR, out);
            },
            lv.keep, &left, &right, &out.wetLeft, &out.wetRight, 1);
    };

    auto& adjacentRoom = rooms[1];
    if (adjacentSilent && door == 0.0f && target.door == 0.0f && ! adjacentRoom.delaysGliding && ! adjacentRoom.gainsGliding)
    {
        // The shut room adds exact zeros to the mix and the output. Its lines
        // hold nothing but zeros, which an emptied line reads just the same.
        frame (std::false_type {});
        adjacentRoom.lines.clear();
    }
    else
        frame (std::true_type {});
    return out;
}

void RoomModel::endWindow() noexcept
{
    windowLeft = windowLength;
    // Everything a room's lines hold was written in this window: when none of
    // it could be heard, the room is emptied; true when it is empty now.
    const auto emptyIfQuiet = [this] (LateRoom& room) {
        const float peak = room.written.largest();
        peakOfEndedWindows = std::max (peakOfEndedWindows, peak);
        room.written = Float4::zero();
        if (peak >= inaudible)
            return false;
        if (peak != 0.0f || ! room.lowpass.isZero())
        {
            room.lines.silence();
            room.lowpass = Float4::zero();
        }
        return true;
    };
    emptyIfQuiet (rooms[0]);
    if (emptyIfQuiet (rooms[1]) && door == 0.0f && target.door == 0.0f)
        adjacentSilent = true;
}

bool RoomModel::isAtRest() const noexcept
{
    if (reflectionsGliding || levelsGliding || heldGliding || freeze != 0.0f || freezeTarget != 0.0f)
        return false;
    for (const auto& room : rooms)
        if (room.delaysGliding || room.gainsGliding)
            return false;
    return true;
}

float RoomModel::takeWrittenPeak() noexcept
{
    // The open window's peaks cover more than the frames since the last call,
    // never less.
    const float peak = std::max ({ peakOfEndedWindows, rooms[0].written.largest(), rooms[1].written.largest() });
    peakOfEndedWindows = 0.0f;
    return peak;
}

bool RoomModel::roomStands (const LateRoom& room) const noexcept
{
    return ! room.delaysGliding && ! room.gainsGliding && room.loopGainBloom == bloom && room.loopGainHold == 0.0f;
}

RoomModel::Way RoomModel::wayNow() const noexcept
{
    const auto& main = rooms[0];
    const auto& adjacent = rooms[1];
    const bool shut = door == 0.0f && target.door == 0.0f && adjacentSilent;
    Way way { Path::oneFrame, ! shut };
    // Filling lines first: until they are full, every frame asks.
    if (! early.isFull() || ! main.lines.isFull() || shortcutsDenied || ! isPrepared())
        return way;
    // Every shortcut holds Freeze (off), Bloom, the door and the rooms fixed;
    // a shut adjacent room is not run, so it must not glide either.
    if (heldGliding || freeze != 0.0f || freezeTarget != 0.0f || ! roomStands (main) || adjacent.delaysGliding || adjacent.gainsGliding
        || (way.open && (adjacent.loopGainBloom != bloom || adjacent.loopGainHold != 0.0f || ! adjacent.lines.isFull())))
        return way;
    // What glides outside the rooms, the moving run glides; the steady path
    // holds it too.
    if (! levelsGliding && ! reflectionsGliding && wide[Lane::width] == erWeightWidth)
        way.path = Path::steady;
    else if (! nearZeroLanding())
        way.path = Path::moving;
    return way;
}

bool RoomModel::nearZeroLanding() const noexcept
{
    bool near = Float4::load (wide.data()).nearZero (Float4::load (wideTarget.data()), landingGuard)
        || Float4::load (wide.data() + 4).nearZero (Float4::load (wideTarget.data() + 4), landingGuard);
    for (size_t q = 0; q < 2; ++q)
        near = near || reflections.gain[q].nearZero (reflectionTargets.gain[q], landingGuard)
            || reflections.pan[q].nearZero (reflectionTargets.pan[q], landingGuard)
            || reflections.delay[q].nearZero (reflectionTargets.delay[q], landingGuard);
    return near;
}

// The frame's sequence for the states that most blocks are in: nothing
// glides, the lines are full, Freeze is off, and the door is either shut on
// an empty adjacent room or open. None of that changes within the run, so
// what the one-frame path checks and reloads for every sample is taken once,
// and the state lives in locals. The run goes four
// frames at a time where the lines allow, lane by lane as one frame would.
template <bool open>
float RoomModel::processSteady (const float* left, const float* right, float* wetLeft, float* wetRight, int count) noexcept
{
    if (! open)
        rooms[1].lines.clear();
    SteadyRun<open> run (*this);
    int i = 0;
    while (i < count)
    {
        const int ran = run.fours (left + i, right + i, wetLeft + i, wetRight + i, count - i);
        if (ran > 0)
        {
            i += ran;
            continue;
        }
        run.one (left[i], right[i], wetLeft[i], wetRight[i]);
        ++i;
    }
    return run.largestAdjacentLevel();
}

float RoomModel::processBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int count) noexcept
{
    if (! isPrepared())
    {
        std::fill (wetLeft, wetLeft + std::max (count, 0), 0.0f);
        std::fill (wetRight, wetRight + std::max (count, 0), 0.0f);
        return 0.0f;
    }
    float adjacentPeak = 0.0f;
    int i = 0;
    while (i < count)
    {
        const int ran =
            processStretch (left + i, right + i, wetLeft + i, wetRight + i, std::min (count - i, windowLeft), i == 0, adjacentPeak);
        i += ran;
        windowLeft -= ran;
        if (windowLeft == 0)
            endWindow();
    }
    return adjacentPeak;
}

int RoomModel::processStretch (const float* left, const float* right, float* wetLeft, float* wetRight, int count, bool first,
                               float& adjacentPeak) noexcept
{
    // After an update the reflections often stand and nothing else moves
    // either: a first frame on its own tells so more cheaply.
    if (count >= 4 && (! first || reflectionsGliding))
    {
        const auto way = wayNow();
        if (way.path == Path::moving)
        {
            const int ran = way.open ? processMoving<true> (left, right, wetLeft, wetRight, count, adjacentPeak)
                                     : processMoving<false> (left, right, wetLeft, wetRight, count, adjacentPeak);
            if (ran > 0)
                return ran;
        }
    }
    return processSettling (left, right, wetLeft, wetRight, count, adjacentPeak);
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
        const auto way = wayNow();
        if (way.path == Path::steady)
        {
            const float peak = way.open ? processSteady<true> (left + i, right + i, wetLeft + i, wetRight + i, count - i)
                                        : processSteady<false> (left + i, right + i, wetLeft + i, wetRight + i, count - i);
            adjacentPeak = std::max (adjacentPeak, peak);
            return count;
        }
        // Past the first frame, a moving run takes over where it can.
        if (way.path == Path::moving && i > 0 && count - i >= 4)
            return i;
        const auto e = oneFrame (left[i], right[i]);
        wetLeft[i] = e.wetLeft;
        wetRight[i] = e.wetRight;
        adjacentPeak = std::max (adjacentPeak, e.adjacentLevel);
    }
    return count;
}

} // namespace hearthvane
