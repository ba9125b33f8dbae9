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
    // The locks' columns at the preset line's right end, and how much of the
    // line they take with the gap before them.
    static constexpr int lockOutputColumn = 101, lockMixColumn = 95, lockGap = 9;
    static constexpr int lockColumns = lockOutputColumn + lockMixColumn + lockGap;

    // `settingsChosen` opens the Settings menu under the button it is given;
    // `shuffleChosen` changes the palette.
    Header (Processor&, const Look&, std::function<void (juce::Component&)> settingsChosen, std::function<void()> shuffleChosen);
    ~Header() override;

    // Once per tick of the window: Bypass says whether the effect is bypassed.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Processor& processor;
    const Look& look;
    juce::TextButton bypassButton { "Bypass" }, settingsButton { "Settings" }, shuffleButton { "Shuffle Colors" },
        lockMixButton { "Lock Mix" }, lockOutputButton { "Lock Output" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment, lockMixAttachment, lockOutputAttachment;
    bool showsBypassed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};

} // namespace hearthvane
