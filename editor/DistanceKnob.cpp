/*
 * Moves the listener along a line from the source when the knob turns, and makes the knob follow
 * when the positions change elsewhere. The sync step stores the line's direction, its step per
 * metre and the distance to the wall, and a move multiplies that step by the knob's value. A sync
 * must therefore come before the first move, as the step starts at zero. The free functions write
 * positions and bracket them in host gestures.
 */
#include "editor/DistanceKnob.h"

#include "editor/RoomView.h"

#include <cmath>

namespace hearthvane
{
namespace
{
Param xOf (bool source) { return source ? Param::sourceX : Param::listenerX; }
Param yOf (bool source) { return source ? Param::sourceY : Param::listenerY; }
} // namespace

void moveHandle (Processor& processor, bool source, float x, float y)
{
    processor.parameter (xOf (source)).setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, x));
    processor.parameter (yOf (source)).setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, y));
}

void beginHandleGesture (Processor& processor, bool source)
{
    processor.parameter (xOf (source)).beginChangeGesture();
    processor.parameter (yOf (source)).beginChangeGesture();
}

void endHandleGesture (Processor& processor, bool source)
{
    processor.parameter (xOf (source)).endChangeGesture();
    processor.parameter (yOf (source)).endChangeGesture();
}

// Takes the nearer of the walls ahead on each axis. From (0.25, 0.5) with v = (0.1, 0) the right
// wall gives (1 - 0.25) / 0.1 = 7.5; y does not move and is skipped, which avoids dividing by
// zero.
float rayExitDistance (juce::Point<float> p, juce::Point<float> v, float width, float depth)
{
    float t = std::sqrt (width * width + depth * depth);
    if (std::abs (v.x) > 0.000001f)
        t = std::min (t, ((v.x > 0.0f ? 1.0f : 0.0f) - p.x) / v.x);
    if (std::abs (v.y) > 0.000001f)
        t = std::min (t, ((v.y > 0.0f ? 1.0f : 0.0f) - p.y) / v.y);
    return t;
}

namespace
{
// The distance between the default source and listener in the default room.
const double defaultDistance = std::sqrt (2.303 * 2.303 + 0.874 * 0.874);
} // namespace

DistanceKnob::DistanceKnob (Processor& p, std::function<void()> whenMoved) : processor (p), listenerMoved (std::move (whenMoved))
{
    makeRotary (*this);
    setTextValueSuffix (" m");
    // Only a starting range; sync replaces the maximum with the distance to the wall.
    setRange (0.0, 12.0, 0.01);
    setDoubleClickReturnValue (true, defaultDistance, juce::ModifierKeys::altModifier);
    setName ("Distance");
    onDragStart = [this] {
        dragging = true;
        beginHandleGesture (processor, false);
    };
    onDragEnd = [this] {
        dragging = false;
        endHandleGesture (processor, false);
        sync();
    };
    onValueChange = [this] { moveListener(); };
}

// A turn, a typed value or a double-click: the listener moves along the line,
// as one gesture of its own unless the knob is held.
void DistanceKnob::moveListener()
{
    // The source is read afresh, but the step is the one from the last sync, so the line keeps its
    // direction through a drag. With the source at 0.2, a step of 0.1 and a value of 3, the
    // listener lands at 0.5.
    const auto s = processor.makeRoomSnapshot();
    const auto v = static_cast<float> (getValue());
    if (! dragging)
        beginHandleGesture (processor, false);
    moveHandle (processor, false, s.sourceX + v * stepX, s.sourceY + v * stepY);
    listenerMoved();
    if (! dragging)
    {
        endHandleGesture (processor, false);
        // Reads back where the listener ended up, since the position is clamped to the floor. A
        // drag leaves this to its end.
        sync();
    }
}

void DistanceKnob::sync()
{
    const auto s = processor.makeRoomSnapshot();
    const auto& room = mainRoomOf (s);
    const float W = s.size * room.width, D = s.size * room.depth;

    const float dx = (s.listenerX - s.sourceX) * W;
    const float dy = (s.listenerY - s.sourceY) * D;
    const float distance = std::sqrt (dx * dx + dy * dy);
    // Closer than a millimetre there is no usable direction, so the previous one stays and the
    // knob can still lead the listener away from the source.
    if (distance > 0.001f)
    {
        directionX = dx / distance;
        directionY = dy / distance;
    }

    const juce::Point<float> from (s.sourceX, s.sourceY);
    juce::Point<float> step (directionX / W, directionY / D);
    float reach = rayExitDistance (from, step, W, D);
    if (reach < 0.01f)
    {
        // On the edge and pointing out: turn towards the middle of the room.
        const float cx = (0.5f - s.sourceX) * W, cy = (0.5f - s.sourceY) * D;
        const float length = std::sqrt (cx * cx + cy * cy);
        if (length > 0.0f)
        {
            directionX = cx / length;
            directionY = cy / length;
        }
        step = { directionX / W, directionY / D };
        reach = rayExitDistance (from, step, W, D);
    }
    stepX = step.x;
    stepY = step.y;

    const double maximum = std::max (reach, 0.01f);
    if (std::abs (getMaximum() - maximum) > 0.0001)
        setRange (0.0, maximum, 0.01);
    // A notification here would run moveListener and write the positions again.
    setValue (distance, juce::dontSendNotification);
}

} // namespace hearthvane
