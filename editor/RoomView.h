#pragma once

#include "editor/Areas.h"
#include "editor/Look.h"
#include "plugin/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hearthvane
{

// The source and listener handles on the floor plan, moved as the host sees
// a drag: a gesture on both of a handle's parameters, values in between.
// The position parameters run linearly over 0..100 %, so the normalised value
// is the floor-plan coordinate itself.
void moveHandle (Processor&, bool source, float x, float y);
void beginHandleGesture (Processor&, bool source);
void endHandleGesture (Processor&, bool source);

// The stage: the Room View with its movable source and listener, or one of the
// alternative views, and the choice between them. It keeps the view shown,
// the motion's phase, a drag in progress and the handles' keyboard stand-ins.
// With the look's Reduced Motion nothing on the stage moves by itself.
// Its painted areas and points are in the window's coordinates (its parent's).
class RoomView : public juce::Component, public juce::TooltipClient
{
public:
    static constexpr const char* componentId = "room-view";
    // The ids of the painted areas among the view's children.
    static constexpr const char* stillId = "stage-still";
    static constexpr const char* motionId = "stage-motion";

    RoomView (Processor&, const Look&);
    ~RoomView() override;

    // One tick of the window's timer: the motion steps on, and the areas
    // are handed what they should show now.
    void tick();
    // Hands both areas what they should show now; each repaints only if that
    // changed. The keyboard handles follow the painted ones.
    void refresh();

    int selectedView() const noexcept { return view; }
    // Where the motion is in its cycle, 0 to 1; set only to draw a chosen moment.
    float motionPhase() const noexcept { return phase; }
    void setMotionPhase (float);

    // Where a floor-plan position is drawn in the window, and back.
    juce::Point<float> handlePoint (float nx, float ny) const;
    juce::Point<float> floorPlanPosition (juce::Point<float> pointInWindow) const;
    // The tooltip at a point of the window.
    juce::String tooltipAt (juce::Point<int> pointInWindow) const;

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

private:
    class HandleKeys;

    StageStill stillNow (const RoomSnapshot&) const;
    StageMotion motionNow (const RoomSnapshot&) const;
    float level() const;
    void placeHandleKeys (const RoomSnapshot&);
    juce::Point<float> inWindow (juce::Point<float> local) const { return local + getPosition().toFloat(); }

    Processor& processor;
    const Look& look;
    Area<StageStill> still { paintStageStill };
    Area<StageMotion> motion { paintStageMotion };
    juce::ComboBox viewBox;
    // The view chosen in the box, kept: the box finds its selection by text.
    int view = roomViewId;
    std::unique_ptr<HandleKeys> sourceKeys, listenerKeys;
    float phase = 0.0f;
    bool draggingHandle = false, draggingSource = false;
    // Where the drag last was, and how far the handle sits from the mouse
    // after fine (Shift) steps; in floor-plan units.
    juce::Point<float> lastHandleDrag, handleDragOffset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomView)
};

} // namespace hearthvane
