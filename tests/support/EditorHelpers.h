#pragma once

#include "editor/Editor.h"
#include "support/MessagePump.h"

#include <cstring>
#include <vector>

namespace testing_support
{

// The first component under `root`, depth first, that `matches`.
template <typename Matches>
juce::Component* findBelow (juce::Component& root, const Matches& matches)
{
    for (auto* child : root.getChildren())
    {
        if (matches (*child))
            return child;
        if (auto* found = findBelow (*child, matches))
            return found;
    }
    return nullptr;
}

// A component among everything under `root`, by its component id.
inline juce::Component* descendantWithId (juce::Component& root, const juce::String& id)
{
    return findBelow (root, [&id] (const juce::Component& c) { return c.getComponentID() == id; });
}

// One of the window's parts, found by its component id wherever it lies.
template <typename Part>
Part& partOf (juce::Component& window)
{
    auto* part = dynamic_cast<Part*> (descendantWithId (window, Part::componentId));
    jassert (part != nullptr);
    return *part;
}

inline hearthvane::Header& headerOf (juce::Component& e) { return partOf<hearthvane::Header> (e); }
inline hearthvane::PresetRow& rowOf (juce::Component& e) { return partOf<hearthvane::PresetRow> (e); }
inline hearthvane::RoomView& viewOf (juce::Component& e) { return partOf<hearthvane::RoomView> (e); }
inline hearthvane::DoorPanel& doorOf (juce::Component& e) { return partOf<hearthvane::DoorPanel> (e); }
inline hearthvane::KnobRow& knobRowOf (juce::Component& e) { return partOf<hearthvane::KnobRow> (e); }
inline hearthvane::Strip& stripOf (juce::Component& e) { return partOf<hearthvane::Strip> (e); }
inline hearthvane::Meters& metersOf (juce::Component& e) { return partOf<hearthvane::Meters> (e); }
inline hearthvane::Footer& footerOf (juce::Component& e) { return partOf<hearthvane::Footer> (e); }

// A control under `within` by the name a screen reader speaks for it.
inline juce::Component* findTitled (juce::Component& within, const juce::String& title)
{
    return findBelow (within, [&title] (const juce::Component& c) { return c.getTitle() == title; });
}

template <typename Control = juce::Component>
Control& titled (juce::Component& within, const juce::String& title)
{
    auto* control = dynamic_cast<Control*> (findTitled (within, title));
    jassert (control != nullptr);
    return *control;
}

inline juce::TextButton& buttonTitled (juce::Component& within, const juce::String& title)
{
    return titled<juce::TextButton> (within, title);
}
inline juce::ComboBox& boxTitled (juce::Component& within, const juce::String& title) { return titled<juce::ComboBox> (within, title); }

// A parameter's knob or slider, by the parameter's name, wherever it lies.
inline hearthvane::Knob& knobOf (juce::Component& window, hearthvane::Param p)
{
    return titled<hearthvane::Knob> (window, hearthvane::defOf (p).name);
}
inline hearthvane::DistanceKnob& distanceOf (juce::Component& window) { return titled<hearthvane::DistanceKnob> (window, "Distance"); }

// A click as the framework delivers it: posted, then run.
inline void press (juce::Button& b)
{
    b.triggerClick();
    runPendingMessages();
}

// The dialogs a test answers: a file chooser that returns `nextFile` (an
// empty file is a cancel), questions answered with `answer`, and every
// question and message kept.
struct TestDialogs : hearthvane::Dialogs
{
    juce::File nextFile;
    bool answer = true;
    juce::StringArray questions, alerts;
    // Where the last chooser started.
    juce::File chooserStart;

    void chooseFile (const juce::String&, const juce::File& start, const juce::String&, bool,
                     std::function<void (const juce::File&)> chosen) override
    {
        chooserStart = start;
        chosen (nextFile);
    }
    void ask (const juce::String&, const juce::String& message, const juce::String&, std::function<void (bool)> reply) override
    {
        questions.add (message);
        reply (answer);
    }
    void tell (const juce::String&, const juce::String& message) override { alerts.add (message); }
};

// Saving or loading a preset as the user does: the button, then the file in the chooser.
inline void saveAs (juce::Component& row, TestDialogs& dialogs, const juce::File& file)
{
    dialogs.nextFile = file;
    press (buttonTitled (row, "Save"));
}
inline void loadFrom (juce::Component& row, TestDialogs& dialogs, const juce::File& file)
{
    dialogs.nextFile = file;
    press (buttonTitled (row, "Load"));
}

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

// The window's controls and painted areas: everything in its parts, the parts themselves left out.
inline std::vector<juce::Component*> controlsOf (juce::Component& within)
{
    using namespace hearthvane;
    std::vector<juce::Component*> all;
    for (auto* child : within.getChildren())
    {
        const auto id = child->getComponentID();
        bool isPart = false;
        for (auto* partId : { Header::componentId, PresetRow::componentId, RoomView::componentId, DoorPanel::componentId,
                              KnobRow::componentId, Strip::componentId, Meters::componentId, Footer::componentId })
            isPart = isPart || id == partId;
        if (isPart)
        {
            const auto inside = controlsOf (*child);
            all.insert (all.end(), inside.begin(), inside.end());
        }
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
