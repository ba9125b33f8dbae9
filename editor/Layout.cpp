#include "editor/Editor.h"

namespace hearthvane
{
namespace
{
// The title's serif: the named face where the system has it, another serif otherwise.
juce::Font titleFont()
{
    static const juce::String family = [] {
        const auto installed = juce::Font::findAllTypefaceNames();
        for (auto* candidate : { "Georgia", "DejaVu Serif", "Liberation Serif", "Noto Serif", "FreeSerif" })
            if (installed.contains (candidate))
                return juce::String (candidate);
        return juce::Font::getDefaultSerifFontName();
    }();
    return juce::Font (juce::FontOptions (family, 51.0f, juce::Font::bold));
}
} // namespace

void Editor::resized()
{
    const int W = getWidth();
    auto content = getLocalBounds().reduced (22, 15);

    auto header = content.removeFromTop (70).reduced (0, 15);
    bypassButton.setBounds (header.removeFromRight (100).reduced (3, 0));
    shuffleButton.setBounds (header.removeFromRight (132).reduced (3, 0));
    settingsButton.setBounds (header.removeFromRight (88).reduced (3, 0));

    auto row = content.removeFromTop (34).reduced (0, 2);
    lockOutputButton.setBounds (row.removeFromRight (101).reduced (3, 0));
    lockMixButton.setBounds (row.removeFromRight (95).reduced (3, 0));
    row.removeFromRight (9);
    presetRow.setBounds (row);

    auto footer = content.removeFromBottom (26);
    makerLink.setBounds (footer.removeFromLeft (198));
    aboutButton.setBounds (footer.removeFromRight (66));

    auto strip = content.removeFromBottom (104);
    dividerY = strip.getY() - 5;
    layOutStrip (strip);

    content.removeFromBottom (16);

    auto knobs = content.removeFromBottom (124);
    knobs.removeFromTop (37);
    const int column = (W - 44) / 9;
    juce::Slider* knobRow[] { &sliderFor (Param::size),
                              &sliderFor (Param::clutter),
                              &sliderFor (Param::crooked),
                              &sliderFor (Param::reflection),
                              &sliderFor (Param::damp),
                              &sliderFor (Param::decay),
                              &distanceSlider,
                              &sliderFor (Param::width),
                              &sliderFor (Param::mix) };
    for (auto* knob : knobRow)
        knob->setBounds (knobs.removeFromLeft (column).reduced (3, 0));

    doorPanelBounds = content.removeFromRight (juce::jmin (juce::jmax (W / 6, 158), content.getWidth())).reduced (4, 9);
    layOutDoorPanel();

    content.removeFromRight (12);
    stageBounds = content.reduced (0, 8);
    viewBox.setBounds (stageBounds.getRight() - 137, stageBounds.getY() + 9, 126, 25);
    placeHandleKeys();

    stageStill.setBounds (stageBounds);
    stageMotion.setBounds (stageBounds);
    doorBand.setBounds (doorBandArea());
    meterBars.setBounds (meterBounds);
    refreshAreas();
}

// The bottom strip: Freeze, Bloom and Clear, the filters and Output, Auto Gain and the meters.
void Editor::layOutStrip (juce::Rectangle<int> strip)
{
    strip.removeFromTop (15);
    const int buttonTop = strip.getY() + (strip.getHeight() - 34) / 2;
    auto momentary = strip.removeFromLeft (287).removeFromLeft (287 - 12);
    for (auto* b : { &freezeButton, &bloomButton, &clearButton })
        b->setBounds (momentary.removeFromLeft (91).reduced (3, 0).withY (buttonTop).withHeight (34));
    meterBounds = strip.removeFromRight (juce::jmin (juce::jmax (getWidth() / 5, 142), 246)).reduced (8, 4);
    autoGainButton.setBounds (juce::Rectangle<int> (87, 34).withCentre (strip.removeFromRight (95).getCentre()));
    const int r = strip.getWidth();
    sliderFor (Param::highPass).setBounds (strip.removeFromLeft (r / 3).reduced (5, 13));
    sliderFor (Param::lowPass).setBounds (strip.removeFromLeft (strip.getWidth() / 2).reduced (5, 13));
    sliderFor (Param::output).setBounds (strip.reduced (5, 13));
}

// The door panel: the door slider, and the room and adjacent room choices.
void Editor::layOutDoorPanel()
{
    auto panel = doorPanelBounds;
    panel.removeFromTop (32);
    sliderFor (Param::door).setBounds (panel.removeFromTop (28));
    auto adjacentArea = panel.removeFromBottom (44);
    adjacentArea.removeFromTop (18);
    adjacentBox.setBounds (adjacentArea);
    auto roomArea = panel.removeFromBottom (44);
    roomArea.removeFromTop (18);
    roomBox.setBounds (roomArea);
}

void Editor::paint (juce::Graphics& g)
{
    const auto& c = face.colours;
    const int W = getWidth(), H = getHeight();

    g.fillAll (c.background);

    g.setColour (c.text);
    g.setFont (titleFont());
    drawTextWhereShown (g, "hearthvane", juce::Rectangle<int> (23, 11, 310, 56), juce::Justification::centredLeft, true);

    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    g.setColour (c.accent);
    drawTextWhereShown (g, "DOMESTIC SPACE SIMULATOR", juce::Rectangle<int> (25, 63, 250, 19), juce::Justification::centredLeft, false);

    paintDoorPanel (g);

    const int w3 = ((W - 44) / 9) * 3;
    const int labelY = stageBounds.getBottom() + 9;
    const char* sections[] { "SPACE", "ACOUSTICS", "PERSPECTIVE" };
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    for (int i = 0; i < 3; ++i)
    {
        const int x = 22 + i * w3;
        g.setColour (c.secondary);
        drawTextWhereShown (g, sections[i], juce::Rectangle<int> (x, labelY, w3, 18), juce::Justification::centredLeft, false);
        g.setColour (c.secondary.withAlpha (0.27f));
        g.fillRect (x, labelY + 19, w3 - 10, 1);
    }

    g.setColour (c.text);
    auto caption = [&g] (const juce::Component& knob) {
        drawTextWhereShown (g, knob.getName(), juce::Rectangle<int> (knob.getX(), knob.getY() - 12, knob.getWidth(), 16),
                            juce::Justification::centred, false);
    };
    for (size_t i = 0; i < parameterSliders.size(); ++i)
        if (sliderParameters[i] != Param::door)
            caption (parameterSliders[i]);
    caption (distanceSlider);

    g.setColour (c.text.withAlpha (0.18f));
    g.fillRect (22, dividerY, W - 44, 1);

    g.setColour (c.text);
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    // Beside the maker's name, wherever its text ends.
    const auto makerEnd = makerLink.getX() + 1
        + (int) std::ceil (textWidth (juce::Font (juce::FontOptions (makerLinkFontHeight)), makerLink.getButtonText()));
    drawTextWhereShown (g, "/  " + juce::String (JucePlugin_VersionString), juce::Rectangle<int> (makerEnd + 8, H - 39, 100, 26),
                        juce::Justification::centredLeft, false);
}

} // namespace hearthvane
