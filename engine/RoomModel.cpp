#include "engine/RoomModel.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{
namespace
{
constexpr float lnOneThousandth = -6.9077554f;
constexpr float twoPi = 6.28318530717958647692f;

inline void glideTo (float& value, float targetValue, float g) noexcept
{
    value += (targetValue - value) * g;
}

// A room's four lines are prepared, cleared and written together, so they
// share one write position and fill level; one step serves all four.
void writeLines (std::array<DelayLine, 4>& lines, const LineValues& v) noexcept
{
    const auto n = lines[0].size;
    const auto pos = lines[0].writePos;
    const auto next = pos + 1 == n ? std::uint64_t { 0 } : pos + 1;
    const auto filled = lines[0].filled == n ? n : lines[0].filled + 1;
    for (size_t j = 0; j < 4; ++j)
    {
        float* b = lines[j].buffer.data();
        b[pos] = v[j];
        b[pos + n] = v[j];
        lines[j].writePos = next;
        lines[j].filled = filled;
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

std::size_t RoomModel::lateLineLength (float rate) noexcept  { return linesFor (0.21f, rate); }
std::size_t RoomModel::earlyLineLength (float rate) noexcept { return linesFor (0.22f, rate); }

void RoomModel::prepare (double newSampleRate, const RoomSnapshot& snapshot)
{
    sampleRate = static_cast<float> (newSampleRate);
    glide = 1.0f - std::exp (-1.0f / (0.035f * sampleRate));

    for (auto& room : rooms)
        for (auto& line : room.lines)
            line.prepare (lateLineLength (sampleRate));

    erLeft.prepare (earlyLineLength (sampleRate));
    erRight.prepare (earlyLineLength (sampleRate));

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
    erLeft.clear();
    erRight.clear();
    for (auto& room : rooms)
    {
        for (auto& line : room.lines)
            line.clear();
        room.lowpass = {};
    }
}

LineValues RoomModel::readLateRoom (LateRoom& room, float hold) noexcept
{
    // Gains of a room settle together; the flag is cleared in writeLateRoom
    // once none of them moves any more.
    if (room.gainsGliding)
    {
        const float before = room.dampCoef;
        glideTo (room.dampCoef, room.dampCoefTarget, glide);
        room.dampMoved = room.dampCoef != before;
    }

    if (room.delaysGliding)
    {
        bool moved = false;
        for (size_t j = 0; j < 4; ++j)
        {
            const float before = room.delay[j];
            glideTo (room.delay[j], room.delayTarget[j], glide);
            moved = moved || room.delay[j] != before;
            room.taps[j] = room.lines[j].tapAt (room.delay[j]);
            room.nearest[j] = room.lines[j].nearestWhole (room.delay[j]);
        }
        room.delaysGliding = moved;
    }

    LineValues out;
    const float dampCoef = room.dampCoef;
    const float release = 1.0f - hold;
    for (size_t j = 0; j < 4; ++j)
    {
        const auto& line = room.lines[j];
        const bool full = line.isFull();
        const float x = full ? line.readWritten (room.taps[j]) : line.read (room.taps[j]);
        room.lowpass[j] += (x - room.lowpass[j]) * dampCoef;
        const float y = 0.85f * room.lowpass[j] + 0.15f * x;
        const float z = full ? line.readWritten (room.nearest[j]) : line.read (room.nearest[j]);
        out[j] = hold * z + release * y;
    }
    return out;
}

void RoomModel::writeLateRoom (LateRoom& room, const LineValues& y, float mid, float side, float hold) noexcept
{
    const LineValues h { 0.5f * (y[0] + y[1] + y[2] + y[3]),
                         0.5f * (y[0] - y[1] + y[2] - y[3]),
                         0.5f * (y[0] + y[1] - y[2] - y[3]),
                         0.5f * (y[0] - y[1] - y[2] + y[3]) };

    bool moved = false;
    if (room.gainsGliding)
    {
        const float before = room.send;
        glideTo (room.send, room.sendTarget, glide);
        moved = room.send != before || room.dampMoved;
        for (size_t j = 0; j < 4; ++j)
        {
            const float previous = room.feedback[j];
            glideTo (room.feedback[j], room.feedbackTarget[j], glide);
            moved = moved || room.feedback[j] != previous;
        }
    }
    if (room.gainsGliding || bloom != room.loopGainBloom || hold != room.loopGainHold)
    {
        room.loopGainBloom = bloom;
        room.loopGainHold = hold;
        room.inputScale = room.send * (0.19f + 0.07f * bloom);
        for (size_t j = 0; j < 4; ++j)
        {
            const float bloomed = room.feedback[j] + (1.0f - room.feedback[j]) * 0.62f * bloom;
            const float g = bloomed < 0.997f ? bloomed : 0.997f;
            room.loopGain[j] = g + hold * (0.99999f - g);
        }
    }
    const float u = room.inputScale;
    const float inLeft = (mid + side) * u;
    const float inRight = (mid - side) * u;

    const LineValues input { inLeft, inRight, inLeft, inRight };
    LineValues v;
    for (size_t j = 0; j < 4; ++j)
    {
        const float value = h[j] * room.loopGain[j] + input[j];
        // Only a finite value is kept, and that within +-3.
        const bool finite = value - value == 0.0f;
        v[j] = finite ? (value < -3.0f ? -3.0f : (value > 3.0f ? 3.0f : value)) : 0.0f;
    }
    writeLines (room.lines, v);
    if (room.gainsGliding && ! moved)
        room.gainsGliding = false;
}

EngineOutput RoomModel::processSample (float left, float right) noexcept
{
    if (! isPrepared())
        return {};

    const float g = glide;

    glideTo (freeze, freezeTarget, g);
    if (std::abs (freeze - freezeTarget) < 0.0001f)
        freeze = freezeTarget;
    glideTo (bloom, bloomTarget, g);
    glideTo (door, target.door, g);
    glideTo (smoothed.width, target.width, g);
    glideTo (smoothed.reflection, target.reflection, g);
    glideTo (smoothed.clutter, target.clutter, g);

    const float width = smoothed.width;
    const float clutter = smoothed.clutter;

    const float hold = std::clamp ((freeze - 0.96f) * 25.0f, 0.0f, 1.0f);
    const float keep = (1.0f - freeze) * (1.0f - freeze);

    const float mid = 0.5f * (left + right);
    const float side = 0.5f * (left - right);

    const bool weightsStale = reflectionsGliding || width != erWeightWidth;
    if (reflectionsGliding)
    {
        bool moved = false;
        for (size_t i = 0; i < reflections.size(); ++i)
        {
            auto& r = reflections[i];
            const auto before = r;
            const auto& t = reflectionTargets[i];
            glideTo (r.delay, t.delay, g);
            glideTo (r.gain, t.gain, g);
            glideTo (r.pan, t.pan, g);
            moved = moved || r.delay != before.delay || r.gain != before.gain || r.pan != before.pan;

            const float tapA = r.delay * sampleRate;
            const float tapB = tapA + 0.0017f * sampleRate * static_cast<float> (i + 1);
            erTaps[2 * i] = erLeft.tapAt (tapA);
            erTaps[2 * i + 1] = erLeft.tapAt (tapB);
        }
        reflectionsGliding = moved;
    }

    if (weightsStale)
    {
        erWeightWidth = width;
        for (size_t i = 0; i < reflections.size(); ++i)
        {
            const float p = reflections[i].pan * width;
            erWeightLeft[i] = reflections[i].gain * (0.5f - 0.4f * p);
            erWeightRight[i] = reflections[i].gain * (0.5f + 0.4f * p);
        }
    }

    float eL = 0.0f, eR = 0.0f;
    const float clutterTap = 0.28f * clutter;
    // Both input lines are written and cleared together, so they fill together
    // and share their positions.
    if (erLeft.isFull())
    {
        const float* l = erLeft.newest();
        const float* r = erRight.newest();
        for (size_t i = 0; i < reflections.size(); ++i)
        {
            const auto& a = erTaps[2 * i];
            const auto& b = erTaps[2 * i + 1];
            const auto ma = (std::ptrdiff_t) a.whole, mb = (std::ptrdiff_t) b.whole;
            const float leftA = a.rest * l[-ma] + a.fraction * l[-ma - 1];
            const float leftB = b.rest * l[-mb] + b.fraction * l[-mb - 1];
            const float rightA = a.rest * r[-ma] + a.fraction * r[-ma - 1];
            const float rightB = b.rest * r[-mb] + b.fraction * r[-mb - 1];
            eL += erWeightLeft[i] * (leftA + clutterTap * leftB);
            eR += erWeightRight[i] * (rightA + clutterTap * rightB);
        }
    }
    else
    {
        for (size_t i = 0; i < reflections.size(); ++i)
        {
            const auto& a = erTaps[2 * i];
            const auto& b = erTaps[2 * i + 1];
            eL += erWeightLeft[i] * (erLeft.read (a) + clutterTap * erLeft.read (b));
            eR += erWeightRight[i] * (erRight.read (a) + clutterTap * erRight.read (b));
        }
    }

    erLeft.write (left * keep);
    erRight.write (right * keep);

    auto& adjacentRoom = rooms[1];
    const bool adjacentIdle = adjacentSilent && door == 0.0f && target.door == 0.0f
                              && ! adjacentRoom.delaysGliding && ! adjacentRoom.gainsGliding;

    const LineValues a = readLateRoom (rooms[0], hold);
    const LineValues b = adjacentIdle ? LineValues {} : readLateRoom (adjacentRoom, hold);

    glideTo (directGain, directGainTarget, g);
    glideTo (doorSide, doorSideTarget, g);
    glideTo (doorPathGain, doorPathGainTarget, g);

    const float turn = 0.61f * door;
    const float keepShare = std::sqrt (1.0f - turn * turn);
    LineValues a2, b2;
    for (size_t j = 0; j < 4; ++j)
    {
        a2[j] = keepShare * a[j] - turn * b[j];
        b2[j] = turn * a[j] + keepShare * b[j];
    }

    writeLateRoom (rooms[0], a2, mid * keep, side * keep, hold);
    if (adjacentIdle)
    {
        writeLines (adjacentRoom.lines, LineValues {});
    }
    else
    {
        writeLateRoom (adjacentRoom, b2, 0.0f, 0.0f, hold);
        adjacentSilent = adjacentSilent && b2[0] == 0.0f && b2[1] == 0.0f && b2[2] == 0.0f && b2[3] == 0.0f;
    }

    const float dg = directGain;
    const float aM = 0.5f * (a2[0] + a2[1] - a2[2] - a2[3]);
    const float aS = 0.5f * (a2[0] - a2[1] + a2[2] - a2[3]) * width;
    const float lateLevel = 1.35f - 0.65f * dg + 0.77f * bloom;
    const float earlyLevel = (0.78f + 0.44f * dg) * 2.3f * smoothed.reflection;
    const float bM = 0.5f * (b[0] + b[1] - b[2] - b[3]);
    const float bX = 0.5f * (b[0] - b[1] + b[2] - b[3]);
    const float doorLevel = 2.1f * door * doorPathGain;
    const float skew = 0.56f * doorSide * width;
    const float spread = 0.4f * width * bM;

    EngineOutput out;
    out.wetLeft = lateLevel * (aM + aS) + earlyLevel * eL + doorLevel * ((1.0f - skew) * bX + spread);
    out.wetRight = lateLevel * (aM - aS) + earlyLevel * eR + doorLevel * ((1.0f + skew) * bX - spread);
    out.adjacentLevel = 0.25f * door * (std::abs (b[0]) + std::abs (b[1]) + std::abs (b[2]) + std::abs (b[3]));
    return out;
}

} // namespace hearthvane
