/*
 * Checks the distances and gains derived from a RoomSnapshot, and the room table behind them.
 * Positions are fractions of the room, scaled by its width, depth and size before a distance is
 * taken. Expected values are worked out beside each check, so a change to the table or a formula
 * must be made here as well.
 */
#include "engine/RoomGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hearthvane;

TEST (RoomGeometry, SourceOnListenerGivesFullDirectGain)
{
    RoomSnapshot s;
    s.sourceX = s.listenerX = 0.4f;
    s.sourceY = s.listenerY = 0.7f;
    EXPECT_EQ (sourceListenerDistance (s), 0.0f);
    EXPECT_EQ (directGainFor (s), 1.0f);
}

TEST (RoomGeometry, BasementOppositeCornersAtDoubleSize)
{
    RoomSnapshot s;
    s.room = 3;
    s.size = 2.0f;
    s.sourceX = 0.0f;
    s.sourceY = 0.0f;
    s.listenerX = 1.0f;
    s.listenerY = 1.0f;
    // The 7.0 by 5.3 floor is doubled, so d is about 17.56 and the gain about 0.063.
    const float d = 2.0f * std::hypot (7.0f, 5.3f);
    EXPECT_FLOAT_EQ (sourceListenerDistance (s), d);
    EXPECT_FLOAT_EQ (directGainFor (s), 1.0f / (1.0f + 0.85f * d));
}

TEST (RoomGeometry, DoorSideFollowsListenerX)
{
    struct Case
    {
        float listenerX, doorSide;
    };
    // The value is flat up to 0.2 and from 0.88 on, with a straight line between: 1 - 1.25 * (0.5
    // - 0.2) = 0.625.
    for (auto c : { Case { 1.0f, 0.15f }, Case { 0.88f, 0.15f }, Case { 0.95f, 0.15f }, Case { 0.2f, 1.0f }, Case { 0.0f, 1.0f },
                    Case { 0.5f, 0.625f } })
    {
        RoomSnapshot s;
        s.listenerX = c.listenerX;
        EXPECT_NEAR (doorSideFor (s), c.doorSide, 1e-6f) << "listenerX " << c.listenerX;
    }
}

TEST (RoomGeometry, DoorPathUsesTheDoorPoint)
{
    RoomSnapshot s; // Kitchen defaults
    // The door is at (1.0, 0.53), so the path is source to door plus door to listener: 3.60 +
    // 1.35, a gain of about 0.67.
    const float dSD = std::hypot ((1.0f - 0.24f) * 4.7f, (0.53f - 0.42f) * 3.8f);
    const float dDL = std::hypot ((1.0f - 0.73f) * 4.7f, (0.53f - 0.65f) * 3.8f);
    EXPECT_NEAR (doorPathGainFor (s), 1.0f / (1.0f + 0.1f * (dSD + dDL)), 1e-6f);
}

TEST (RoomGeometry, TableRowsAreTheRoomsInChoiceOrder)
{
    EXPECT_STREQ (roomNames[0], "Kitchen");
    EXPECT_STREQ (roomNames[5], "Porch");
    EXPECT_FLOAT_EQ (roomSpecs[2].height, 7.5f); // Stairwell
    EXPECT_FLOAT_EQ (roomSpecs[5].reflectivity[1], 0.0f);
    EXPECT_FLOAT_EQ (roomSpecs[5].reflectivity[3], 0.0f);
    // A damaged index never leaves the table.
    RoomSnapshot s;
    s.room = 99;
    // Comparing addresses shows that the index is clamped to a row of the table itself.
    EXPECT_EQ (&mainRoomOf (s), &roomSpecs[5]);
    s.room = -3;
    EXPECT_EQ (&mainRoomOf (s), &roomSpecs[0]);
}
