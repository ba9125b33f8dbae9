#include "editor/Strip.h"

#include <utility>

namespace hearthvane
{
namespace
{
// Above the controls, the space the knobs' names take.
constexpr int captionSpace = 15;
constexpr int buttonHeight = 34;
// Freeze, Bloom and Clear: the share of the strip they take, the gap at its
// end, and each one's column.
constexpr int momentaryWidth = 287, momentaryGap = 12, momentaryColumn = 91;
constexpr int autoGainWidth = 87, autoGainColumn = 95;
// How long Clear stays lit after a click.
constexpr juce::uint32 clearFlashMs = 160;
} // namespace

Strip::Strip (Processor& p, const Look& l) : processor (p), look (l), meters (p, l)
{
    setComponentID (componentId);
    // Only the controls take the mouse.
    setInterceptsMouseClicks (false, true);
    // The meters' painted bars lie under every control.
    addAndMakeVisible (meters);
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        makeRotary (knobs[i]);
        knobAttachments[i] = attachKnob (knobs[i], processor, stripKnobs[i].param);
        describe (knobs[i], stripKnobs[i].tooltip);
        addAndMakeVisible (knobs[i]);
    }
    freezeAttachment = attachSwitch (freezeButton, processor, Param::freeze);
    autoGainAttachment = attachSwitch (autoGainButton, processor, Param::autoGain);
    bloomButton.onStateChange = [this] { bloomStateChanged(); };
    bloomButton.addKeyListener (this);
    clearButton.onClick = [this] { clearClicked(); };
    for (auto* b : { &freezeButton, &bloomButton, &clearButton, &autoGainButton })
    {
        Face::makeFlat (*b);
        addAndMakeVisible (*b);
    }

    describe (freezeButton, "Holds the current tail and stops sending new sound into the rooms.");
    describe (bloomButton, "Hold to swell and extend the reverb tail.");
    describe (clearButton, "Empties both rooms and releases Freeze.");
    describe (autoGainButton, "Compensates for level changes when blending the recording with the room.");
}

Strip::~Strip()
{
    bloomButton.removeKeyListener (this);
    if (bloomHeld)
    {
        auto& bloom = processor.parameter (Param::bloom);
        bloom.setValueNotifyingHost (0.0f);
        bloom.endChangeGesture();
    }
}

void Strip::refresh()
{
    // Focus moved away while the key held Bloom: let it go.
    if (bloomKeyHeld && ! bloomButton.hasKeyboardFocus (false))
        letBloomKeyGo();
    if (clearFlashing && static_cast<juce::int32> (juce::Time::getMillisecondCounter() - clearFlashUntil) >= 0)
    {
        clearFlashing = false;
        Face::setFlash (clearButton, false);
    }
    // The strip lies in the window itself.
    meters.refresh (getPosition());
}

bool Strip::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress (juce::KeyPress::spaceKey) && key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;
    // The first press holds it; the key's repeats change nothing.
    if (! bloomKeyHeld)
    {
        bloomKeyHeld = true;
        bloomButton.setState (juce::Button::buttonDown);
    }
    return true;
}

bool Strip::keyStateChanged (bool, juce::Component*)
{
    if (bloomKeyHeld && ! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey)
        && ! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::returnKey))
        letBloomKeyGo();
    return false;
}

void Strip::letBloomKeyGo()
{
    if (! std::exchange (bloomKeyHeld, false))
        return;
    bloomButton.setState (juce::Button::buttonNormal);
}

void Strip::bloomStateChanged()
{
    const bool down = bloomButton.isDown();
    if (down == bloomHeld)
        return;
    bloomHeld = down;
    auto& bloom = processor.parameter (Param::bloom);
    if (down)
    {
        bloom.beginChangeGesture();
        bloom.setValueNotifyingHost (1.0f);
    }
    else
    {
        bloom.setValueNotifyingHost (0.0f);
        bloom.endChangeGesture();
    }
}

void Strip::clearClicked()
{
    processor.releaseFreeze();
    processor.requestClear();
    clearFlashUntil = juce::Time::getMillisecondCounter() + clearFlashMs;
    clearFlashing = true;
    Face::setFlash (clearButton, true);
}

// Freeze, Bloom and Clear at the left, the meters at the right with Auto
// Gain before them, and the filters and Output in equal shares between.
void Strip::resized()
{
    auto strip = getLocalBounds();
    strip.removeFromTop (captionSpace);
    const int buttonTop = strip.getY() + (strip.getHeight() - buttonHeight) / 2;
    auto momentary = strip.removeFromLeft (momentaryWidth).removeFromLeft (momentaryWidth - momentaryGap);
    for (auto* b : { &freezeButton, &bloomButton, &clearButton })
        b->setBounds (momentary.removeFromLeft (momentaryColumn).reduced (3, 0).withY (buttonTop).withHeight (buttonHeight));
    // A fifth of the window's width, within bounds.
    meters.setBounds (strip.removeFromRight (juce::jmin (juce::jmax (getParentWidth() / 5, 142), 246)).reduced (8, 4));
    autoGainButton.setBounds (
        juce::Rectangle<int> (autoGainWidth, buttonHeight).withCentre (strip.removeFromRight (autoGainColumn).getCentre()));
    const int r = strip.getWidth();
    knobs[0].setBounds (strip.removeFromLeft (r / 3).reduced (5, 13));
    knobs[1].setBounds (strip.removeFromLeft (strip.getWidth() / 2).reduced (5, 13));
    knobs[2].setBounds (strip.reduced (5, 13));
    meters.refresh (getPosition());
}

void Strip::moved() { meters.refresh (getPosition()); }

// Each knob's name above it.
void Strip::paint (juce::Graphics& g)
{
    g.setOrigin (-getPosition());
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    g.setColour (look.colours().text);
    for (const auto& knob : knobs)
        paintKnobName (g, knob, getPosition());
}

} // namespace hearthvane
