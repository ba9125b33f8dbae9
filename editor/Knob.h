#pragma once

#include "plugin/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace hearthvane
{

// A knob or slider with the habits producers bring from other plug-ins:
// Shift-drag and Shift-wheel move a tenth as far, Ctrl-click (Cmd-click
// on macOS) returns to the default as double-click and Alt-click do, and
// no hidden velocity mode.
class Knob : public juce::Slider
{
public:
    Knob();
    ~Knob() override = default;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    // With focus on the knob or its value box: the arrows step a hundredth of
    // the range (Shift a thousandth), Home and End go to its limits.
    bool keyPressed (const juce::KeyPress&) override;
    static constexpr double fineFactor = 0.1;
    static constexpr double keyStep = 0.01;
    // How a key's step reaches the parameter: one undoable step and one host
    // gesture each (set by attachKnob); else the knob's value is set.
    std::function<void (double)> onKeyStep;

    // Says for a few seconds, in a bubble beside the knob, why typed text
    // was refused; and what it says while it is shown.
    void showRefusal (const juce::String& why);
    juce::String refusalShown() const;

private:
    juce::Point<float> lastDrag;
    bool resetting = false;
    std::unique_ptr<juce::BubbleMessageComponent> refusal;
    juce::String refusalText;
};

// What was typed as a refusal echoes it: whole up to 20 characters, else
// cut at a word's end with an ellipsis.
juce::String typedEcho (const juce::String& text);

// The refusal's words as the bubble shows them: what was typed, quoted,
// never broken across lines.
juce::String unbrokenQuotes (const juce::String&);

// A knob of one of the window's parts: its parameter, and what its tooltip says.
struct KnobSpec
{
    Param param;
    const char* tooltip;
};

// The look of every rotary knob: its value in a box below it.
void makeRotary (Knob&);

// A knob's name, drawn above it. `offset` is where the knob's parent lies in
// the coordinates drawn in.
void paintKnobName (juce::Graphics&, const juce::Component& knob, juce::Point<int> offset = {});

// Binds a knob to its parameter: its name, unit and default (double-click),
// and typed values as people type them ("1k", "250 ms", "-3 dB"). The knob's
// style is set before.
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachKnob (Knob&, Processor&, Param);

// A button that switches the parameter on and off, clicks toggling it.
std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachSwitch (juce::Button&, Processor&, Param);

// A control's tooltip, and the name a screen reader speaks for it: `title`,
// or where none is given the button's text or the slider's name.
void describe (juce::Component&, const char* tooltip, const char* title = nullptr);

} // namespace hearthvane
