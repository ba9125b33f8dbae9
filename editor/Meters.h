#pragma once

#include "editor/Areas.h"
#include "editor/Face.h"
#include "plugin/Processor.h"

namespace hearthvane
{

// The input and output meters, each channel's bar and its clip dot.
// Its painted bars are in the window's coordinates (its parent's).
class Meters : public juce::Component
{
public:
    static constexpr const char* componentId = "meters";
    // The id of the painted bars among the part's children.
    static constexpr const char* barsId = "meter-bars";

    Meters (Processor&, const Face&);
    ~Meters() override = default;

    // Hands the bars the levels of now; they repaint only if that changed.
    void refresh();
    void resized() override;

private:
    MeterBars now() const;

    Processor& processor;
    const Face& face;
    Area<MeterBars> bars { paintMeterBars };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meters)
};

} // namespace hearthvane
