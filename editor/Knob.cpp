#include "editor/Knob.h"

#include "editor/Face.h"

#include <utility>

namespace hearthvane
{

Knob::Knob()
{
    // Ctrl and the other modifiers mean only what the class comment says.
    setVelocityModeParameters (1.0, 1, 0.0, false);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    lastDrag = e.position;
    resetting = false;
    if (e.mods.isCommandDown() && ! e.mods.isPopupMenu())
    {
        // The framework's own double-click return: one gesture for the host.
        resetting = true;
        juce::Slider::mouseDoubleClick (e);
        return;
    }
    juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (resetting || ! isEnabled() || e.mods.isPopupMenu())
        return;
    // Relative to the last position, so that pressing or releasing Shift
    // mid-drag changes the pace from there on without a jump.
    const auto delta = e.position - lastDrag;
    lastDrag = e.position;
    const bool horizontal = isHorizontal();
    const double pixels = horizontal ? (double) delta.x : (double) (delta.x - delta.y);
    const double extent = horizontal ? (double) juce::jmax (1, getWidth() - getTextBoxWidth()) : (double) getMouseDragSensitivity();
    const double step = pixels / extent * (e.mods.isShiftDown() ? fineFactor : 1.0);
    const double proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + step);
    setValue (snapValue (proportionOfLengthToValue (proportion), juce::Slider::absoluteDrag), juce::sendNotificationSync);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (resetting, false))
        return;
    juce::Slider::mouseUp (e);
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto scaled = wheel;
    if (e.mods.isShiftDown())
    {
        scaled.deltaX *= (float) fineFactor;
        scaled.deltaY *= (float) fineFactor;
    }
    juce::Slider::mouseWheelMove (e, scaled);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    const double step = keyStep * (mods.isShiftDown() ? fineFactor : 1.0);
    double proportion = valueToProportionOfLength (getValue());
    const int code = key.getKeyCode();
    int direction = 0;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        direction = -1;
    else if (code == juce::KeyPress::homeKey)
        proportion = 0.0;
    else if (code == juce::KeyPress::endKey)
        proportion = 1.0;
    else
        return false;
    proportion += direction * step;
    double value = getNormalisableRange().snapToLegalValue (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion)));
    // A step finer than the parameter's own moves it by one of its own.
    if (direction != 0 && juce::approximatelyEqual (value, getValue()) && getInterval() > 0.0)
        value = juce::jlimit (getMinimum(), getMaximum(), getValue() + direction * getInterval());
    if (juce::approximatelyEqual (value, getValue()))
        return true;
    if (onKeyStep)
        onKeyStep (value);
    else
        setValue (value, juce::sendNotificationSync);
    return true;
}

juce::String unbrokenQuotes (const juce::String& text)
{
    // What was typed is quoted whole: its spaces become no-break spaces, so
    // that the bubble wraps between the message's words only.
    juce::String out;
    bool quoted = false;
    for (auto c : text)
    {
        if (c == '\'')
            quoted = ! quoted;
        out += quoted && c == ' ' ? (juce::juce_wchar) 0x00a0 : c;
    }
    return out;
}

juce::String typedEcho (const juce::String& text)
{
    // Short enough to sit on one line of the bubble; a longer text is cut at
    // the end of a word where there is one, and says so.
    constexpr int longest = 20;
    if (text.length() <= longest)
        return text;
    auto cut = text.substring (0, longest);
    if (const int space = cut.lastIndexOfChar (' '); space > longest / 3)
        cut = cut.substring (0, space);
    return cut.trimEnd() + juce::String::charToString ((juce::juce_wchar) 0x2026);
}

void Knob::showRefusal (const juce::String& why)
{
    auto* top = getTopLevelComponent();
    if (top == nullptr || top == this)
        return;
    refusal = std::make_unique<juce::BubbleMessageComponent> (300);
    top->addChildComponent (*refusal);
    juce::AttributedString text;
    text.append (unbrokenQuotes (why), juce::FontOptions (13.0f), findColour (juce::Slider::textBoxTextColourId));
    text.setJustification (juce::Justification::centred);
    refusalText = why;
    refusal->showAt (this, text, 3500, true, false);
}

juce::String Knob::refusalShown() const { return refusal != nullptr && refusal->isVisible() ? refusalText : juce::String(); }

void makeRotary (Knob& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 65, 20);
}

void paintKnobName (juce::Graphics& g, const juce::Component& knob, juce::Point<int> offset)
{
    drawTextWhereShown (g, knob.getName(), juce::Rectangle<int> (offset.x + knob.getX(), offset.y + knob.getY() - 12, knob.getWidth(), 16),
                        juce::Justification::centred, false);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachSwitch (juce::Button& button, Processor& processor, Param p)
{
    button.setClickingTogglesState (true);
    return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameterTree(), idOf (p), button);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachKnob (Knob& knob, Processor& processor, Param p)
{
    auto& parameter = processor.parameter (p);
    knob.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()), juce::ModifierKeys::altModifier);
    knob.setName (parameter.getName (64));
    knob.setTextValueSuffix (" " + parameter.getLabel());
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameterTree(), idOf (p), knob);
    // Text with no value in it leaves the knob where it was. Set after the
    // attachment, which brings the parameter's own reading of text.
    knob.valueFromTextFunction = [&def = defOf (p), &knob] (const juce::String& text) {
        if (const auto value = typedValue (def, text))
            return (double) *value;
        // The message quotes the text whole; the bubble echoes it short.
        auto why = typedRefusal (def, text, knob.getName());
        if (const auto quoted = "'" + text + "'"; why.endsWith (quoted))
            why = why.dropLastCharacters (quoted.length()) + "'" + typedEcho (text) + "'";
        knob.showRefusal (why);
        return knob.getValue();
    };
    knob.onKeyStep = [&processor, p] (double value) {
        auto& stepped = processor.parameter (p);
        processor.undoHistory().beginNewTransaction();
        stepped.beginChangeGesture();
        stepped.setValueNotifyingHost (stepped.convertTo0to1 ((float) value));
        stepped.endChangeGesture();
        // Into the tree now, inside this step's own transaction.
        processor.parameterTree().copyState();
    };
    return attachment;
}

void describe (juce::Component& control, const char* tooltip, const char* title)
{
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control))
        client->setTooltip (tooltip);
    if (title != nullptr)
        control.setTitle (title);
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
        control.setTitle (button->getButtonText());
    else if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        control.setTitle (slider->getName());
}

} // namespace hearthvane
