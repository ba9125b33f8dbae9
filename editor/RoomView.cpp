/*
 * Draws the stage and turns mouse and keyboard input into source and listener positions. Each
 * refresh takes one snapshot of the processor's room and reduces it to two plain values, one for
 * the still picture and one for what moves over it; the paint functions here work from those
 * values and never ask the processor. Moving a handle writes to the processor's parameters, and
 * the new position comes back through the next snapshot. The furniture is data: tables of strokes
 * in stage fractions that one loop draws. Points for painting are in the window's coordinates but
 * child bounds are local, so getPosition() is added or subtracted between the two.
 */
#include "editor/RoomView.h"

#include "editor/Knob.h"

#include <cmath>

namespace hearthvane
{
namespace
{
// A point given in fractions of the stage.
juce::Point<float> stageAt (juce::Rectangle<float> stage, float fx, float fy)
{
    // For a 600 by 400 stage at (10, 20), the fractions (0.5, 0.25) give (310, 120).
    return { stage.getX() + fx * stage.getWidth(), stage.getY() + fy * stage.getHeight() };
}

// Sketch primitives in stage fractions.
struct Sketch
{
    juce::Graphics& g;
    juce::Rectangle<float> stage;

    juce::Point<float> at (float fx, float fy) const { return stageAt (stage, fx, fy); }

    void line (float x1, float y1, float x2, float y2, float thickness = 1.0f) const
    {
        g.drawLine ({ at (x1, y1), at (x2, y2) }, thickness);
    }

    // Width scales with the stage's width and height with its height, so a box with equal w and h
    // is square only on a square stage.
    void box (float x, float y, float w, float h) const
    {
        const auto p = at (x, y);
        g.drawRect (juce::Rectangle<float> (p.x, p.y, w * stage.getWidth(), h * stage.getHeight()), 1.0f);
    }

