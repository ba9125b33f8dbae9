#pragma once

#include "editor/DistanceKnob.h"
#include "editor/Face.h"
#include "editor/Knob.h"
#include "plugin/Processor.h"

#include <array>
#include <functional>
#include <memory>

namespace hearthvane
{

// The parameters of the knob row's own knobs, in member order; Distance,
// which is no parameter, stands between Decay and Width.
inline constexpr std::array<Param, 8> knobRowParameters { Param::size, Param::clutter, Param::crooked, Param::reflection,
                                                          Param::damp, Param::decay,   Param::width,   Param::mix };

// The knob row: Space (Size, Clutter, Crooked), Acoustics (Reflection, Damp,
// Decay) and Perspective (Distance, Width, Mix), under their sections' titles
// and each under its name, in equal columns. Painted in the window's
// coordinates, as every part is.
class KnobRow : public juce::Component
{
public:
    static constexpr const char* componentId = "knob-row";

    // `listenerMoved` runs after each move of the Distance knob.
    KnobRow (Processor&, const Face&, std::function<void()> listenerMoved);
    ~KnobRow() override;

    // The knob of one of the row's parameters.
    Knob& knobFor (Param);
    DistanceKnob& distance() noexcept { return distanceKnob; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    const Face& face;
    std::array<Knob, knobRowParameters.size()> knobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, knobRowParameters.size()> attachments;
    DistanceKnob distanceKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobRow)
};

} // namespace hearthvane
