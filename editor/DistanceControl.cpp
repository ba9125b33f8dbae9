/*
 * Writes the source and listener positions to their parameters and makes a distance slider follow
 * them. A handle move is a begin, one or more position writes and an end, so that the host sees
 * one gesture. The distance is worked out in metres from a room snapshot, while the positions
 * themselves run from 0 to 1 across the floor.
 */
#include "editor/Editor.h"

#include <cmath>

namespace hearthvane
{
namespace
{
Param xOf (bool source) { return source ? Param::sourceX : Param::listenerX; }
Param yOf (bool source) { return source ? Param::sourceY : Param::listenerY; }
} // namespace

void Editor::setHandlePosition (bool source, float x, float y)
{
    // The position parameters run linearly over 0..100 %, so the normalised
    // value is the floor-plan coordinate itself.
    processorRef.parameter (xOf (source)).setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, x));
    processorRef.parameter (yOf (source)).setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, y));
    refreshAreas();
}

void Editor::beginHandleGesture (bool source)
{
    processorRef.parameter (xOf (source)).beginChangeGesture();
    processorRef.parameter (yOf (source)).beginChangeGesture();
}

void Editor::endHandleGesture (bool source)
{
    processorRef.parameter (xOf (source)).endChangeGesture();
    processorRef.parameter (yOf (source)).endChangeGesture();
}

float Editor::rayExitDistance (juce::Point<float> p, juce::Point<float> v, float width, float depth)
{
    // The room's diagonal caps the result, and is what remains when neither component of v is
    // large enough to divide by.
    float t = std::sqrt (width * width + depth * depth);
    if (std::abs (v.x) > 0.000001f)
        t = std::min (t, ((v.x > 0.0f ? 1.0f : 0.0f) - p.x) / v.x);
    if (std::abs (v.y) > 0.000001f)
        t = std::min (t, ((v.y > 0.0f ? 1.0f : 0.0f) - p.y) / v.y);
    return t;
}

void Editor::syncDistance()
{
    const auto s = processorRef.makeRoomSnapshot();
    const auto& room = mainRoomOf (s);
    const float W = s.size * room.width, D = s.size * room.depth;

    const float dx = (s.listenerX - s.sourceX) * W;
    const float dy = (s.listenerY - s.sourceY) * D;
    const float distance = std::sqrt (dx * dx + dy * dy);
    if (distance > 0.001f)
        distanceDirection = { dx / distance, dy / distance };

    const juce::Point<float> from (s.sourceX, s.sourceY);
    // Dividing by the room's sides turns a direction in metres into floor-plan units per metre, so
    // the reach below comes out in metres.
    juce::Point<float> step (distanceDirection[0] / W, distanceDirection[1] / D);
    float reach = rayExitDistance (from, step, W, D);
    if (reach < 0.01f)
    {
        // On the edge and pointing out: turn towards the middle of the room.
        const float cx = (0.5f - s.sourceX) * W, cy = (0.5f - s.sourceY) * D;
        const float length = std::sqrt (cx * cx + cy * cy);
        if (length > 0.0f)
            distanceDirection = { cx / length, cy / length };
        step = { distanceDirection[0] / W, distanceDirection[1] / D };
        reach = rayExitDistance (from, step, W, D);
    }
    distanceStep = { step.x, step.y };

    // The floor of 0.01 keeps the slider's range from collapsing to nothing.
    const double maximum = std::max (reach, 0.01f);
    if (std::abs (distanceSlider.getMaximum() - maximum) > 0.0001)
        distanceSlider.setRange (0.0, maximum, 0.01);
    // Silent, because this value is read from the positions and must not be written back to them.
    distanceSlider.setValue (distance, juce::dontSendNotification);
}

} // namespace hearthvane
