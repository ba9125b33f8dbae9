/*
 * Draws the window's buttons, sliders, boxes and labels, and measures text so that labels fit.
 * Flat buttons and rotary knobs are drawn wholly here; the other controls are drawn by the
 * framework's fourth look, with a focus mark added on top. Text measuring goes through textWidth
 * and its cache, which fittedFont, labelFor and widthNeededFor share. labelFor settles both the
 * font and the area of a button's text, and drawButtonText draws with exactly that answer. The lit
 * state of a flashing button is stored on the button itself, as a property.
 */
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
    // At font 13 in a button 100 by 24, the corner is 12, so the limits are 8 (7.8 rounded) and 2
    // + 6 = 8, and the indent is 8.
    const int cornerSize = juce::jmin (height, width) / 2;
    return juce::jmin (juce::roundToInt (fontHeight * 0.6f), 2 + cornerSize / 2);
}
} // namespace

float textWidth (const juce::Font& font, const juce::String& text)
{
    // Shaping a line costs as much as drawing it, and the window asks for the
    // same few widths every frame: each is measured once. Message thread only.
    static std::unordered_map<std::string, float> widths;
    // The key is the typeface name, a separator, the style, three floats and the text. Whatever
    // changes the width must be in it, or one font would be given another's width.
    std::string key = font.getTypefaceName().toStdString();
    key += '\x1f';
    key += font.getTypefaceStyle().toStdString();
    for (const float v : { font.getHeight(), font.getHorizontalScale(), font.getExtraKerningFactor() })
    {
        // The floats go in as raw bytes, so sizes that differ at all get separate entries. The
        // length is passed to append because the bytes may contain zeros.
        char bits[sizeof v];
        std::memcpy (bits, &v, sizeof v);
        key.append (bits, sizeof v);
    }
    key += text.toStdString();
    if (const auto found = widths.find (key); found != widths.end())
        return found->second;
    // Texts that keep changing would grow the table without end, so past 4096 entries it starts
    // afresh. Widths are returned by value, so clearing it leaves no caller with a dangling
    // reference.
    if (widths.size() > 4096)
        widths.clear();
    const float width = juce::GlyphArrangement::getStringWidth (font, text);
    widths.emplace (std::move (key), width);
    return width;
}

void drawTextWhereShown (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification,
                         bool useEllipsesIfTooBig)
{
    // Glyphs can reach outside their area, so text is skipped only when the clip lies more than a
    // font height away. The caller must set the font before calling, since the height is read from
    // it.
    const int reach = (int) std::ceil (g.getCurrentFont().getHeight());
    if (g.clipRegionIntersects (area.expanded (reach)))
        g.drawText (text, area, justification, useEllipsesIfTooBig);
}

juce::Font fittedFont (const juce::String& text, float start, float smallest, float width)
{
    // From 14 down to 12 this tries 14, 13.5, 13 and 12.5. The smallest size is returned
    // unmeasured, so text may still be wider than asked.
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
    // A button 30 high starts at 15, the cap, and one 24 high at 14.4. One 20 high starts at 12,
    // already under smallestLabel, so the loop below is skipped and 12 stays. If no size fits, the
    // last one tried is kept.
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
    // Measured at the smallest size labelFor steps down to. A text 40.2 wide in a button 30 high
    // needs 41 + 2 * 8 + 1 = 58.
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
    // Setting the same state again costs no repaint, so callers may repeat it freely.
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
        if (button.hasKeyboardFocus (false))
            drawFocusMark (g, button.getLocalBounds().toFloat());
        return;
    }

    // Inset by half a pixel so that the 1 px outline falls on whole pixels: at 100 wide it runs
    // from 0.5 to 99.5, and the stroke covers 0 to 100.
    const auto r =
        juce::Rectangle<float> (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0), (float) juce::jmax (button.getHeight() - 1, 0));
    const bool lit = isLit (button, shouldDrawButtonAsDown);
    // Lit wins over highlighted: a lit button under the mouse keeps the accent tint.
    const float towards = lit ? 0.18f : (shouldDrawButtonAsHighlighted ? 0.08f : 0.0f);
    g.setColour (colours.panel.interpolatedWith (lit ? colours.accent : colours.text, towards));
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour (lit ? colours.accent : colours.text.withAlpha (0.22f));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);
    if (button.hasKeyboardFocus (false))
        drawFocusMark (g, r);
}

