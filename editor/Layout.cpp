#include "editor/Editor.h"

#include "editor/WindowLayout.h"

namespace hearthvane
{
namespace
{
constexpr int stripHeight = 104;
// The rule above the strip, and the space between the knob row and the strip.
constexpr int dividerAboveStrip = 5, knobRowGap = 16;
constexpr int knobRowHeight = 124;
} // namespace

// Top to bottom: the header over the title's band and the preset line, the
// Room View with the door panel at its right, the knob row, the strip, and
// the footer.
void Editor::resized()
{
    using namespace windowLayout;
    const int W = getWidth(), H = getHeight();
    auto content = getLocalBounds().reduced (marginX, marginY);

    header.setBounds (0, 0, W, marginY + titleBand + presetLine);
    content.removeFromTop (titleBand + presetLine);
    presetRow.setBounds (header.presetRowArea());

    content.removeFromBottom (footerBand);
    footer.setBounds (0, H - marginY - footerBand, W, marginY + footerBand);

    auto stripArea = content.removeFromBottom (stripHeight);
    dividerY = stripArea.getY() - dividerAboveStrip;
    strip.setBounds (stripArea);

    content.removeFromBottom (knobRowGap);
    knobRow.setBounds (content.removeFromBottom (knobRowHeight));

    doorPanel.setBounds (content.removeFromRight (juce::jmin (juce::jmax (W / 6, 158), content.getWidth())).reduced (4, 9));
    content.removeFromRight (12);
    roomView.setBounds (content.reduced (0, 8));
    refreshParts();
}

// The background, and the rule above the strip; every part paints its own.
void Editor::paint (juce::Graphics& g)
{
    const auto& c = windowLook.colours();
    g.fillAll (c.background);
    g.setColour (c.text.withAlpha (0.18f));
    g.fillRect (windowLayout::marginX, dividerY, getWidth() - 2 * windowLayout::marginX, 1);
}

} // namespace hearthvane
