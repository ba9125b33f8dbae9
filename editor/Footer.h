#pragma once

#include "editor/Look.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hearthvane
{

// The footer: the maker's name, linked to their site, with the version beside
// it, and About at the right. It spans the window's width from the foot of the
// strip to the bottom. Painted in the window's coordinates.
class Footer : public juce::Component
{
public:
    static constexpr const char* componentId = "footer";

    explicit Footer (const Look&);
    ~Footer() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void showAboutPanel();

    // The maker's link, marked while it has keyboard focus as every control is.
    struct MakerLink final : juce::HyperlinkButton
    {
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    };

    const Look& look;
    MakerLink makerLink;
    juce::TextButton aboutButton { "About" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};

} // namespace hearthvane
