#pragma once

#include "editor/Areas.h"
#include "editor/Knob.h"
#include "editor/Look.h"
#include "plugin/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

namespace hearthvane
{

// The door panel: how far the door stands open, the main and adjacent rooms,
// and the two squares with the passage and the next room's glow between them.
// Its painted band is in the window's coordinates (its parent's).
class DoorPanel : public juce::Component
{
public:
    static constexpr const char* componentId = "door-panel";
    // The id of the painted band among the panel's children.
    static constexpr const char* bandId = "door-band";

    DoorPanel (Processor&, const Look&);
    ~DoorPanel() override;

    // Hands the band what it should show now; it repaints only if that changed.
    void refresh();
    // The side of the two squares, at the panel's size.
    float squareSide() const;
    // The two squares, in the window.
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> squares() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // The band where the squares, their words, the passage and the glow are drawn; in the window.
    juce::Rectangle<int> bandArea() const;
    DoorBand bandNow() const;

    Processor& processor;
    const Look& look;
    Area<DoorBand> band { paintDoorBand };
    Knob door;
    juce::ComboBox roomBox, adjacentBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> doorAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> roomAttachment, adjacentAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoorPanel)
};

} // namespace hearthvane
