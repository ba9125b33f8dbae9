#include "editor/DoorPanel.h"

namespace hearthvane
{

// Takes the opening as a fraction from 0 to 1, so anything up to a tenth of a percent counts as
// closed. The snapshot and the drawing share this test.
bool doorPassageVisible (float door) { return door > 0.001f; }

juce::Font doorSquareFont() { return juce::Font (juce::FontOptions (12.0f)); }

juce::Rectangle<int> doorSquareLabelArea (juce::Rectangle<float> square, const juce::String& text)
{
    const auto width = std::ceil (textWidth (doorSquareFont(), text)) + 2.0f;
    return square.withSizeKeepingCentre (juce::jmax (square.getWidth(), width), square.getHeight()).toNearestInt();
}

namespace
{
// The panel from the top: the caption, the door slider, then the squares'
// band, and at the bottom the two room choices, each under its caption.
constexpr int captionHeight = 32, sliderHeight = 28, choiceHeight = 44, choiceCaption = 18;
// The squares' band keeps this far from the slider above and the choices below.
constexpr int bandGapAbove = 5, bandGapBelow = 4;

// The band between the door slider and the room menus where the squares sit: its top and height.
std::pair<float, float> squareBand (juce::Rectangle<float> P)
{
    const float bandTop = P.getY() + (float) (captionHeight + sliderHeight + bandGapAbove);
    const float below = (float) (2 * choiceHeight + bandGapBelow);
    return { bandTop, juce::jmax (juce::jmax (P.getY() + P.getHeight() - bandTop, 0.0f) - below, 0.0f) };
}
} // namespace

DoorPanel::DoorPanel (Processor& p, const Look& l) : processor (p), look (l)
{
    setComponentID (componentId);
    // Only the controls take the mouse.
    setInterceptsMouseClicks (false, true);
    band.setComponentID (bandId);
    addAndMakeVisible (band);

    door.setSliderStyle (juce::Slider::LinearHorizontal);
    door.setTextBoxStyle (juce::Slider::TextBoxRight, false, 65, 20);
    doorAttachment = attachKnob (door, processor, Param::door);
    addAndMakeVisible (door);
    for (auto* box : { &roomBox, &adjacentBox })
    {
        int id = 1;
        for (auto* name : roomNames)
            box->addItem (name, id++);
        addAndMakeVisible (*box);
    }
    roomAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameterTree(), idOf (Param::room), roomBox);
    adjacentAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameterTree(),
                                                                                                   idOf (Param::adjacent), adjacentBox);

    describe (door, "Controls how much sound travels between the main and adjacent rooms.");
    describe (roomBox, "Chooses the room containing the source and listener.", "Room");
    describe (adjacentBox, "Chooses the room on the other side of the door.", "Adjacent Room");
}

DoorPanel::~DoorPanel() = default;

// The door slider at the top, the room choices at the bottom, the squares between.
void DoorPanel::resized()
{
    auto panel = getLocalBounds();
    panel.removeFromTop (captionHeight);
    door.setBounds (panel.removeFromTop (sliderHeight));
    auto adjacentArea = panel.removeFromBottom (choiceHeight);
    adjacentArea.removeFromTop (choiceCaption);
    adjacentBox.setBounds (adjacentArea);
    auto roomArea = panel.removeFromBottom (choiceHeight);
    roomArea.removeFromTop (choiceCaption);
    roomBox.setBounds (roomArea);
    band.setBounds (bandArea() - getPosition());
    refresh();
}

void DoorPanel::refresh() { band.show (bandNow()); }

float DoorPanel::squareSide() const
{
    const auto P = getBounds().toFloat();
    // Whichever is tighter, width or height, sets the side. At 200 px wide with a 143 px band, it
    // is the smaller of 80 and 94.38, so 80.
    return juce::jmin (0.4f * P.getWidth(), 0.66f * squareBand (P).second);
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> DoorPanel::squares() const
{
    const auto P = getBounds().toFloat();
    const auto [bandTop, bandHeight] = squareBand (P);
    const float side = squareSide();
    const float half = side / 2.0f;
    const float top = bandTop + bandHeight / 2.0f - half;
    // The centres lie 0.46 of the width apart and a side is at most 0.4 of it, so the squares
    // never touch and the passage keeps some width. At 200 px wide with 80 px sides, the gap is 12
    // px.
    return { { P.getX() + 0.27f * P.getWidth() - half, top, side, side }, { P.getX() + 0.73f * P.getWidth() - half, top, side, side } };
}

juce::Rectangle<int> DoorPanel::bandArea() const
{
    // The squares' outlines reach 0.7 px beyond them, and a word wider than its square beyond that.
    const auto [main, next] = squares();
    return main.getUnion (next)
        .expanded (2.0f)
        .getSmallestIntegerContainer()
        .getUnion (doorSquareLabelArea (main, "Main"))
        .getUnion (doorSquareLabelArea (next, "Next"));
}

// A level of 0.05 gives a glow of 0.45, and anything from about 0.111 upwards gives the full glow.
float adjacentGlow (float adjacentLevel) { return juce::jlimit (0.0f, 1.0f, 9.0f * adjacentLevel); }

juce::Colour adjacentSquareColour (const Palette& c, float glow) { return c.panel.interpolatedWith (c.accent, 0.68f * glow); }

// The opacity runs from 0.3 without sound to 0.95 at full glow, so an open door shows even in
// silence.
juce::Colour doorPassageColour (const Palette& c, float glow) { return c.accent.withAlpha (0.65f * glow + 0.3f); }

DoorBand DoorPanel::bandNow() const
{
    const float opening = processor.value (Param::door) * 0.01f;
    const float glow = adjacentGlow (processor.meterLevels().adjacentLevel.load (std::memory_order_relaxed));
    const auto [main, next] = squares();
    const bool open = doorPassageVisible (opening);
    return { look.colours(),
             main,
             next,
             adjacentSquareColour (look.colours(), glow),
             open ? opening : 0.0f,
             open ? doorPassageColour (look.colours(), glow) : juce::Colour() };
}

// The panel's captions, drawn in the window's coordinates as the band is.
void DoorPanel::paint (juce::Graphics& g)
{
    g.setOrigin (-getPosition());
    const auto doorPanelBounds = getBounds();
    const auto& c = look.colours();
    g.setColour (c.text);
    g.setFont (juce::Font (juce::FontOptions (13.0f)));
    drawTextWhereShown (g, "OPEN DOOR",
                        juce::Rectangle<int> (doorPanelBounds.getX(), doorPanelBounds.getY(), doorPanelBounds.getWidth(), 25),
                        juce::Justification::centredLeft, true);

    g.setFont (juce::Font (juce::FontOptions (11.0f)));
    const auto captionAbove = [this] (const juce::Component& box) {
        return juce::Rectangle<int> (getX() + box.getX(), getY() + box.getY() - choiceCaption, box.getWidth(), choiceCaption - 1);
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

    // At 12 px whatever the squares' size: a square narrower than its word
    // (the smallest windows') has the word centred on it, reaching past its
    // sides, rather than a word too small to read.
    g.setColour (c.text);
    g.setFont (doorSquareFont());
    for (const auto& [text, square] : { std::pair { "Main", main }, std::pair { "Next", next } })
        drawTextWhereShown (g, text, doorSquareLabelArea (square, text), juce::Justification::centred, false);
}
} // namespace hearthvane
