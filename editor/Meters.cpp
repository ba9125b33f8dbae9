/*
 * Turns the processor's four levels into two pairs of bars on a decibel scale. refresh() has now()
 * gather colours, window bounds, fills and clip flags into one MeterBars value and hands it to the
 * bars area. paintMeterBars() draws from that value alone, so whatever changes the picture has to
 * be in it.
 */
#include "editor/Meters.h"

#include <cmath>

namespace hearthvane
{

float meterFill (float v)
{
    // Zero, negative and NaN levels take the -60 dB floor without reaching log10. A level of 0.1
    // is -20 dB, which fills 40/60, about 0.67.
    const float db = v > 0.0f ? juce::jmax (20.0f * std::log10 (v), -60.0f) : -60.0f;
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}

Meters::Meters (Processor& p, const Look& l) : processor (p), look (l)
{
    setComponentID (componentId);
    setInterceptsMouseClicks (false, false);
    bars.setComponentID (barsId);
    addAndMakeVisible (bars);
}

void Meters::resized() { bars.setBounds (getLocalBounds()); }

void Meters::refresh (juce::Point<int> partInWindow) { bars.show (now (partInWindow)); }

MeterBars Meters::now (juce::Point<int> partInWindow) const
{
    MeterBars state { look.colours(), getBounds() + partInWindow, {}, {} };
    for (size_t i = 0; i < 4; ++i)
    {
        const float v = processor.meterLevels()[i].load (std::memory_order_relaxed);
        state.fills[i] = meterFill (v);
        // Tested on the raw level, since the fill stops at 1 for 1.0 and 2.0 alike.
        state.clipped[i] = v >= 1.0f;
    }
    return state;
}

void paintMeterBars (juce::Graphics& g, const MeterBars& bars)
{
    const auto& c = bars.colours;
    const auto M = bars.bounds.toFloat();
    const struct Group
    {
        const char* caption;
        juce::Colour colour;
    } groups[] { { "INPUT", c.secondary }, { "OUTPUT", c.accent } };

    g.setFont (juce::Font (juce::FontOptions (10.0f)));
    for (size_t gi = 0; gi < 2; ++gi)
    {
        const auto& group = groups[gi];
        const float y0 = M.getY() + 35.0f * (float) gi;
        g.setColour (c.text);
        g.drawText (group.caption, juce::Rectangle<int> (bars.bounds.getX(), (int) y0, bars.bounds.getWidth(), 13),
                    juce::Justification::centredLeft, false);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float y = y0 + 15.0f + 7.0f * (float) ch;
            // Fills 0 and 1 are the input pair, 2 and 3 the output pair.
            const float f = bars.fills[2 * gi + ch];
            g.setColour (c.panel);
            g.fillRoundedRectangle (M.getX(), y, M.getWidth(), 4.0f, 2.0f);
            g.setColour (group.colour);
            const float barWidth = juce::jmax (M.getWidth() * f, 0.0f);
            g.fillRoundedRectangle (M.getX(), y, barWidth, 4.0f, 2.0f);
            if (bars.clipped[2 * gi + ch])
            {
                // A clipped bar is full, so the dot ends at the meter's right edge; the limit
                // keeps it inside a very narrow meter.
                const float dot = juce::jmin (M.getWidth(), 5.0f);
                g.setColour (juce::Colour (0xFFFF857C));
                g.fillEllipse (M.getX() + barWidth - dot, y - 1.0f, dot, 6.0f);
            }
        }
    }
}

} // namespace hearthvane
