#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hearthvane
{

// The window's look: flat buttons and rotary knobs drawn here, the rest
// by the framework with the palette's colour ids.
class Face : public juce::LookAndFeel_V4
{
public:
    ~Face() override = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    // Keyboard focus is marked on every control, and only while it has it.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    // A knob's value box: Tab gives it focus without opening the editor, so
    // that the arrow keys reach the knob; typing or Return starts an edit.
    juce::Label* createSliderTextBox (juce::Slider&) override;
    // The mark of keyboard focus around an area.
    void drawFocusMark (juce::Graphics&, juce::Rectangle<float> area) const;

    static bool isLit (const juce::Button&, bool shouldDrawButtonAsDown);

    // A flat control: a button drawn as a panel that lights in the accent
    // colour, marked by its component id.
    static constexpr const char* flatControlId = "flat-control";
    static void makeFlat (juce::Component& c) { c.setComponentID (flatControlId); }
    static bool isFlat (const juce::Component& c) { return c.getComponentID() == flatControlId; }
    // A button lit for a moment as if held (Clear's flash), marked by this property.
    static constexpr const char* flashProperty = "flash";
    static void setFlash (juce::Button&, bool on);
    static bool isFlashing (const juce::Button&);

    // Where a text button's label goes and in which font. Flat buttons
    // use 13 px; standard buttons the framework's size, scaled down (to
    // 13 px at least) until the label fits on one line.
    struct ButtonLabel
    {
        juce::Font font;
        juce::Rectangle<int> area;
    };
    static ButtonLabel labelFor (const juce::TextButton&);
    // The width a standard button of this height needs for the label at 13 px.
    static int widthNeededFor (const juce::String& text, int height);

    Palette colours = palettes[0];
};


// The largest font from `start` down to `smallest` (half-pixel steps) in
// which the text fits the width on one line.
juce::Font fittedFont (const juce::String& text, float start, float smallest, float width);
float textWidth (const juce::Font&, const juce::String& text);
// drawText in the current font, left out when the clip misses everything the
// text could draw: a partial repaint needs only what reaches its own area.
// Lines are cut to the area's width, but glyphs may reach a little beyond it
// and above or below.
void drawTextWhereShown (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area, juce::Justification,
                         bool useEllipsesIfTooBig);

} // namespace hearthvane
