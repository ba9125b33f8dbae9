#include "editor/Editor.h"

#include <utility>

namespace hearthvane
{

Editor::Knob::Knob()
{
    // Ctrl and the other modifiers mean only what the class comment says.
    setVelocityModeParameters (1.0, 1, 0.0, false);
}

void Editor::Knob::mouseDown (const juce::MouseEvent& e)
{
    lastDrag = e.position;
    resetting = false;
    if (e.mods.isCommandDown() && ! e.mods.isPopupMenu())
    {
        // The framework's own double-click return: one gesture for the host.
        resetting = true;
        juce::Slider::mouseDoubleClick (e);
        return;
    }
    juce::Slider::mouseDown (e);
}

void Editor::Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (resetting || ! isEnabled() || e.mods.isPopupMenu())
        return;
    // Relative to the last position, so that pressing or releasing Shift
    // mid-drag changes the pace from there on without a jump.
    const auto delta = e.position - lastDrag;
    lastDrag = e.position;
    const bool horizontal = isHorizontal();
    const double pixels = horizontal ? (double) delta.x : (double) (delta.x - delta.y);
    const double extent = horizontal ? (double) juce::jmax (1, getWidth() - getTextBoxWidth()) : (double) getMouseDragSensitivity();
    const double step = pixels / extent * (e.mods.isShiftDown() ? fineFactor : 1.0);
    const double proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + step);
    setValue (snapValue (proportionOfLengthToValue (proportion), juce::Slider::absoluteDrag), juce::sendNotificationSync);
}

void Editor::Knob::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (resetting, false))
        return;
    juce::Slider::mouseUp (e);
}

void Editor::Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto scaled = wheel;
    if (e.mods.isShiftDown())
    {
        scaled.deltaX *= (float) fineFactor;
        scaled.deltaY *= (float) fineFactor;
    }
    juce::Slider::mouseWheelMove (e, scaled);
}

} // namespace hearthvane
