#include "editor/Face.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace hearthvane
{
namespace
{
constexpr float smallestLabel = 13.0f;

// The framework's own indents for a standard button's label.
int sideIndent (float fontHeight, int width, int height)
{
    const int cornerSize = juce::jmin (height, width) / 2;
    return juce::jmin (juce::roundToInt (fontHeight * 0.6f), 2 + cornerSize / 2);
}
} // namespace

float textWidth (const juce::Font& font, const juce::String& text)
{
    // Shaping a line costs as much as drawing it, and the window asks for the
    // same few widths every frame: each is measured once. Message thread only.
    static std::unordered_map<std::string, float> widths;
    std::string key = font.getTypefaceName().toStdString();
    key += '\x1f';
    key += font.getTypefaceStyle().toStdString();
    for (const float v : { font.getHeight(), font.getHorizontalScale(), font.getExtraKerningFactor() })
    {
        char bits[sizeof v];
        std::memcpy (bits, &v, sizeof v);
        key.append (bits, sizeof v);
    }
    key += text.toStdString();
    if (const auto found = widths.find (key); found != widths.end())
        return found->second;
    if (widths.size() > 4096)
        widths.clear();
    const float width = juce::GlyphArrangement::getStringWidth (font, text);
    widths.emplace (std::move (key), width);
    return width;
}

void drawTextWhereShown (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                         bool useEllipsesIfTooBig)
{
    const int reach = (int) std::ceil (g.getCurrentFont().getHeight());
    if (g.clipRegionIntersects (area.expanded (reach)))
        g.drawText (text, area, justification, useEllipsesIfTooBig);
}

juce::Font fittedFont (const juce::String& text, float start, float smallest, float width)
{
    for (float h = start; h > smallest; h -= 0.5f)
    {
        const juce::Font font { juce::FontOptions (h) };
        if (textWidth (font, text) <= width)
            return font;
    }
    return juce::Font (juce::FontOptions (smallest));
}

Face::ButtonLabel Face::labelFor (const juce::TextButton& button)
{
    const int w = button.getWidth(), h = button.getHeight();
    if (isFlat (button))
        return { juce::Font (juce::FontOptions (smallestLabel)), { 4, 0, juce::jmax (w - 8, 0), juce::jmax (h, 0) } };

    const auto text = button.getButtonText();
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) h * 0.3f));
    juce::Font font (juce::FontOptions (juce::jmin (15.0f, (float) h * 0.6f)));
    // The indents shrink with the font, so the width is checked at each size.
    for (float size = font.getHeight(); size >= smallestLabel; size -= 0.5f)
    {
        font = juce::Font (juce::FontOptions (size));
        if (textWidth (font, text) <= (float) (w - 2 * sideIndent (size, w, h)))
            break;
    }
    const int indent = sideIndent (font.getHeight(), w, h);
    return { font, { indent, yIndent, juce::jmax (w - 2 * indent, 0), juce::jmax (h - 2 * yIndent, 0) } };
}

int Face::widthNeededFor (const juce::String& text, int height)
{
    const float width = textWidth (juce::Font (juce::FontOptions (smallestLabel)), text);
    // A button this wide has indents no larger than at any narrower width.
    return (int) std::ceil (width) + 2 * sideIndent (smallestLabel, 1000, height) + 1;
}

bool Face::isLit (const juce::Button& button, bool shouldDrawButtonAsDown)
{
    return shouldDrawButtonAsDown || button.getToggleState() || isFlashing (button);
}

void Face::setFlash (juce::Button& button, bool on)
{
    if (isFlashing (button) == on)
        return;
    button.getProperties().set (flashProperty, on);
    button.repaint();
}

bool Face::isFlashing (const juce::Button& button)
{
    return static_cast<bool> (button.getProperties().getWithDefault (flashProperty, false));
}

void Face::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! isFlat (button))
    {
        juce::LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto r =
        juce::Rectangle<float> (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0), (float) juce::jmax (button.getHeight() - 1, 0));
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

void Face::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto label = labelFor (button);
    if (isFlat (button))
        g.setColour (isLit (button, shouldDrawButtonAsDown) ? colours.accent : colours.text);
    else
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // One line, never squeezed: labelFor and the layout make every label fit.
    g.setFont (label.font);
    g.drawFittedText (button.getButtonText(), label.area, juce::Justification::centred, 1, 1.0f);
}

void Face::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                             float rotaryEndAngle, juce::Slider&)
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