    void ellipse (float x, float y, float w, float h) const
    {
        const auto p = at (x, y);
        g.drawEllipse (p.x, p.y, w * stage.getWidth(), h * stage.getHeight(), 1.3f);
    }
};

// A sketch coordinate in stage fractions: base + step i + offset for the
// i-th repeat of a stroke, in that order of arithmetic.
struct Coordinate
{
    float base, step = 0.0f, offset = 0.0f;
    // Left implicit so that the stroke tables can mix plain numbers with {base, step} pairs; a
    // plain number stays put in every repeat.
    constexpr Coordinate (float b) : base (b) {}
    constexpr Coordinate (float b, float s, float o = 0.0f) : base (b), step (s), offset (o) {}
    float at (int i) const { return base + step * (float) i + offset; }
};

enum class Shape
{
    line,
    box, // x, y, width, height
    ellipse // x, y, width, height
};

// One stroke of a room's furniture. Strokes with the same group number
// (above 0) that follow each other repeat together, for i from `first` to
// `last`; the rest are drawn once, with i = 0.
struct Stroke
{
    // The shape decides what x2 and y2 mean: the end point of a line, but the width and height of
    // a box or an ellipse.
    Shape shape;
    Coordinate x1, y1, x2, y2;
    // Used for lines only; the sketch draws boxes and ellipses at fixed widths of 1 and 1.3.
    float thickness = 1.0f;
    bool accent = false;
    // With first and last both 0, the drawing loop runs exactly once, which is how an ungrouped
    // stroke is drawn.
    int group = 0, first = 0, last = 0;
};

constexpr Stroke line (Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2, float thickness = 1.0f)
{
    return { Shape::line, x1, y1, x2, y2, thickness };
}
constexpr Stroke box (float x, float y, float w, float h) { return { Shape::box, x, y, w, h }; }
constexpr Stroke ellipse (float x, float y, float w, float h) { return { Shape::ellipse, x, y, w, h }; }
constexpr Stroke accented (Stroke s)
{
    s.accent = true;
    return s;
}
// Both ends are included: 0 to 7 draws eight copies. Strokes that share a group need the same
// range, because the loop takes it from the first of them.
constexpr Stroke repeated (Stroke s, int group, int first, int last)
{
    s.group = group, s.first = first, s.last = last;
    return s;
}

constexpr Stroke kitchen[] {
    box (0.23f, 0.34f, 0.21f, 0.16f),
    box (0.43f, 0.34f, 0.13f, 0.16f),
    box (0.23f, 0.56f, 0.22f, 0.16f),
    line (0.31f, 0.56f, 0.31f, 0.72f),
    line (0.37f, 0.56f, 0.37f, 0.72f),
    ellipse (0.45f, 0.61f, 0.24f, 0.08f),
    line (0.47f, 0.65f, 0.46f, 0.81f),
    line (0.67f, 0.65f, 0.68f, 0.81f),
    box (0.39f, 0.66f, 0.05f, 0.10f),
    box (0.70f, 0.62f, 0.038f, 0.10f),
    // The lamp.
    accented (line (0.58f, 0.10f, 0.58f, 0.34f)),
    accented (line (0.58f, 0.34f, 0.54f, 0.42f)),
    accented (line (0.58f, 0.34f, 0.62f, 0.42f)),
    accented (line (0.54f, 0.42f, 0.62f, 0.42f, 2.0f)),
};

constexpr Stroke parlor[] {
    ellipse (0.29f, 0.71f, 0.44f, 0.13f),
    box (0.35f, 0.49f, 0.29f, 0.21f),
    box (0.32f, 0.56f, 0.045f, 0.145f),
    box (0.64f, 0.56f, 0.045f, 0.145f),
    line (0.365f, 0.62f, 0.64f, 0.62f),
    line (0.50f, 0.49f, 0.50f, 0.62f),
    box (0.44f, 0.35f, 0.10f, 0.09f),
    line (0.73f, 0.46f, 0.73f, 0.72f),
    line (0.70f, 0.72f, 0.76f, 0.72f),
    // The lampshade.
    accented (line (0.705f, 0.40f, 0.752f, 0.40f)),
    accented (line (0.694f, 0.46f, 0.764f, 0.46f)),
    accented (line (0.705f, 0.40f, 0.694f, 0.46f)),
    accented (line (0.752f, 0.40f, 0.764f, 0.46f)),
};

// Each step of the stairs: its tread, its riser and its baluster.
constexpr Coordinate stepX { 0.35f, 0.058f }, stepY { 0.78f, -0.051f };
constexpr Coordinate stepFarX { 0.35f, 0.058f, 0.058f }, stepUpY { 0.78f, -0.051f, -0.051f }, railY { 0.78f, -0.051f, -0.15f };

constexpr Stroke stairwell[] {
    box (0.30f, 0.32f, 0.105f, 0.27f),
    line (0.35f, 0.32f, 0.35f, 0.59f),
    line (0.30f, 0.44f, 0.405f, 0.44f),
    repeated (line (stepX, stepY, stepFarX, stepY), 1, 0, 7),
    repeated (line (stepFarX, stepY, stepFarX, stepUpY), 1, 0, 7),
    repeated (line (stepX, stepY, stepX, railY), 1, 0, 7),
    line (0.35f, 0.63f, 0.814f, 0.222f, 2.5f),
    line (0.36f, 0.80f, 0.81f, 0.413f),
};

// The joists draw together towards the back: from the first to the last, their near ends run from
// x = 0.10 to 0.80 and their far ends only from 0.22 to 0.72.
constexpr Stroke basement[] {
    // The joists.
    repeated (line ({ 0.10f, 0.14f }, 0.15f, { 0.22f, 0.10f }, 0.29f, 3.0f), 1, 0, 5),
    line (0.26f, 0.31f, 0.61f, 0.31f, 4.0f),
    line (0.26f, 0.31f, 0.26f, 0.56f, 4.0f),
    ellipse (0.21f, 0.55f, 0.10f, 0.05f),
    box (0.21f, 0.575f, 0.10f, 0.17f),
    box (0.43f, 0.55f, 0.13f, 0.19f),
    ellipse (0.46f, 0.60f, 0.532f - 0.46f, 0.695f - 0.60f),
    box (0.67f, 0.43f, 0.748f - 0.67f, 0.74f - 0.43f),
    line (0.67f, 0.56f, 0.748f, 0.56f),
    line (0.67f, 0.65f, 0.748f, 0.65f),
};

constexpr Stroke attic[] {
    line (0.07f, 0.67f, 0.48f, 0.095f, 3.0f), line (0.48f, 0.095f, 0.92f, 0.66f, 3.0f), line (0.17f, 0.72f, 0.48f, 0.19f, 2.0f),
    line (0.48f, 0.19f, 0.81f, 0.72f, 2.0f),  line (0.35f, 0.37f, 0.63f, 0.37f),        box (0.44f, 0.44f, 0.092f, 0.14f),
    box (0.28f, 0.64f, 0.12f, 0.105f),        box (0.31f, 0.56f, 0.091f, 0.08f),        box (0.58f, 0.66f, 0.15f, 0.104f),
    line (0.58f, 0.70f, 0.73f, 0.70f),
};

// The thin posts run from i = 1 to 13, at x = 0.202 to 0.826. The place of i = 0 is taken by the
// thick post at 0.15, and the one at 0.88 closes the row about one step after the last.
constexpr Stroke porch[] {
    line (0.15f, 0.53f, 0.89f, 0.53f, 3.0f),
    line (0.15f, 0.72f, 0.89f, 0.72f, 2.0f),
    // The railing's posts.
    repeated (line ({ 0.15f, 0.052f }, 0.53f, { 0.15f, 0.052f }, 0.72f), 1, 1, 13),
    line (0.15f, 0.15f, 0.15f, 0.83f, 4.0f),
    line (0.88f, 0.15f, 0.88f, 0.83f, 4.0f),
    line (0.29f, 0.50f, 0.35f, 0.70f, 3.0f),
    line (0.35f, 0.70f, 0.45f, 0.70f, 3.0f),
    line (0.35f, 0.70f, 0.34f, 0.80f),
    line (0.45f, 0.70f, 0.47f, 0.80f),
    ellipse (0.31f, 0.78f, 0.20f, 0.026f),
};

// In the order of the room choice.
constexpr std::array<std::pair<const Stroke*, size_t>, numRooms> furniture { { { kitchen, std::size (kitchen) },
                                                                               { parlor, std::size (parlor) },
                                                                               { stairwell, std::size (stairwell) },
                                                                               { basement, std::size (basement) },
                                                                               { attic, std::size (attic) },
                                                                               { porch, std::size (porch) } } };

// If numRooms grows without a new row here, the array fills the gap with a null pointer and a
// count of 0, and the build stops instead of a room drawing from nothing.
static_assert (everyRow (furniture,
                         [] (const std::pair<const Stroke*, size_t>& strokes) { return strokes.first != nullptr && strokes.second > 0; }),
               "furniture needs strokes for every room");

// Ungrouped strokes come with i = 0, which leaves base + offset, so one path serves fixed and
// repeated strokes alike.
void drawStroke (const Sketch& k, const Stroke& s, int i)
{
    const float x1 = s.x1.at (i), y1 = s.y1.at (i), x2 = s.x2.at (i), y2 = s.y2.at (i);
    switch (s.shape)
    {
        case Shape::line:
            k.line (x1, y1, x2, y2, s.thickness);
            break;
        case Shape::box:
            k.box (x1, y1, x2, y2);
            break;
        case Shape::ellipse:
            k.ellipse (x1, y1, x2, y2);
            break;
    }
}

void drawFurniture (const Sketch& k, int room, juce::Colour ink, juce::Colour accent)
{
    // The clamp keeps an out-of-range room inside the table; it then shows the first or the last
    // room's furniture.
    const auto [strokes, count] = furniture[(size_t) juce::jlimit (0, numRooms - 1, room)];
    // No increment here: each pass handles one whole run of strokes and moves s to the run's end.
    for (size_t s = 0; s < count;)
    {
        size_t end = s + 1;
        // Group 0 never joins its neighbours, although they have equal numbers; without that test
        // all plain strokes in a row would form one run.
        while (strokes[s].group != 0 && end < count && strokes[end].group == strokes[s].group)
            ++end;
        // The repeat is the outer loop, so the stairs are drawn step by step (tread, riser,
        // baluster, then the next step) and not all treads first.
        for (int i = strokes[s].first; i <= strokes[s].last; ++i)
            for (size_t t = s; t < end; ++t)
            {
                k.g.setColour (strokes[t].accent ? accent : ink);
                drawStroke (k, strokes[t], i);
            }
        s = end;
    }
}
} // namespace

// The fraction is cut off, not rounded: 0.5 gives 2 boxes, and the fifth box appears only at full
// clutter.
int clutterBoxCount (float clutter) { return juce::jlimit (0, 5, (int) (5.0f * clutter)); }

// The floor plan is inset by 58 pixels at the sides and 65 at the top and bottom. On a stage 616
// wide at x = 0, nx = 0.5 lands at 58 + 0.5 * 500 = 308. A stage smaller than the insets gives a
// range of 0, so the positions collapse to one point on that axis instead of running backwards.
juce::Point<float> RoomView::handlePoint (float nx, float ny) const
{
    const auto st = getBounds();
    return { (float) st.getX() + 58.0f + nx * (float) juce::jmax (st.getWidth() - 116, 0),
             (float) st.getY() + 65.0f + ny * (float) juce::jmax (st.getHeight() - 130, 0) };
}

// Undoes handlePoint, so both must use the same insets or a handle would jump away from the mouse.
// Points in the margin give values below 0 or above 1.
juce::Point<float> RoomView::floorPlanPosition (juce::Point<float> pixel) const
{
    const auto st = getBounds();
    return { (pixel.x - (float) (st.getX() + 58)) / (float) juce::jmax (st.getWidth() - 116, 0),
             (pixel.y - (float) (st.getY() + 65)) / (float) juce::jmax (st.getHeight() - 130, 0) };
}

namespace
{
// Where the sketch's back wall meets the floor lines, as fractions of the stage's width.
std::pair<float, float> backWallEnds (float size) { return { 0.21f + 0.035f * (size - 1.0f), 0.77f - 0.035f * (size - 1.0f) }; }
} // namespace

// At level 0.5 and gain 0.5 the alpha is (0.22 + 0.26) * 0.5 = 0.24. The fixed 0.22 keeps the
// paths visible in silence.
juce::Colour reflectionLineColour (juce::Colour accent, float level, float gain)
{
    return accent.withAlpha (juce::jlimit (0.0f, 1.0f, (0.22f + 0.52f * level) * gain));
}

// The ring fades out as it grows: alpha is 0.52 at full level and phase 0, and close to 0 when the
// phase wraps. Nothing is clamped here, so both inputs have to be within 0 to 1.
juce::Colour ringColour (juce::Colour handle, float motionPhase, float level)
{
    return handle.withAlpha ((1.0f - motionPhase) * level * 0.52f);
}

// Below this level the dots are left out altogether, so the phase stops changing the picture.
bool reflectionDotsMove (float level) { return level > 0.025f; }

// The left input meter times three, so a reading of one third already counts as full. Relaxed
// order is enough because the value stands alone and no other data is read on the strength of it.
float RoomView::level() const
{
    return juce::jlimit (0.0f, 1.0f, 3.0f * processor.meterLevels().inputLeft.load (std::memory_order_relaxed));
}

StageStill RoomView::stillNow (const RoomSnapshot& s) const
{
    // The alternative views are given the whole snapshot; the Room View cuts it down below.
    StageStill now { look.colours(), getBounds(), selectedView(), {}, s, 0 };
    if (now.view == roomViewId)
    {
        now.roomName = roomNames[(size_t) juce::jlimit (0, numRooms - 1, (int) s.room)];
        // Only what the sketch uses is kept. The handle positions are dropped, so dragging a
        // handle leaves this value equal to the last one and the cached picture stands; clutter
        // goes in as a box count so that small changes of it do not repaint either.
        now.room = {};
        now.room.room = s.room;
        now.room.size = s.size;
        now.room.crooked = s.crooked;
        now.clutterBoxes = clutterBoxCount (s.clutter);
    }
    return now;
}

StageMotion RoomView::motionNow (const RoomSnapshot& s) const
{
    StageMotion m;
    m.colours = look.colours();
    m.bounds = getBounds();
    // The other views hide the moving part, so colours and bounds are enough for them.
    if (selectedView() != roomViewId)
        return m;

    const auto st = getBounds().toFloat();
    const auto [bl, br] = backWallEnds (s.size);
    m.source = handlePoint (s.sourceX, s.sourceY);
    m.listener = handlePoint (s.listenerX, s.listenerY);
    // One bounce point for each reflection, matched by index with the gains and delays below. The
    // first two sit on the side ends of the back wall and move with the room's size.
    m.bounces = { stageAt (st, bl, 0.5f),     stageAt (st, br, 0.5f),     stageAt (st, 0.52f, 0.3f),
                  stageAt (st, 0.55f, 0.82f), stageAt (st, 0.61f, 0.74f), stageAt (st, 0.49f, 0.22f) };

    // The level shows only through these colours, and the motion only where
    // a dot or a ring is drawn.
    const float level = this->level();
    // With reduced motion or almost no input the dots are off, and the phase no longer makes one
    // tick's value differ from the next.
    const bool dotsMove = ! look.reducedMotion() && reflectionDotsMove (level);
    const auto reflections = computeEarlyReflections (s);
    for (size_t i = 0; i < reflections.size(); ++i)
    {
        const auto& r = reflections[i];
        const bool shown = r.gain > 0.0f;
        // A default colour is transparent, which tells the painter to skip the path and its dot.
        m.pathColours[i] = shown ? reflectionLineColour (m.colours.accent, level, r.gain) : juce::Colour();
        // The delay shifts each dot along its path, and -1 means no dot. If 16 * delay is 2.4 and
        // the phase 0.7, the sum 3.1 wraps to 0.1.
        m.dots[i] = shown && dotsMove ? std::fmod (16.0f * r.delay + phase, 1.0f) : -1.0f;
    }
    if (! look.reducedMotion())
    {
        // Once both rings have faded to nothing, the colours are reset and the phase is left out.
        // Otherwise invisible differences would make each tick a change, and the area would
        // repaint for no visible result.
        m.ringColours = { ringColour (m.colours.accent, phase, level), ringColour (m.colours.secondary, phase, level) };
        if (m.ringColours[0].getAlpha() != 0 || m.ringColours[1].getAlpha() != 0)
            m.rings = phase;
        else
            m.ringColours = {};
    }
    return m;
}

void paintStageStill (juce::Graphics& g, const StageStill& s)
{
    const auto& c = s.colours;
    // The area is declared opaque, so every pixel has to be covered, including the corners outside
    // the rounded panel.
    g.fillAll (c.background);
    const auto st = s.bounds.toFloat();
    g.setGradientFill (juce::ColourGradient (c.panel, st.getCentreX(), st.getCentreY(), c.background, st.getX(), st.getBottom(), true));
    g.fillRoundedRectangle (st, 10.0f);
    g.setColour (c.secondary.withAlpha (0.38f));
    g.drawRoundedRectangle (st, 10.0f, 1.0f);
    if (s.view != roomViewId)
        paintAlternativeView (g, s);
    else
        paintRoomSketch (g, s);
}

void paintRoomSketch (juce::Graphics& g, const StageStill& s)
{
    const auto& c = s.colours;
    const auto X = s.bounds.getX(), Y = s.bounds.getY();
    const Sketch k { g, s.bounds.toFloat() };

    g.setColour (c.text);
    const juce::Font titleFont { juce::FontOptions (18.0f) };
    g.setFont (titleFont);
    g.drawText (s.roomName, juce::Rectangle<int> (X + 15, Y + 8, 220, 28), juce::Justification::centredLeft, true);

    const auto [bl, br] = backWallEnds (s.room.size);
    // A crooked room tilts the top of the back wall: at 1 its left corner is at 0.298 and its
    // right one at 0.242, so the left hangs lower.
    const float tl = 0.27f + 0.028f * s.room.crooked, tr = 0.27f - 0.028f * s.room.crooked;

    // The sketch keeps a clear band behind the title: at small sizes its
    // corner lines would run through the name.
    juce::Graphics::ScopedSaveState sketchClip (g);
    const int titleWidth = juce::jmin (220, (int) std::ceil (textWidth (titleFont, s.roomName)));
    // This must come after the title is drawn, or the name itself would be clipped away. The band
    // leaves 6 pixels on either side of the text, and the saved state lifts the clip on return.
    g.excludeClipRegion (juce::Rectangle<int> (X + 9, Y + 10, titleWidth + 12, 24));

    g.setColour (c.secondary.withAlpha (0.55f));
    k.line (0.045f, 0.13f, bl, tl);
    k.line (0.95f, 0.13f, br, tr);
    k.line (0.045f, 0.89f, bl, 0.72f);
    k.line (0.95f, 0.89f, br, 0.72f);
    k.line (bl, tl, br, tr);
    k.line (bl, 0.72f, bl, tl);
    k.line (br, 0.72f, br, tr);
    k.line (bl, 0.72f, br, 0.72f);
    for (int i = 1; i <= 7; ++i)
        k.line (0.045f + 0.11f * (float) i, 0.89f, bl + 0.067f * (float) i, 0.72f);
    k.line (0.045f, 0.89f, 0.95f, 0.89f);

    drawFurniture (k, roomIndex (s.room.room), c.text.withAlpha (0.68f), c.accent);

    g.setColour (c.text.withAlpha (0.35f));
    // Boxes stand 0.07 apart, every second one slightly lower so that the row looks uneven.
    for (int i = 0; i < s.clutterBoxes; ++i)
        k.box (0.23f + 0.07f * (float) i, 0.74f + 0.018f * (float) (i % 2), 0.04f, 0.06f);
}

void paintStageMotion (juce::Graphics& g, const StageMotion& m)
{
    const auto& c = m.colours;
    const auto X = m.bounds.getX(), Y = m.bounds.getY(), H = m.bounds.getHeight();
    const auto source = m.source, listener = m.listener;

    for (size_t i = 0; i < m.bounces.size(); ++i)
    {
        if (m.pathColours[i].isTransparent())
            continue;
        const auto bounce = m.bounces[i];
        g.setColour (m.pathColours[i]);
        g.drawLine ({ source, bounce }, 1.0f);
        g.drawLine ({ bounce, listener }, 1.0f);
        if (const float p = m.dots[i]; p >= 0.0f)
        {
            // Half of the cycle goes to each leg, whatever its length: p = 0.25 is midway from
            // source to bounce, p = 0.75 midway from bounce to listener.
            const auto dot = p < 0.5f ? source + (bounce - source) * (2.0f * p) : bounce + (listener - bounce) * (2.0f * (p - 0.5f));
            g.fillEllipse (dot.x - 2.5f, dot.y - 2.5f, 5.0f, 5.0f);
        }
    }

    // Drawn after the paths, so that the handles cover the line ends. The order matches
    // ringColours: source first, then listener.
    const std::pair<juce::Point<float>, juce::Colour> handles[] { { source, c.accent }, { listener, c.secondary } };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& [centre, colour] = handles[i];
        g.setColour (colour.withAlpha (0.45f));
        g.drawEllipse (juce::Rectangle<float> (34.0f, 34.0f).withCentre (centre), 1.0f);
        if (m.rings >= 0.0f)
        {
            g.setColour (m.ringColours[i]);
            // The ring grows from 36 to 66 pixels across over one cycle, starting just outside the
            // fixed 34-pixel circle.
            const float d = 36.0f + 30.0f * m.rings;
            g.drawEllipse (juce::Rectangle<float> (d, d).withCentre (centre), 1.0f);
        }
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (centre));
    }

    const int h = juce::jmin (H, 24);
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    g.setColour (c.accent);
    g.drawText ("Source", juce::Rectangle<int> (X + 15, Y + H - h, 66, h), juce::Justification::centredLeft, true);
    g.setColour (c.secondary);
    g.drawText ("Listener", juce::Rectangle<int> (X + 81, Y + H - h, 68, h), juce::Justification::centredLeft, true);
}

