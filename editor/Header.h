#pragma once

#include "editor/Look.h"
#include "plugin/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace hearthvane
{

// The header: the title, Bypass, Settings and Shuffle Colors in the title's
// band, and Lock Mix and Lock Output at the end of the preset row's line. It
// spans the window's width from its top to the end of that line, and takes
// the mouse only on its controls. Painted in the window's coordinates.
class Header : public juce::Component
{
public:
    static constexpr const char* componentId = "header";

    // `settingsChosen` opens the Settings menu under the button it is given;
    // `shuffleChosen` changes the palette.
    Header (Processor&, const Look&, std::function<void (juce::Component&)> settingsChosen, std::function<void()> shuffleChosen);
    ~Header() override;

    // Once per tick of the window: Bypass says whether the effect is bypassed.
    void refresh();
    // Where the preset line is free for the preset row, left of the locks, in the window.
    juce::Rectangle<int> presetRowArea() const noexcept { return freeLine + getPosition(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Processor& processor;
    const Look& look;
    juce::TextButton bypassButton { "Bypass" }, settingsButton { "Settings" }, shuffleButton { "Shuffle Colors" },
        lockMixButton { "Lock Mix" }, lockOutputButton { "Lock Output" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment, lockMixAttachment, lockOutputAttachment;
    bool showsBypassed = false;
    juce::Rectangle<int> freeLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};

} // namespace hearthvane
