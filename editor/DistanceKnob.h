#pragma once

#include "editor/Knob.h"
#include "plugin/Processor.h"

#include <functional>

namespace hearthvane
{

// How far from p along v (in floor-plan units) the line leaves the unit
// square; at most the room's diagonal when v does not move at all.
float rayExitDistance (juce::Point<float> p, juce::Point<float> v, float width, float depth);

// The Distance knob: moves the listener along the line from the source, in
// metres, as far as the wall that line meets. It keeps the line's direction,
// which outlives the listener reaching the source.
class DistanceKnob : public Knob
{
public:
    // `listenerMoved` runs after each move the knob makes.
    DistanceKnob (Processor&, std::function<void()> listenerMoved);
    ~DistanceKnob() override = default;

    // Follows the positions: the direction from source to listener, the
    // range to the wall, and the value. The window leaves it alone while the
    // knob is held.
    void sync();
    // The unit direction of the knob's line, in metres on the floor.
    juce::Point<float> direction() const noexcept { return { directionX, directionY }; }
    // One metre along the line, in floor-plan units.
    juce::Point<float> step() const noexcept { return { stepX, stepY }; }
    bool isDragging() const noexcept { return dragging; }

private:
    void moveListener();

    Processor& processor;
    std::function<void()> listenerMoved;
    float directionX = 1.0f, directionY = 0.0f;
    float stepX = 0.0f, stepY = 0.0f;
    bool dragging = false;
};

} // namespace hearthvane
