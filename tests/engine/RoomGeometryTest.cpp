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
    // The 7 m by 5.3 m floor's diagonal, doubled, and the direct gain at it.
    EXPECT_NEAR (sourceListenerDistance (s), 17.5602f, 0.0005f);
    EXPECT_NEAR (directGainFor (s), 0.06279f, 0.00001f);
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
    RoomSnapshot s; // Kitchen defaults: 3.61 m from the source to the door, 1.35 m on to the listener
    EXPECT_NEAR (doorPathGainFor (s), 0.66913f, 0.00001f);
    // The door's point is on the far wall: a listener beside it hears the path shorter.
    s.listenerX = 1.0f;
    s.listenerY = 0.53f;
    EXPECT_GT (doorPathGainFor (s), 0.66913f);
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
