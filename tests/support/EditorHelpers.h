#pragma once

#include "editor/Editor.h"

#include <cstring>
#include <vector>

namespace testing_support
{

// One of the window's parts, found as the framework finds any child.
template <typename Part>
Part& partOf (hearthvane::Editor& editor)
{
    auto* part = dynamic_cast<Part*> (editor.findChildWithID (Part::componentId));
    jassert (part != nullptr);
    return *part;
}

inline hearthvane::PresetRow& rowOf (hearthvane::Editor& e) { return partOf<hearthvane::PresetRow> (e); }
inline hearthvane::RoomView& viewOf (hearthvane::Editor& e) { return partOf<hearthvane::RoomView> (e); }
inline hearthvane::DoorPanel& doorOf (hearthvane::Editor& e) { return partOf<hearthvane::DoorPanel> (e); }
inline hearthvane::Meters& metersOf (hearthvane::Editor& e) { return partOf<hearthvane::Meters> (e); }

// A painted area of a part, by its id.
inline hearthvane::PaintedArea& areaOf (juce::Component& part, const char* id)
{
    auto* area = dynamic_cast<hearthvane::PaintedArea*> (part.findChildWithID (id));
    jassert (area != nullptr);
    return *area;
}

// The window's painted areas: the stage's still and moving parts, the door band and the meters.
inline std::array<hearthvane::PaintedArea*, 4> areasOf (hearthvane::Editor& e)
{
    using namespace hearthvane;
    return { &areaOf (viewOf (e), RoomView::stillId), &areaOf (viewOf (e), RoomView::motionId), &areaOf (doorOf (e), DoorPanel::bandId),
             &areaOf (metersOf (e), Meters::barsId) };
}

// Where a component lies in the window.
inline juce::Rectangle<int> boundsInWindow (hearthvane::Editor& e, juce::Component& c) { return e.getLocalArea (&c, c.getLocalBounds()); }

} // namespace testing_support

// What the tests see of the window beyond its parts' public faces: its look
// and settings, its own buttons and knobs, and what it would do on a menu choice.
struct hearthvane::Editor::TestSeam
{
    explicit TestSeam (Editor& window) : e (window) {}

    Editor& e;
    Face& face { e.face };
    int& palette { e.palette };
    int& previousPalette { e.previousPalette };
    const bool& reducedMotion { e.reducedMotion };
    juce::TextButton &freezeButton { e.freezeButton }, &bloomButton { e.bloomButton }, &clearButton { e.clearButton },
        &autoGainButton { e.autoGainButton }, &bypassButton { e.bypassButton }, &lockMixButton { e.lockMixButton },
        &lockOutputButton { e.lockOutputButton }, &settingsButton { e.settingsButton }, &shuffleButton { e.shuffleButton },
        &aboutButton { e.aboutButton };
    juce::HyperlinkButton& makerLink { e.makerLink };
    DistanceKnob& distance { e.knobRow.distance() };
    const int& dividerY { e.dividerY };
    const std::unique_ptr<juce::TooltipWindow>& tooltipWindow { e.tooltipWindow };

    Knob& knobFor (Param p) { return e.knobFor (p); }
    void applyPalette() { e.applyPalette(); }
    void shuffleColours() { e.shuffleColours(); }
    void settingsMenuItemChosen (int result) { e.settingsMenuItemChosen (result); }
    // Reduced Motion as the Settings menu turns it on or off.
    void setReducedMotion (bool on)
    {
        if (on != e.reducedMotion)
            e.settingsMenuItemChosen (3);
    }
    void refreshParts() { e.refreshParts(); }
};

namespace testing_support
{
inline hearthvane::Editor::TestSeam seam (hearthvane::Editor& e) { return hearthvane::Editor::TestSeam (e); }


// The window's controls and painted areas: its children, with its parts opened up.
inline std::vector<juce::Component*> controlsOf (hearthvane::Editor& editor)
{
    using namespace hearthvane;
    std::vector<juce::Component*> all;
    for (auto* child : editor.getChildren())
    {
        const bool isPart = dynamic_cast<PresetRow*> (child) != nullptr || dynamic_cast<RoomView*> (child) != nullptr
            || dynamic_cast<DoorPanel*> (child) != nullptr || dynamic_cast<Meters*> (child) != nullptr
            || dynamic_cast<KnobRow*> (child) != nullptr;
        if (isPart)
            all.insert (all.end(), child->getChildren().begin(), child->getChildren().end());
        else
            all.push_back (child);
    }
    return all;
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
    const auto areas = areasOf (editor);
    std::array<int, areas.size()> before {};
    for (size_t i = 0; i < areas.size(); ++i)
        before[i] = areas[i]->repaintsAsked;
    action();
    juce::RectangleList<int> asked;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i]->repaintsAsked != before[i])
            asked.add (boundsInWindow (editor, *areas[i]));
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

// The mouse as the framework delivers it: a press goes to the component under
// it (points in the window's coordinates), and the drags and the release that
// follow go to that same component, in its own coordinates.
class WindowMouse
{
public:
    explicit WindowMouse (hearthvane::Editor& e) : editor (e) {}

    void down (juce::Point<float> at, juce::ModifierKeys keys = {})
    {
        target = &editor;
        for (int i = editor.getNumChildComponents(); --i >= 0;)
        {
            auto* child = editor.getChildComponent (i);
            if (auto* hit = child->getComponentAt (child->getLocalPoint (&editor, at.roundToInt())))
            {
                target = hit;
                break;
            }
        }
        target->mouseDown (eventAt (at, keys, false));
    }
    void drag (juce::Point<float> at, juce::ModifierKeys keys = {}) { target->mouseDrag (eventAt (at, keys, true)); }
    void up (juce::Point<float> at, juce::ModifierKeys keys = {}) { target->mouseUp (eventAt (at, keys, true)); }

private:
    juce::MouseEvent eventAt (juce::Point<float> at, juce::ModifierKeys keys, bool dragged) const
    {
        return mouseOn (*target, target->getLocalPoint (&editor, at), keys, dragged);
    }

    hearthvane::Editor& editor;
    juce::Component* target = &editor;
};

} // namespace testing_support
