/*
 * Mirrors the source in each room surface and turns the straight line from image to listener into
 * delay, gain and pan, keeping nothing between calls.
 */
#include "engine/EarlyReflections.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{

ReflectionList computeEarlyReflections (const RoomSnapshot& snapshot) noexcept
{
    const auto& r = mainRoomOf (snapshot);
    const float s = snapshot.size;
    const float W = s * r.width, D = s * r.depth, H = s * r.height;
    const float Sx = snapshot.sourceX * W, Sy = snapshot.sourceY * D;
    const float Lx = snapshot.listenerX * W, Ly = snapshot.listenerY * D;
    const float C = snapshot.crooked + r.irregularity;
    const float K = snapshot.clutter;

    struct Image
    {
        float dx, dy, dz, panOffset, crook;
    };
    // Entries must keep the order of reflectivity, which shares their index. The floor and ceiling
    // offsets add up to 2H, as mirror images of one pair of heights do.
    const std::array<Image, numReflections> images { {
        { -Sx - Lx, Sy - Ly, 0.0f, -Sx - Lx, 0.13f },
        { 2.0f * W - Sx - Lx, Sy - Ly, 0.0f, 2.0f * W - Sx - Lx, -0.29f },
        { Sx - Lx, -Sy - Ly, 0.0f, Sx - Lx, 0.38f },
        { Sx - Lx, 2.0f * D - Sy - Ly, 0.0f, Sx - Lx, -0.47f },
        { Sx - Lx, Sy - Ly, 0.65f * H, Sx - Lx, 0.25f },
        { Sx - Lx, Sy - Ly, 1.35f * H, Sx - Lx, 0.61f },
    } };

    ReflectionList out {};
    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto& im = images[i];
        const float p = std::sqrt (im.dx * im.dx + im.dy * im.dy + im.dz * im.dz);
        // A negative crook shortens the path, and against a wall the path itself can be zero; the
        // 0.16 m minimum keeps the delay positive and the pan division finite.
        const float crooked = std::max (p + im.crook * C * s, 0.16f);
        out[i].delay = crooked / speedOfSound;
        out[i].gain = (1.0f - 0.47f * K) * r.reflectivity[i] / (1.0f + 0.39f * crooked);
        out[i].pan = std::clamp (1.45f * im.panOffset / crooked, -1.0f, 1.0f);
    }
    return out;
}

} // namespace hearthvane
