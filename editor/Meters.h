#pragma once

#include "editor/Areas.h"
#include "editor/Look.h"
#include "plugin/Processor.h"

namespace hearthvane
{

// The input and output meters, each channel's bar and its clip dot.
// Its painted bars are in the window's coordinates.
class Meters : public juce::Component
{
public:
    static constexpr const char* componentId = "meters";
    // The id of the painted bars among the part's children.
    static constexpr const char* barsId = "meter-bars";

    Meters (Processor&, const Look&);
    ~Meters() override = default;

    // Hands the bars the levels of now; they repaint only if that changed.
    // `partInWindow` is where the part holding the meters lies in the window.
    void refresh (juce::Point<int> partInWindow);
    void resized() override;

private:
    MeterBars now (juce::Point<int> partInWindow) const;

    Processor& processor;
    const Look& look;
    Area<MeterBars> bars { paintMeterBars };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meters)
};

} // namespace hearthvane
