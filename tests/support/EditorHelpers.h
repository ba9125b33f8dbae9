#pragma once

#include "editor/Editor.h"

namespace testing_support
{

// A left-button mouse event on the editor, as the framework delivers one.
inline juce::MouseEvent mouseAt (hearthvane::Editor& editor, juce::Point<float> at, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &editor, &editor, now, at, now, 1, dragged);
}

// A mouse event on any component, with the modifier keys held (the left button always).
inline juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> at, juce::ModifierKeys keys = {}, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             keys.withFlags (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, dragged);
}

// Where the window's painted areas asked to be repainted while `action` ran.
template <typename Action>
juce::RectangleList<int> areasRepaintedBy (hearthvane::Editor& editor, Action&& action)
{
    const auto areas = editor.areas();
    std::array<int, areas.size()> before {};
    for (size_t i = 0; i < areas.size(); ++i)
        before[i] = areas[i]->repaintsAsked;
    action();
    juce::RectangleList<int> asked;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i]->repaintsAsked != before[i])
            asked.add (areas[i]->getBounds());
    return asked;
}

} // namespace testing_support
