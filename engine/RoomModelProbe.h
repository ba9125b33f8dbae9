#pragma once

#include "engine/RoomModel.h"

namespace hearthvane
{

// What one late room's glides stand at and aim for: a plain copy.
struct LateRoomValues
{
    LineValues delay {}, delayTarget {}, feedback {}, feedbackTarget {};
    float dampCoefTarget = 0.0f, sendTarget = 0.0f;
};

// What the tests may ask of a RoomModel beyond its face, and the twin's
// switch: made for the tests alone, so that the model's face stays what the
// processor uses.
struct RoomModelProbe
{
    using Path = RoomModel::Path;
    using Way = RoomModel::Way;

    // From now on every sample runs the one-frame path with every glide,
    // weight and room recomputed: what the shortcuts must match to the bit.
    static void denyShortcuts (RoomModel& m) noexcept { m.denyShortcuts(); }
    // The way the next frames take.
    static Way way (const RoomModel& m) noexcept { return m.wayNow(); }

    // Where one late room's glides stand and aim.
    static LateRoomValues lateRoom (const RoomModel& m, std::size_t r) noexcept
    {
        const auto& room = m.rooms[r];
        return { room.delay, room.delayTarget, room.feedback, room.feedbackTarget, room.dampCoefTarget, room.sendTarget };
    }
    static const QuadDelayLine& lateLines (const RoomModel& m, std::size_t r) noexcept { return m.rooms[r].lines; }
    static const StereoDelayLine& earlyLine (const RoomModel& m) noexcept { return m.early; }
    // The one-pole glide's coefficient per sample, and where Freeze and the
    // direct gain stand and aim.
    static float glideCoefficient (const RoomModel& m) noexcept { return m.glide; }
    static float freezeAmount (const RoomModel& m) noexcept { return m.freeze; }
    static float directGainNow (const RoomModel& m) noexcept { return m.wide[RoomModel::Lane::directGain]; }
    static float directGainAim (const RoomModel& m) noexcept { return m.wideTarget[RoomModel::Lane::directGain]; }
};

} // namespace hearthvane