// A floor-plan handle for the keyboard: Tab reaches it, the arrow keys move it
// (Shift for fine steps), a screen reader names it. It lies over the painted
// handle and lets the mouse through to the stage.
class RoomView::HandleKeys : public juce::Component
{
public:
    HandleKeys (RoomView& v, bool isSource) : view (v), source (isSource)
    {
        setWantsKeyboardFocus (true);
        setInterceptsMouseClicks (false, false);
        setTitle (source ? "Source position" : "Listener position");
        setDescription ("Arrow keys move it on the floor plan; with Shift in fine steps.");
        setHelpText (source ? "Where the sound starts." : "Where it is heard.");
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        const int code = key.getKeyCode();
        const bool horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
        // Returning false passes other keys on, so shortcuts still work while a handle has the
        // focus.
        if (! horizontal && code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
            return false;

        // 1 % a press, 0.1 % with Shift: one change of one parameter, as one gesture.
        const float step = key.getModifiers().isShiftDown() ? 0.001f : 0.01f;
        // Down counts as plus because y grows towards the bottom of the stage.
        const float sign = (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey) ? 1.0f : -1.0f;
        const auto axis = horizontal ? (source ? Param::sourceX : Param::listenerX) : (source ? Param::sourceY : Param::listenerY);
        auto& parameter = view.processor.parameter (axis);
        parameter.beginChangeGesture();
        // The current value is normalised before the step is added, and the clamp stops the handle
        // at the plan's edge: 0.995 plus 0.01 gives 1.
        parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (view.processor.value (axis)) + sign * step));
        parameter.endChangeGesture();
        // Moves the painted handle and this component at once, without waiting for the next tick.
        view.refresh();
        return true;
    }

    void paint (juce::Graphics& g) override
    {
        if (! hasKeyboardFocus (false))
            return;
        g.setColour (view.look.colours().secondary);
        g.drawEllipse (getLocalBounds().toFloat().reduced (1.5f), 1.5f);
    }

    // The focus ring is painted only while the focus is here, so both gaining and losing it need a
    // repaint.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider);
    }

