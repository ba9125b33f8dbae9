#pragma once

#include "editor/DistanceKnob.h"
#include "editor/Knob.h"
#include "editor/Look.h"
#include "plugin/Processor.h"

#include <array>
#include <functional>
#include <memory>

namespace hearthvane
{

// The knob row's own knobs, in member order; Distance, which is no
// parameter, stands between Decay and Width.
inline constexpr std::array<KnobSpec, 8> knobRowKnobs { {
    { Param::size, "Sets the size of the room and the time it takes for reflections to arrive." },
    { Param::clutter, "Adds scattered bounces and softens the strongest reflections." },
    { Param::crooked, "Varies reflection and delay timing to give the room an irregular shape." },
    { Param::reflection, "Raises the early bounces independently of the reverb tail." },
    { Param::damp, "Softens high frequencies as sound travels around the room." },
    { Param::decay, "Sets how long the reverb lingers after the source stops." },
    { Param::width, "Sets how wide the room reflections and tail sound in stereo." },
    { Param::mix, "Blends the original recording with the room sound." },
} };

// The knob row: Space (Size, Clutter, Crooked), Acoustics (Reflection, Damp,
// Decay) and Perspective (Distance, Width, Mix), under their sections' titles
// and each under its name, in equal columns. Painted in the window's
// coordinates, as every part is.
class KnobRow : public juce::Component
{
public:
    static constexpr const char* componentId = "knob-row";

    // `listenerMoved` runs after each move of the Distance knob.
    KnobRow (Processor&, const Look&, std::function<void()> listenerMoved);
    ~KnobRow() override;

    // Once per tick of the window: Distance follows where the listener is.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Knob& knobFor (Param);

    const Look& look;
    std::array<Knob, knobRowKnobs.size()> knobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, knobRowKnobs.size()> attachments;
    DistanceKnob distanceKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobRow)
};

} // namespace hearthvane
