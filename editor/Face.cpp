#include "editor/Editor.h"

namespace hearthvane
{
namespace
{
bool isFlat (const juce::Component& c) { return c.getComponentID() == "flat-control"; }
} // namespace

bool Editor::Face::isLit (const juce::Button& button, bool shouldDrawButtonAsDown)
{
    return shouldDrawButtonAsDown || button.getToggleState()
           || static_cast<bool> (button.getProperties().getWithDefault ("flash", false));
}

void Editor::Face::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! isFlat (button))
    {
        juce::LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                                    shouldDrawButtonAsDown);
        return;
    }

    const auto r = juce::Rectangle<float> (0.5f, 0.5f,
                                           (float) juce::jmax (button.getWidth() - 1, 0),
                                           (float) juce::jmax (button.getHeight() - 1, 0));
    const bool lit = isLit (button, shouldDrawButtonAsDown);
    const float towards = lit ? 0.18f : (shouldDrawButtonAsHighlighted ? 0.08f : 0.0f);
    g.setColour (colours.panel.interpolatedWith (lit ? colours.accent : colours.text, towards));
    g.fillRoundedRectangle (r, 5.0f);

    juce::Colour outline = colours.text.withAlpha (0.22f);
    if (lit)
        outline = colours.accent;
    else if (button.hasKeyboardFocus (false))
        outline = colours.secondary;
    g.setColour (outline);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);
}

void Editor::Face::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown)
{
    if (! isFlat (button))
    {
        juce::LookAndFeel_V4::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }
    g.setColour (isLit (button, shouldDrawButtonAsDown) ? colours.accent : colours.text);
    g.setFont (juce::Font (juce::FontOptions (13.0f)));
    g.drawFittedText (button.getButtonText(), 4, 0, juce::jmax (button.getWidth() - 8, 0),
                      juce::jmax (button.getHeight(), 0), juce::Justification::centred, 1, 1.0f);
}

void Editor::Face::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const int s = juce::jmin (width, height);
    const float d = (float) juce::jmax (s - 16, 0);
    const float radius = d / 2.0f;
    const float left = (float) x + (float) (width - s) / 2.0f + 8.0f;
    const float top = (float) y + (float) (height - s) / 2.0f + 8.0f;
    const juce::Point<float> centre (left + radius, top + radius);
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (colours.panel.brighter (0.35f));
    g.strokePath (track, stroke);

    juce::Path value;
    value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (colours.accent);
    g.strokePath (value, stroke);

    g.setColour (colours.panel);
    const float body = juce::jmax (d - 14.0f, 0.0f);
    g.fillEllipse (left + 7.0f, top + 7.0f, body, body);

    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    g.setColour (colours.text);
    g.drawLine ({ centre + direction * (0.2f * d), centre + direction * (0.35f * d) }, 2.0f);
}

} // namespace hearthvane
