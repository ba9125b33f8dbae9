#pragma once

#ifndef HEARTHVANE_ENGINE_INSIDE
 #error "engine/inside/ is the room engine's own; other layers include engine/RoomModel.h"
#endif

// Part of the room engine (engine/ alone includes it).
// A frame's sequence, written once for every path: the early taps, the rooms
// (the main room and, with the door open, the adjacent room through the
// door) and the mix. Sample is one frame's mid and side (a float, a room's
// four lines a Float4) or four frames side by side (frames in the lanes of a
// Float4, a room's lines a Quad, one line per value); the pieces hold the
// levels, fixed for a run or one frame's per lane.

#include "engine/inside/EngineMix.h"
#include "engine/inside/LateRooms.h"
#include "engine/inside/NetworkSteps.h"

#include <array>
#include <type_traits>

// The per-frame and per-line loops of the four-frame paths are short and
// fixed; unrolled, their values stay in registers.
#if defined(__clang__)
 #define HEARTHVANE_UNROLL _Pragma ("unroll")
#elif defined(__GNUC__)
 #define HEARTHVANE_UNROLL _Pragma ("GCC unroll 16")
#else
 #define HEARTHVANE_UNROLL
#endif

namespace hearthvane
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

// The door between the rooms, for one frame's lines or four frames'.
struct Door
{
    Float4 keepShare, turn;

    void operator() (Float4 a, Float4 b, Float4& a2, Float4& b2) const noexcept { steps::throughDoor (keepShare, turn, a, b, a2, b2); }

    void operator() (const Quad& a, const Quad& b, Quad& a2, Quad& b2) const noexcept
    {
        HEARTHVANE_UNROLL
        for (size_t j = 0; j < 4; ++j)
            steps::throughDoor (keepShare, turn, a[j], b[j], a2[j], b2[j]);
    }
};

// The rooms' part of a frame. main and adjacent read() their lines and
// write() them back (the main room with the input's mid and side, the
// adjacent room with none), each returning its mix; mix.shut and mix.open
// give the output.
template <bool open, typename Room, typename Mix, typename Sample, typename Out>
inline void roomsStep (Room& main, Room& adjacent, const Door& door, const Mix& mix, Sample mid, Sample side, Sample eL, Sample eR,
                       Out& out) noexcept
{
    const auto a = main.read();
    if constexpr (open)
    {
        const auto b = adjacent.read();
        std::decay_t<decltype (a)> a2, b2;
        door (a, b, a2, b2);
        const auto h = main.write (a2, mid, side);
        adjacent.write (b2);
        mix.open (h, b, eL, eR, out);
    }
    else
        mix.shut (main.write (a, mid, side), eL, eR, out);
}

template <typename Sample>
inline constexpr int lanesOf = std::is_same_v<Sample, float> ? 1 : 4;

template <typename Sample>
inline Sample loadFrames (const float* p) noexcept
{
    if constexpr (std::is_same_v<Sample, float>)
        return *p;
    else
        return Sample::load (p);
}

template <typename Sample>
inline void storeFrames (Sample x, float* p) noexcept
{
    if constexpr (std::is_same_v<Sample, float>)
        *p = x;
    else
        x.store (p);
}

// The frame's sequence over n frames (a multiple of Sample's lanes): first
// each frame's early sound, which waits in the output, then each frame's
// rooms and mix. Two passes keep fewer values alive at once than one, and
// give every frame the same arithmetic as one frame on its own would.
//   early (k, l, r, eL, eR): frame k's early sound, with the frame into the
//     early line; false when the frames after it must go another way (a
//     moving run whose glides came to rest).
//   rooms (k, mid, side, eL, eR): roomsStep for frame k, with what enters
//     the rooms, into the output at k.
// Returns how many frames it ran.
template <typename Sample, typename Early, typename Rooms>
inline int frameSequence (Early&& early, Rooms&& rooms, Sample keep, const float* left, const float* right, float* wetLeft, float* wetRight,
                          int n) noexcept
{
    constexpr int lanes = lanesOf<Sample>;
    int ran = 0;
    while (ran < n)
    {
        Sample eL, eR;
        const bool goOn = early (ran, loadFrames<Sample> (left + ran), loadFrames<Sample> (right + ran), eL, eR);
        storeFrames (eL, wetLeft + ran);
        storeFrames (eR, wetRight + ran);
        ran += lanes;
        if (! goOn)
            break;
    }
    for (int k = 0; k < ran; k += lanes)
    {
        Sample mid, side;
        steps::midSide (loadFrames<Sample> (left + k), loadFrames<Sample> (right + k), mid, side);
        rooms (k, mid * keep, side * keep, loadFrames<Sample> (wetLeft + k), loadFrames<Sample> (wetRight + k));
    }
    return ran;
}

// A late room on the one-frame path, where anything may glide.
struct RoomModel::GlidingRoom
{
    RoomModel& model;
    LateRoom& room;
    const float hold;

    Float4 read() noexcept { return model.readLateRoom (room, hold); }
    Float4 write (Float4 y, float mid, float side) noexcept { return model.writeLateRoom (room, y, mid, side, hold); }
    Float4 write (Float4 y) noexcept { return model.writeLateRoom (room, y, 0.0f, 0.0f, hold); }
};

// The mix of one frame, with the levels as they stand.
struct MixOne
{
    const RoomModel::Levels& lv;
    const float width, door;

    void shut (Float4 h, float eL, float eR, EngineOutput& out) const noexcept
    {
        mixShut (lv, width, h, eL, eR, out.wetLeft, out.wetRight);
    }
    void open (Float4 h, Float4 b, float eL, float eR, EngineOutput& out) const noexcept
    {
        out.adjacentLevel = mixOpen (lv, width, door, h, b, eL, eR, out.wetLeft, out.wetRight);
    }
};

// Where four frames' mix goes: the output, and the adjacent room's largest
// level in each lane.
struct FourOut
{
    float* left;
    float* right;
    Float4& adjacentPeak;
};

} // namespace hearthvane
