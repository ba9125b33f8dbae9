/*
 * Lays out and draws the maker's link, the version text and the button that opens the about
 * dialog. The link and the button are child components placed by resized(), while paint() draws
 * the version itself and measures the link's text to find where it starts. The link's font, that
 * measurement and the focus mark all use makerLinkFontHeight, so they stay aligned when it
 * changes.
 */
#include "editor/Footer.h"

#include "editor/AboutPanel.h"
#include "editor/Face.h"
#include "editor/Knob.h"
#include "editor/MakerLinks.h"
#include "editor/WindowLayout.h"

#include <cmath>

namespace hearthvane
{
namespace
{
constexpr int makerLinkWidth = 198, aboutWidth = 66;
}

Footer::Footer (const Look& l) : look (l)
{
    setComponentID (componentId);
    // Only the controls take the mouse.
    setInterceptsMouseClicks (false, true);

    makerLink.setButtonText ("Glasswing Studios");
    makerLink.setURL (juce::URL (makerWebsiteUrl));
    makerLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The false keeps the font from being resized to the link's height, so widths measured
    // elsewhere match the text drawn.
    makerLink.setFont (juce::Font (juce::FontOptions (makerLinkFontHeight)), false, juce::Justification::centredLeft);
    aboutButton.onClick = [this] { showAboutPanel(); };
    addAndMakeVisible (aboutButton);
    addAndMakeVisible (makerLink);

    describe (aboutButton, "Opens information about Hearthvane and Glasswing Studios.");
    describe (makerLink, "Opens the Glasswing Studios website.");
}

void Footer::resized()
{
    auto band = getLocalBounds().reduced (windowLayout::marginX, 0).removeFromTop (windowLayout::footerBand);
    makerLink.setBounds (band.removeFromLeft (makerLinkWidth));
    aboutButton.setBounds (band.removeFromRight (aboutWidth));
}

// The version, beside the maker's name wherever its text ends.
void Footer::paint (juce::Graphics& g)
{
    // Moves the origin to the parent's, which is why the footer's position is added to the link's
    // bounds below.
    g.setOrigin (-getPosition());
    g.setColour (look.colours().text);
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    const auto link = makerLink.getBounds() + getPosition();
    // Rounded up to whole pixels: with the link at x 20 and text 130.2 wide this is 20 + 1 + 131 =
    // 152, and the version starts at 160.
    const auto makerEnd =
        link.getX() + 1 + (int) std::ceil (textWidth (juce::Font (juce::FontOptions (makerLinkFontHeight)), makerLink.getButtonText()));
    drawTextWhereShown (g, "/  " + juce::String (JucePlugin_VersionString), juce::Rectangle<int> (makerEnd + 8, link.getY() + 2, 100, 26),
                        juce::Justification::centredLeft, false);
}

void Footer::MakerLink::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    juce::HyperlinkButton::paintButton (g, isMouseOver, isButtonDown);
    if (! hasKeyboardFocus (false))
        return;
    // Around the name, which is drawn from the left and ends where its text does.
    const auto font = juce::Font (juce::FontOptions (makerLinkFontHeight));
    // Capped at the link's own width, since the right edge of a wider mark would be clipped.
    const auto width = juce::jmin ((float) getWidth(), std::ceil (textWidth (font, getButtonText())) + 8.0f);
    if (auto* face = dynamic_cast<Face*> (&getLookAndFeel()))
        face->drawFocusMark (g, juce::Rectangle<float> (0.0f, 0.0f, width, (float) getHeight()));
}

void Footer::showAboutPanel()
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "About Hearthvane";
    options.dialogBackgroundColour = look.colours().background;
    // The dialog owns the panel and deletes it; launchAsync() returns without waiting for it to
    // close.
    options.content.setOwned (new AboutPanel (look.colours()));
    options.componentToCentreAround = getParentComponent() != nullptr ? getParentComponent() : this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.launchAsync();
}

} // namespace hearthvane
