#pragma once

#include "engine/RoomGeometry.h"

#include <array>

namespace hearthvane
{

struct Reflection
{
    float delay = 0.0f; // seconds
    float gain = 0.0f; // linear
    float pan = 0.0f; // -1 (x = 0 side) .. +1 (x = width side)
};

constexpr int numReflections = 6;
using ReflectionList = std::array<Reflection, numReflections>;

// The six first-order reflections in surface order: wall x = 0, wall x = width,
// wall y = 0, wall y = depth, floor, ceiling.
ReflectionList computeEarlyReflections (const RoomSnapshot& snapshot) noexcept;

} // namespace hearthvane
