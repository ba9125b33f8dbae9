#pragma once

#include "editor/Palette.h"
#include "engine/EarlyReflections.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>
#include <tuple>

namespace hearthvane
{

// What each painted area of the window draws, and nothing else: the timer
// builds one per area each tick, and the area repaints only when it differs
// from the one it shows. Painting reads only this, in window coordinates.

// The stage's still part: the card, and the room's sketch or an alternative view.
struct StageStill
{
    Palette colours;
    juce::Rectangle<int> bounds;
    int view = 0;
    juce::String roomName;
    // What the view draws from: the room view only the room, its size and
    // how crooked it is; the alternative views the whole snapshot.
    RoomSnapshot room;
    int clutterBoxes = 0;

    auto fields() const { return std::tuple_cat (std::tie (colours, bounds, view, roomName, clutterBoxes), room.fields()); }
    bool operator== (const StageStill& other) const { return fields() == other.fields(); }
};

// The Room View's moving part: paths, dots, handles and their rings.
struct StageMotion
{
    Palette colours;
    juce::Rectangle<int> bounds;
    juce::Point<float> source, listener;
    std::array<juce::Point<float>, numReflections> bounces {};
    // Transparent where a reflection has no path.
    std::array<juce::Colour, numReflections> pathColours {};
    // Where each dot is along its path, 0 to 1; negative where none is drawn.
    std::array<float, numReflections> dots {};
    // The rings' phase, negative when none shows, and their colours.
    float rings = -1.0f;
    std::array<juce::Colour, 2> ringColours {};

    auto fields() const { return std::tie (colours, bounds, source, listener, bounces, pathColours, dots, rings, ringColours); }
    bool operator== (const StageMotion& other) const { return fields() == other.fields(); }
};

// The door panel's band: the two squares, the passage and the next room's glow.
struct DoorBand
{
    Palette colours;
    juce::Rectangle<float> main, next;
    juce::Colour nextFill;
    // How far the door is open (0 when shut), and the passage's colour.
    float door = 0.0f;
    juce::Colour passage;

    auto fields() const { return std::tie (colours, main, next, nextFill, door, passage); }
    bool operator== (const DoorBand& other) const { return fields() == other.fields(); }
};

// The input and output meters: each bar's fill and whether it clipped.
struct MeterBars
{
    Palette colours;
    juce::Rectangle<int> bounds;
    std::array<float, 4> fills {};
    std::array<bool, 4> clipped {};

    auto fields() const { return std::tie (colours, bounds, fills, clipped); }
    bool operator== (const MeterBars& other) const { return fields() == other.fields(); }
};

// The stage's views: the Room View and the two alternative views.
inline constexpr int roomViewId = 1, reflectionViewId = 2, decayViewId = 3;

// Helpers of the painted views, kept apart so that they can be checked.
int clutterBoxCount (float clutter);
bool doorPassageVisible (float door);
// The font of the door squares' "Main" and "Next", and where a word is
// drawn for its square: the square, or wider and centred on it for a word
// wider than the square.
juce::Font doorSquareFont();
juce::Rectangle<int> doorSquareLabelArea (juce::Rectangle<float> square, const juce::String& text);
// Colours and fills as the painted areas draw them.
juce::Colour reflectionLineColour (juce::Colour accent, float level, float gain);
juce::Colour ringColour (juce::Colour handle, float motionPhase, float level);
bool reflectionDotsMove (float level);
float meterFill (float level);
juce::Colour adjacentSquareColour (const Palette&, float glow);
juce::Colour doorPassageColour (const Palette&, float glow);
float adjacentGlow (float adjacentLevel);

std::array<juce::String, 5> alternativeViewLabels (const RoomSnapshot&, int viewId);
float alternativeViewSpan (const RoomSnapshot&, int viewId);

void paintStageStill (juce::Graphics&, const StageStill&);
void paintRoomSketch (juce::Graphics&, const StageStill&);
void paintAlternativeView (juce::Graphics&, const StageStill&);
void paintStageMotion (juce::Graphics&, const StageMotion&);
void paintDoorBand (juce::Graphics&, const DoorBand&);
void paintMeterBars (juce::Graphics&, const MeterBars&);

// The window's component id: where positions in the window are counted from.
inline constexpr const char* windowId = "hearthvane-window";

// Where a component of one of the window's parts lies in the window, through
// however many parts hold it. Painted areas always lie in a part; their
// states and painting are in the window's coordinates.
inline juce::Point<int> positionInWindow (const juce::Component& c)
{
    juce::Point<int> at;
    for (auto* in = &c; in != nullptr && in->getComponentID() != windowId; in = in->getParentComponent())
        at += in->getPosition();
    return at;
}

inline juce::Rectangle<int> boundsInWindow (const juce::Component& c) { return c.getLocalBounds() + positionInWindow (c); }

// What every painted area counts, for the tests and the benchmark.
class PaintedArea : public juce::Component
{
public:
    int repaintsAsked = 0, paints = 0;
};

// A painted area: a child of a part, under its controls, that lets the mouse
// through and draws its state. The window hands it a state every tick; it repaints only
// when the state changed.
template <typename State>
class Area : public PaintedArea
{
public:
    using Painter = void (*) (juce::Graphics&, const State&);

    explicit Area (Painter p) : painter (p)
    {
        setInterceptsMouseClicks (false, false);
        setAccessible (false);
    }

    void show (const State& next)
    {
        if (state.has_value() && *state == next)
            return;
        state = next;
        ++repaintsAsked;
        repaint();
    }

    const std::optional<State>& shown() const noexcept { return state; }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        if (! state.has_value())
            return;
        // Painted in window coordinates, every edge moves by whole pixels
        // only: a kept picture of the area matches drawing it in place.
        g.setOrigin (-positionInWindow (*this));
        painter (g, *state);
    }

private:
    Painter painter;
    std::optional<State> state;
};

} // namespace hearthvane
