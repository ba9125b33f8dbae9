#include "editor/Editor.h"

#include <cmath>

namespace hearthvane
{

float meterFill (float v)
{
    const float db = v > 0.0f ? juce::jmax (20.0f * std::log10 (v), -60.0f) : -60.0f;
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}

std::vector<double> Editor::meterKey() const
{
    auto& m = processorRef.meters;
    auto k = areaKey (palette, meterBounds);
    for (size_t i = 0; i < 4; ++i)
    {
        const float v = m[i].load (std::memory_order_relaxed);
        k.push_back (meterFill (v));
        k.push_back (v >= 1.0f ? 1.0 : 0.0);
    }
    return k;
}

void Editor::paintMeters (juce::Graphics& g)
{
    const auto& c = face.colours;
    const auto M = meterBounds.toFloat();
    auto& m = processorRef.meters;
    const struct Group { const char* caption; float left, right; juce::Colour colour; } groups[] {
        { "INPUT", m.inputLeft.load (std::memory_order_relaxed), m.inputRight.load (std::memory_order_relaxed), c.secondary },
        { "OUTPUT", m.outputLeft.load (std::memory_order_relaxed), m.outputRight.load (std::memory_order_relaxed), c.accent },
    };

    g.setFont (juce::Font (juce::FontOptions (10.0f)));
    for (int gi = 0; gi < 2; ++gi)
    {
        const auto& group = groups[gi];
        const float y0 = M.getY() + 35.0f * (float) gi;
        g.setColour (c.text);
        g.drawText (group.caption, juce::Rectangle<int> (meterBounds.getX(), (int) y0, meterBounds.getWidth(), 13),
                    juce::Justification::centredLeft, false);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float v = ch == 0 ? group.left : group.right;
            const float y = y0 + 15.0f + 7.0f * (float) ch;
            const float f = meterFill (v);
            g.setColour (c.panel);
            g.fillRoundedRectangle (M.getX(), y, M.getWidth(), 4.0f, 2.0f);
            g.setColour (group.colour);
            const float barWidth = juce::jmax (M.getWidth() * f, 0.0f);
            g.fillRoundedRectangle (M.getX(), y, barWidth, 4.0f, 2.0f);
            if (v >= 1.0f)
            {
                const float dot = juce::jmin (M.getWidth(), 5.0f);
                g.setColour (juce::Colour (0xFFFF857C));
                g.fillEllipse (M.getX() + barWidth - dot, y - 1.0f, dot, 6.0f);
            }
        }
    }
}

} // namespace hearthvane
