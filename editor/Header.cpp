#include "editor/Header.h"

#include "editor/Knob.h"
#include "editor/WindowLayout.h"

namespace hearthvane
{
namespace
{
// The title's serif: the named face where the system has it, another serif otherwise.
juce::Font titleFont()
{
    static const juce::String family = [] {
        const auto installed = juce::Font::findAllTypefaceNames();
        for (auto* candidate : { "Georgia", "DejaVu Serif", "Liberation Serif", "Noto Serif", "FreeSerif" })
            if (installed.contains (candidate))
                return juce::String (candidate);
        return juce::Font::getDefaultSerifFontName();
    }();
    return juce::Font (juce::FontOptions (family, 51.0f, juce::Font::bold));
}
} // namespace

Header::Header (Processor& p, const Look& l, std::function<void (juce::Component&)> settingsChosen, std::function<void()> shuffleChosen)
    : processor (p), look (l)
{
    setComponentID (componentId);
    // Only the controls take the mouse; the rest of the header's span is the window's.
    setInterceptsMouseClicks (false, true);

    bypassAttachment = attachSwitch (bypassButton, processor, Param::bypass);
    lockMixAttachment = attachSwitch (lockMixButton, processor, Param::lockMix);
    lockOutputAttachment = attachSwitch (lockOutputButton, processor, Param::lockOutput);
    settingsButton.onClick = [this, chosen = std::move (settingsChosen)] { chosen (settingsButton); };
    shuffleButton.onClick = std::move (shuffleChosen);
    for (auto* b : { &lockMixButton, &lockOutputButton })
        Face::makeFlat (*b);
    for (auto* b : { &bypassButton, &lockMixButton, &lockOutputButton, &shuffleButton, &settingsButton })
        addAndMakeVisible (*b);

    describe (lockMixButton, "Keeps your Mix setting when you load a preset.");
    describe (lockOutputButton, "Keeps your Output setting when you load a preset.");
    describe (bypassButton, "Switches the effect in or out for comparison.");
    describe (settingsButton, "Opens palette, motion, and preset-folder options.");
    describe (shuffleButton, "Changes the color palette.");
}

Header::~Header() = default;

void Header::refresh()
{
    // Set only when it changes: the text is made anew each time.
    if (const bool bypassed = processor.isOn (Param::bypass); bypassed != showsBypassed)
    {
        showsBypassed = bypassed;
        bypassButton.setButtonText (bypassed ? "Bypassed" : "Bypass");
    }
}

// Bypass, Shuffle Colors and Settings from the right of the title's band;
// Lock Output and Lock Mix from the right of the preset line, the rest of
// which is the preset row's.
void Header::resized()
{
    using namespace windowLayout;
    auto content = getLocalBounds().reduced (marginX, 0).withTrimmedTop (marginY);
    auto band = content.removeFromTop (titleBand).reduced (0, 15);
    bypassButton.setBounds (band.removeFromRight (100).reduced (3, 0));
    shuffleButton.setBounds (band.removeFromRight (132).reduced (3, 0));
    settingsButton.setBounds (band.removeFromRight (88).reduced (3, 0));

    auto line = content.removeFromTop (presetLine).reduced (0, 2);
    lockOutputButton.setBounds (line.removeFromRight (101).reduced (3, 0));
    lockMixButton.setBounds (line.removeFromRight (95).reduced (3, 0));
    line.removeFromRight (9);
    freeLine = line;
}

// The name and what it is, at the top left.
void Header::paint (juce::Graphics& g)
{
    g.setOrigin (-getPosition());
    const auto& c = look.colours();
    g.setColour (c.text);
    g.setFont (titleFont());
    drawTextWhereShown (g, "hearthvane", juce::Rectangle<int> (23, 11, 310, 56), juce::Justification::centredLeft, true);

    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    g.setColour (c.accent);
    drawTextWhereShown (g, "DOMESTIC SPACE SIMULATOR", juce::Rectangle<int> (25, 63, 250, 19), juce::Justification::centredLeft, false);
}

} // namespace hearthvane