private:
    RoomView& view;
    const bool source;
};

RoomView::RoomView (Processor& p, const Look& l) : processor (p), look (l)
{
    setComponentID (componentId);
    // The still part is kept as a picture; the moving part is drawn over it.
    still.setComponentID (stillId);
    still.setOpaque (true);
    still.setBufferedToImage (true);
    motion.setComponentID (motionId);
    // Later children lie on top: the motion has to follow the still picture, which is opaque and
    // would hide it.
    addAndMakeVisible (still);
    addAndMakeVisible (motion);

    sourceKeys = std::make_unique<HandleKeys> (*this, true);
    listenerKeys = std::make_unique<HandleKeys> (*this, false);
    // Added hidden; placeHandleKeys shows them in the Room View.
    addChildComponent (*sourceKeys);
    addChildComponent (*listenerKeys);

    viewBox.addItem ("Room View", roomViewId);
    viewBox.addItem ("Reflection View", reflectionViewId);
    viewBox.addItem ("Decay View", decayViewId);
    viewBox.setSelectedId (roomViewId, juce::dontSendNotification);
    // The id is stored before the refresh, because refresh() reads the view from that field and
    // not from the box.
    viewBox.onChange = [this] {
        view = viewBox.getSelectedId();
        refresh();
    };
    addAndMakeVisible (viewBox);
    describe (viewBox, "Switches between the room drawing, early reflection map, and decay target.", "View");
}

