/*
 * Places the window's controls and paints what belongs to the window itself: background, title,
 * divider, captions and version. resized cuts strips off one shrinking rectangle, so the order of
 * the cuts is the layout, and the Room View takes what remains. paint relies on the positions
 * resized left behind, including dividerY and the maker link's bounds.
 */
#include "editor/Editor.h"

#include "editor/MakerLinks.h"

namespace hearthvane
{
namespace
{
// The title's serif: the named face where the system has it, another serif otherwise.
juce::Font titleFont()
{
    // Listing the installed typefaces is slow, so the choice is made once and kept. The first
    // installed candidate wins: with both DejaVu Serif and FreeSerif present, it is DejaVu Serif.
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

    // The inner reduction leaves 40 px of height for the buttons. They are cut from the right, so
    // Bypass ends up outermost.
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
    // The line falls inside the 16 px gap above the strip. At a height of 690 the strip starts at
    // 545, the gap at 529 and the line at 540.
    dividerY = strip.getY() - 5;
    layOutStrip (strip);

    content.removeFromBottom (16);

    knobRow.setBounds (content.removeFromBottom (124));

    // A sixth of the width but at least 158, and never more than is left: 176 at width 1060, 158
    // at width 830.
    doorPanel.setBounds (content.removeFromRight (juce::jmin (juce::jmax (W / 6, 158), content.getWidth())).reduced (4, 9));
    content.removeFromRight (12);
    roomView.setBounds (content.reduced (0, 8));
    // Comes last, when the parts already have their new bounds.
    refreshParts();
}

// The bottom strip: Freeze, Bloom and Clear, the filters and Output, Auto Gain and the meters.
void Editor::layOutStrip (juce::Rectangle<int> strip)
{
    strip.removeFromTop (15);
    // Reckoned after the top 15 px are gone, so the buttons are centred on the remaining 89: 27 px
    // down.
    const int buttonTop = strip.getY() + (strip.getHeight() - 34) / 2;
    // The second cut keeps 12 px clear before the filters; the three buttons use 273 of the 275 px
    // left.
    auto momentary = strip.removeFromLeft (287).removeFromLeft (287 - 12);
    for (auto* b : { &freezeButton, &bloomButton, &clearButton })
        b->setBounds (momentary.removeFromLeft (91).reduced (3, 0).withY (buttonTop).withHeight (34));
    // A fifth of the window, held between 142 and 246: 212 at width 1060, 246 at width 1700.
    meters.setBounds (strip.removeFromRight (juce::jmin (juce::jmax (getWidth() / 5, 142), 246)).reduced (8, 4));
    autoGainButton.setBounds (juce::Rectangle<int> (87, 34).withCentre (strip.removeFromRight (95).getCentre()));
    // Halving the rest after the first third spreads the rounding: 422 px become 140, 141 and 141.
    const int r = strip.getWidth();
    knobFor (Param::highPass).setBounds (strip.removeFromLeft (r / 3).reduced (5, 13));
    knobFor (Param::lowPass).setBounds (strip.removeFromLeft (strip.getWidth() / 2).reduced (5, 13));
    knobFor (Param::output).setBounds (strip.reduced (5, 13));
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

    // This sets its own font and colour, so both are set again below for what follows.
    paintStripCaptions (g);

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

// Each of the strip's knobs under its name.
void Editor::paintStripCaptions (juce::Graphics& g)
{
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    g.setColour (face.colours.text);
    // No offset is needed, because these knobs are laid out in the window's own coordinates.
    for (const auto& knob : stripKnobs)
        paintKnobName (g, knob);
}

} // namespace hearthvane
