#pragma once

#include "editor/Editor.h"

#include <cstring>
#include <vector>

namespace testing_support
{

// The window's preset row, found as the framework finds any child.
inline hearthvane::PresetRow& rowOf (hearthvane::Editor& editor)
{
    auto* row = dynamic_cast<hearthvane::PresetRow*> (editor.findChildWithID (hearthvane::PresetRow::componentId));
    jassert (row != nullptr);
    return *row;
}

// The window's controls and painted areas: its children, with the parts
// that group controls (the preset row) opened up.
inline std::vector<juce::Component*> controlsOf (hearthvane::Editor& editor)
{
    std::vector<juce::Component*> all;
    for (auto* child : editor.getChildren())
    {
        if (dynamic_cast<hearthvane::PresetRow*> (child) == nullptr)
            all.push_back (child);
        else
            all.insert (all.end(), child->getChildren().begin(), child->getChildren().end());
    }
    return all;
}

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
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, keys.withFlags (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, dragged);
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

// How many pixels of two pictures of one size differ, read a row at a time
// through one bitmap each; rows with the same bytes are passed over whole.
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    const bool sameLayout = pa.pixelFormat == pb.pixelFormat && pa.pixelStride == pb.pixelStride;
    int differing = 0;
    for (int y = 0; y < pa.height; ++y)
    {
        if (sameLayout && std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (pa.width * pa.pixelStride)) == 0)
            continue;
        for (int x = 0; x < pa.width; ++x)
            differing += pa.getPixelColour (x, y) != pb.getPixelColour (x, y) ? 1 : 0;
    }
    return differing;
}

// Whether any pixel of the picture is this colour.
inline bool showsColour (const juce::Image& image, juce::Colour colour)
{
    const juce::Image::BitmapData p (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.getPixelColour (x, y) == colour)
                return true;
    return false;
}

} // namespace testing_support