// Defined here, where HandleKeys is a complete type; the unique_ptrs could not delete it from the
// header, which only declares it.
RoomView::~RoomView() = default;


// Only stores the phase; the picture follows at the next refresh.
void RoomView::setMotionPhase (float p) { phase = p; }


void RoomView::tick()
{
    // The wrap at 0.999 keeps the phase below 1, and a cycle takes about 36 ticks. With reduced
    // motion the phase stands still, but the refresh goes on so that level and parameter changes
    // still show.
    if (! look.reducedMotion())
        phase = std::fmod (phase + 0.028f, 0.999f);
    refresh();
}

void RoomView::refresh()
{
    // One snapshot serves the keyboard handles and both areas, so they cannot disagree when a
    // parameter changes in the middle.
    const auto s = processor.makeRoomSnapshot();
    placeHandleKeys (s);
    still.show (stillNow (s));
    motion.setVisible (selectedView() == roomViewId);
    motion.show (motionNow (s));
}

void RoomView::resized()
{
    still.setBounds (getLocalBounds());
    motion.setBounds (getLocalBounds());
    viewBox.setBounds (getWidth() - 137, 9, 126, 25);
    // Both areas' values hold the stage's bounds, so a new size has to be handed on here.
    refresh();
}

// The keyboard handles lie over the painted ones, in the Room View only.
void RoomView::placeHandleKeys (const RoomSnapshot& s)
{
    const bool shown = selectedView() == roomViewId;
    for (auto* keys : { sourceKeys.get(), listenerKeys.get() })
    {
        const bool isSource = keys == sourceKeys.get();
        // handlePoint answers in window coordinates, while a child's bounds count from this
        // component's corner.
        const auto at = handlePoint (isSource ? s.sourceX : s.listenerX, isSource ? s.sourceY : s.listenerY) - getPosition().toFloat();
        keys->setBounds (juce::Rectangle<int> (26, 26).withCentre (at.roundToInt()));
        // Hiding them in the other views also takes them out of the Tab order.
        keys->setVisible (shown);
    }
}

