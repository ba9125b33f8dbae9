/*
 * Checks the list that computeEarlyReflections builds from a RoomSnapshot, with no audio running.
 * Each test passes in a snapshot and reads delay in seconds, gain and pan per reflection. The
 * worked kitchen case pins the formula, two edge cases pin the 0.16 m path floor, and the rest
 * cover silent walls, controls that must not matter, and the ranges the delay lines rely on.
 */
#include "engine/EarlyReflections.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hearthvane;

TEST (EarlyReflections, KitchenDefaultsFirstReflection)
{
    const auto r = computeEarlyReflections (RoomSnapshot {});
    // The source's x of 0.24 mirrored in the x = 0 wall becomes -0.24, on a floor of 4.7 m by 3.8
    // m; the listener is at (0.73, 0.65).
    const float dx = -0.24f * 4.7f - 0.73f * 4.7f, dy = 0.42f * 3.8f - 0.65f * 3.8f;
    EXPECT_NEAR (dx, -4.56f, 0.005f);
    EXPECT_NEAR (dy, -0.874f, 0.001f);
    const float p = std::sqrt (dx * dx + dy * dy);
    EXPECT_NEAR (p, 4.64f, 0.01f);
    // The crook term adds 0.13 * 0.42 = 0.055 m to the 4.64 m path, and 4.70 m / 343 gives 13.7
    // ms.
    const float crooked = p + 0.13f * 0.42f * 1.0f;
    EXPECT_NEAR (crooked, 4.70f, 0.01f);
    EXPECT_FLOAT_EQ (r[0].delay, crooked / 343.0f);
    EXPECT_NEAR (r[0].delay * 1000.0f, 13.7f, 0.05f);
    EXPECT_NEAR (r[0].gain, 0.260f, 0.001f);
    EXPECT_EQ (r[0].pan, -1.0f);
}

TEST (EarlyReflections, SameCornerPointIsFlooredAndCentred)
{
    RoomSnapshot s;
    // On the x = 0 wall the mirrored source falls on the listener, so the path has no length and
    // no direction to take a pan from.
    s.sourceX = s.listenerX = 0.0f;
    s.sourceY = s.listenerY = 0.5f;
    for (float crooked : { 0.0f, 0.2f, 1.0f })
    {
        // Even fully crooked, the path stays at its 0.16 m floor.
        s.crooked = crooked;
        const auto r = computeEarlyReflections (s);
        EXPECT_FLOAT_EQ (r[0].delay * 343.0f, 0.16f);
        EXPECT_EQ (r[0].pan, 0.0f);
    }
}

TEST (EarlyReflections, NegativeCrookTermStopsAtTheFloor)
{
    RoomSnapshot s;
    s.sourceX = s.listenerX = 1.0f; // both on the x = width wall
    s.sourceY = s.listenerY = 0.5f;
    // The path is zero here and the crook term would take it below; the floor also keeps the
    // gain's divisor at 1 + 0.39 * 0.16 = 1.062.
    s.crooked = 1.0f;
    s.clutter = 0.5f;
    const auto r = computeEarlyReflections (s);
    EXPECT_FLOAT_EQ (r[1].delay, 0.16f / 343.0f);
    EXPECT_FLOAT_EQ (r[1].gain, (1.0f - 0.47f * 0.5f) * roomSpecs[0].reflectivity[1] / (1.0f + 0.39f * 0.16f));
}

TEST (EarlyReflections, PorchOpenSidesReflectNothing)
{
    RoomSnapshot s;
    s.room = 5;
    for (float x : { 0.0f, 0.3f, 0.9f })
    {
        s.sourceX = x;
        s.listenerY = 1.0f - x;
        const auto r = computeEarlyReflections (s);
        EXPECT_EQ (r[1].gain, 0.0f);
        EXPECT_EQ (r[3].gain, 0.0f);
        EXPECT_GT (r[0].gain, 0.0f);
    }
}

TEST (EarlyReflections, RenderOnlyControlsLeaveTheListAlone)
{
    const auto base = computeEarlyReflections (RoomSnapshot {});
    RoomSnapshot s;
    s.reflection = 0.0f;
    s.width = 0.1f;
    s.damp = 1.0f;
    s.decay = 8.0f;
    s.door = 1.0f;
    s.adjacent = 4;
    s.freeze = s.bloom = true;
    const auto other = computeEarlyReflections (s);
    for (int i = 0; i < numReflections; ++i)
    {
        EXPECT_EQ (base[i].delay, other[i].delay);
        EXPECT_EQ (base[i].gain, other[i].gain);
        EXPECT_EQ (base[i].pan, other[i].pan);
    }
}

TEST (EarlyReflections, EveryRoomAndExtremeStaysInRange)
{
    for (int room = 0; room < numRooms; ++room)
        for (float size : { 0.5f, 2.0f })
            for (float pos : { 0.0f, 0.5f, 1.0f })
            {
                RoomSnapshot s;
                s.room = room;
                s.size = size;
                s.sourceX = pos;
                s.sourceY = 1.0f - pos;
                s.listenerX = 1.0f - pos;
                s.listenerY = pos;
                s.crooked = 1.0f;
                s.clutter = 1.0f;
                for (const auto& r : computeEarlyReflections (s))
                {
                    EXPECT_GE (r.delay, 0.16f / 343.0f);
                    EXPECT_LT (r.delay, 0.2f); // well inside the input lines
                    EXPECT_GE (r.gain, 0.0f);
                    EXPECT_LE (r.gain, 1.0f);
                    EXPECT_GE (r.pan, -1.0f);
                    EXPECT_LE (r.pan, 1.0f);
                }
            }
}