void Face::drawFocusMark (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // The text's colour, which every palette sets against its panels and background.
    g.setColour (colours.text);
    // The 2 px stroke is centred 1 px inside the area, so it fills the outer 2 px without being
    // clipped at the component's edge.
    g.drawRoundedRectangle (area.reduced (1.0f), 4.0f, 2.0f);
}

void Face::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                         juce::ComboBox& box)
{
    juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    // True counts children too, as the focus may sit on the label inside the box.
    if (box.hasKeyboardFocus (true))
        drawFocusMark (g, juce::Rectangle<int> (width, height).toFloat());
}

void Face::drawLabel (juce::Graphics& g, juce::Label& label)
{
    juce::LookAndFeel_V4::drawLabel (g, label);
    // During editing the text editor inside shows where the typing goes, so the label draws no
    // mark.
    if (label.hasKeyboardFocus (false) && ! label.isBeingEdited())
        drawFocusMark (g, label.getLocalBounds().toFloat());
}

void Face::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                             float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    if (slider.hasKeyboardFocus (false))
        drawFocusMark (g, slider.getLocalBounds().toFloat());
}

namespace
{
// The number beside a slider, which can take the keyboard focus and start editing from a key
// press.
class ValueBox final : public juce::Label
{
public:
    ValueBox() : juce::Label ({}, {}) {}

    // Component's own version passes the wheel to the parent; this empty one keeps it from turning
    // the slider when the mouse is over the number.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return createIgnoredAccessibilityHandler (*this); }

    // drawLabel shows the mark only while focused, so both changes must repaint. Label's own
    // focusGained can open the editor when Tab arrives; this one does not.
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (isBeingEdited() || ! isEnabled())
            return false;
        if (key.isKeyCode (juce::KeyPress::returnKey))
        {
            showEditor();
            return true;
        }
        const auto typed = key.getTextCharacter();
        // Shortcuts, control characters and the space are left for others. showEditor must come
        // first: it creates the editor with the old value selected, so a typed 5 replaces the
        // number instead of joining it.
        if (typed > ' ' && ! key.getModifiers().isCommandDown() && ! key.getModifiers().isCtrlDown() && ! key.getModifiers().isAltDown())
        {
            showEditor();
            if (auto* editor = getCurrentTextEditor())
                editor->insertTextAtCaret (juce::String::charToString (typed));
            return true;
        }
        // The arrows, Home and End go on to the knob.
        return false;
    }
};
} // namespace

juce::Label* Face::createSliderTextBox (juce::Slider& slider)
{
    // As the framework makes it, with the focus and keys above.
    auto* box = new ValueBox();
    // The framework's box is made only to copy its alignment and colours from, and is deleted on
    // return. The slider takes ownership of the ValueBox.
    std::unique_ptr<juce::Label> made (juce::LookAndFeel_V4::createSliderTextBox (slider));
    box->setJustificationType (made->getJustificationType());
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    for (const int id : { (int) juce::Label::textColourId, (int) juce::Label::backgroundColourId, (int) juce::Label::outlineColourId,
                          (int) juce::TextEditor::textColourId, (int) juce::TextEditor::backgroundColourId,
                          (int) juce::TextEditor::outlineColourId, (int) juce::TextEditor::highlightColourId })
        box->setColour (id, made->findColour (id));
    return box;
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
    // For 80 by 90, s is 80 and d is 64; the ring starts 8 px in from the left and 13 from the
    // top. The 8 px margin leaves room for half the 4 px stroke.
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

    // Angles run clockwise from straight up, as addCentredArc takes them, hence sine for x and
    // minus cosine for y. With d = 64 the pointer runs from 12.8 to 22.4 px out, inside the body's
    // radius of 25.
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    g.setColour (colours.text);
    g.drawLine ({ centre + direction * (0.2f * d), centre + direction * (0.35f * d) }, 2.0f);
}

} // namespace hearthvane