// A press anywhere on the stage takes the nearer handle, the source on a tie, and moves it
// straight to the mouse. The choice holds until the button is released, even if the handles pass
// each other, so that the gesture ends on the parameters it began on.
void RoomView::mouseDown (const juce::MouseEvent& e)
{
    if (selectedView() != roomViewId)
        return;
    const auto s = processor.makeRoomSnapshot();
    const auto at = inWindow (e.position);
    const float toSource = at.getDistanceFrom (handlePoint (s.sourceX, s.sourceY));
    const float toListener = at.getDistanceFrom (handlePoint (s.listenerX, s.listenerY));
    draggingHandle = true;
    draggingSource = toSource <= toListener;
    // The gesture opens before the first value is sent, so that the host counts this first jump as
    // part of the drag.
    beginHandleGesture (processor, draggingSource);
    const auto target = floorPlanPosition (at);
    lastHandleDrag = target;
    handleDragOffset = {};
    moveHandle (processor, draggingSource, target.x, target.y);
    refresh();
}

void RoomView::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingHandle)
        return;
    // The handle follows the mouse; with Shift it moves a tenth as far, and
    // keeps that distance from the mouse once Shift is let go.
    const auto at = floorPlanPosition (inWindow (e.position));
    // The offset takes back the part of the move that should not count. With a factor of 0.1 and a
    // handle at 0.50, moving the mouse to 0.60 makes the offset -0.09 and the handle goes to 0.51.
    // Later moves without Shift keep the -0.09.
    if (e.mods.isShiftDown())
        handleDragOffset -= (at - lastHandleDrag) * (float) (1.0 - Knob::fineFactor);
    // Updated on every move, not only with Shift; otherwise pressing Shift mid-drag would take
    // back distance already covered at full speed.
    lastHandleDrag = at;
    const auto target = at + handleDragOffset;
    moveHandle (processor, draggingSource, target.x, target.y);
    refresh();
}

void RoomView::mouseUp (const juce::MouseEvent&)
{
    // A release without a drag begun here, such as after a press in another view, must not end a
    // gesture that was never opened.
    if (! draggingHandle)
        return;
    endHandleGesture (processor, draggingSource);
    draggingHandle = false;
}

// The mouse position is local, but tooltipAt expects window coordinates.
juce::String RoomView::getTooltip() { return tooltipAt (getMouseXYRelative() + getPosition()); }

juce::String RoomView::tooltipAt (juce::Point<int> mouse) const
{
    if (! getBounds().contains (mouse) || selectedView() != roomViewId)
        return {};
    const auto s = processor.makeRoomSnapshot();
    const auto at = mouse.toFloat();
    // Tested first, so the source wins where the two handles overlap, as it does for a press at
    // equal distance.
    if (at.getDistanceFrom (handlePoint (s.sourceX, s.sourceY)) <= 14.0f)
        return "Source. Drag to move where the sound starts in the main room.";
    if (at.getDistanceFrom (handlePoint (s.listenerX, s.listenerY)) <= 14.0f)
        return "Listener. Drag to move where you hear the room from.";
    return {};
}

} // namespace hearthvane
