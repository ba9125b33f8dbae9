#include "editor/Editor.h"

namespace hearthvane
{

bool doorPassageVisible (float door) { return door > 0.001f; }

juce::Font doorSquareFont (float side) { return fittedFont ("Main", 12.0f, 6.0f, std::floor (side) - 4.0f); }

namespace
{
// The band between the door slider and the room menus where the squares sit: its top and height.
std::pair<float, float> squareBand (juce::Rectangle<float> P)
{
    const float bandTop = P.getY() + 65.0f;
    return { bandTop, juce::jmax (juce::jmax (P.getY() + P.getHeight() - bandTop, 0.0f) - 92.0f, 0.0f) };
}
} // namespace

float Editor::doorSquareSide() const
{
    const auto P = doorPanelBounds.toFloat();
    return juce::jmin (0.4f * P.getWidth(), 0.66f * squareBand (P).second);
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> Editor::doorSquares() const
{
    const auto P = doorPanelBounds.toFloat();
    const auto [bandTop, band] = squareBand (P);
    const float side = doorSquareSide();
    const float half = side / 2.0f;
    const float top = bandTop + band / 2.0f - half;
    return { { P.getX() + 0.27f * P.getWidth() - half, top, side, side }, { P.getX() + 0.73f * P.getWidth() - half, top, side, side } };
}

juce::Rectangle<int> Editor::doorBandArea() const
{
    // The squares' outlines reach 0.7 px beyond them.
    const auto [main, next] = doorSquares();
    return main.getUnion (next).expanded (2.0f).getSmallestIntegerContainer();
}

float adjacentGlow (float adjacentLevel) { return juce::jlimit (0.0f, 1.0f, 9.0f * adjacentLevel); }

juce::Colour adjacentSquareColour (const Palette& c, float glow) { return c.panel.interpolatedWith (c.accent, 0.68f * glow); }

juce::Colour doorPassageColour (const Palette& c, float glow) { return c.accent.withAlpha (0.65f * glow + 0.3f); }

DoorBand Editor::doorBandNow() const
{
    const float door = processorRef.value (Param::door) * 0.01f;
    const float glow = adjacentGlow (processorRef.meters.adjacentLevel.load (std::memory_order_relaxed));
    const auto [main, next] = doorSquares();
    const bool open = doorPassageVisible (door);
    return { face.colours,
             main,
             next,
             adjacentSquareColour (face.colours, glow),
             open ? door : 0.0f,
             open ? doorPassageColour (face.colours, glow) : juce::Colour() };
}

void Editor::paintDoorPanel (juce::Graphics& g)
{
    const auto& c = face.colours;
    g.setColour (c.text);
    g.setFont (juce::Font (juce::FontOptions (13.0f)));
    drawTextWhereShown (g, "OPEN DOOR",
                        juce::Rectangle<int> (doorPanelBounds.getX(), doorPanelBounds.getY(), doorPanelBounds.getWidth(), 25),
                        juce::Justification::centredLeft, true);

    g.setFont (juce::Font (juce::FontOptions (11.0f)));
    const auto captionAbove = [] (const juce::Component& box) {
        return juce::Rectangle<int> (box.getX(), box.getY() - 18, box.getWidth(), 17);
    };
    drawTextWhereShown (g, "MAIN ROOM", captionAbove (roomBox), juce::Justification::centredLeft, false);
    g.setColour (c.secondary);
    drawTextWhereShown (g, "ADJACENT ROOM", captionAbove (adjacentBox), juce::Justification::centredLeft, false);
}

void paintDoorBand (juce::Graphics& g, const DoorBand& band)
{
    const auto& c = band.colours;
    const auto main = band.main, next = band.next;
    const float top = main.getY(), side = main.getWidth(), half = side / 2.0f;

    g.setColour (c.panel);
    g.fillRoundedRectangle (main, 5.0f);
    g.setColour (band.nextFill);
    g.fillRoundedRectangle (next, 5.0f);
    g.setColour (c.secondary);
    g.drawRoundedRectangle (main, 5.0f, 1.4f);
    g.drawRoundedRectangle (next, 5.0f, 1.4f);

    if (doorPassageVisible (band.door))
    {
        g.setColour (band.passage);
        g.fillRect (juce::Rectangle<float> (main.getRight(), top + half - 0.2f * side * band.door, next.getX() - main.getRight(),
                                            0.4f * side * band.door));
    }

    // Small squares take a smaller font rather than a cut word.
    g.setColour (c.text);
    g.setFont (doorSquareFont (side));
    drawTextWhereShown (g, "Main", main.toNearestInt(), juce::Justification::centred, false);
    drawTextWhereShown (g, "Next", next.toNearestInt(), juce::Justification::centred, false);
}
} // namespace hearthvane
