#pragma once

#include "editor/Knob.h"
#include "editor/Look.h"
#include "editor/Meters.h"
#include "plugin/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace hearthvane
{

// The strip's knobs, left to right.
inline constexpr std::array<KnobSpec, 3> stripKnobs { {
    { Param::highPass, "Cuts low frequencies from the room sound." },
    { Param::lowPass, "Cuts high frequencies from the room sound." },
    { Param::output, "Adjusts the final output level." },
} };

// The bottom strip: Freeze, Bloom and Clear, the filters and Output, Auto
// Gain and the meters. It keeps Bloom's gesture while the button is held and
// Clear's flash. Painted in the window's coordinates, as every part is.
class Strip : public juce::Component, private juce::KeyListener
{
public:
    static constexpr const char* componentId = "strip";

    Strip (Processor&, const Look&);
    // A Bloom still held when the window closes is let go.
    ~Strip() override;

    // Once per tick of the window: the end of Clear's flash, and the meters.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;

private:
    // Space or Return on a focused Bloom holds it until the key is let go
    // (as the button's key listener; the strip's own key handling is the
    // component's).
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;
    void letBloomKeyGo();
    void bloomStateChanged();
    void clearClicked();

    Processor& processor;
    const Look& look;
    Meters meters;
    std::array<Knob, stripKnobs.size()> knobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, stripKnobs.size()> knobAttachments;
    juce::TextButton freezeButton { "Freeze" }, bloomButton { "Bloom" }, clearButton { "Clear" }, autoGainButton { "Auto Gain" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> freezeAttachment, autoGainAttachment;
    juce::uint32 clearFlashUntil = 0;
    bool clearFlashing = false;
    bool bloomHeld = false;
    bool bloomKeyHeld = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Strip)
};

} // namespace hearthvane
