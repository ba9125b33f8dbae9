/*
 * Draws the stage's two plots against time: early reflections as upright lines, and the main
 * room's decay as a falling line. One span function sets the length of the time axis for both the
 * labels and the drawing, so the numbers and the marks agree.
 */
#include "editor/Areas.h"

namespace hearthvane
{
namespace
{
float nominalDecay (const RoomSnapshot& s) { return mainRoomOf (s).decayScale * s.decay; }
} // namespace

float alternativeViewSpan (const RoomSnapshot& s, int viewId)
{
    if (viewId == reflectionViewId)
    {
        float longest = 0.0f;
        for (const auto& r : computeEarlyReflections (s))
            longest = juce::jmax (longest, r.delay);
        return juce::jmax (1.25f * longest, 0.035f);
    }
    return juce::jmax (1.2f * nominalDecay (s), 0.25f);
}

// Labels sit at quarters of the span: 0.04 s reads 0, 10, 20, 30 and 40 ms, and 2.4 s reads 0.0,
// 0.6, 1.2, 1.8 and 2.4 s.
std::array<juce::String, 5> alternativeViewLabels (const RoomSnapshot& s, int viewId)
{
    const float t = alternativeViewSpan (s, viewId);
    std::array<juce::String, 5> labels;
    for (int i = 0; i < 5; ++i)
    {
        const float e = 0.25f * (float) i;
        labels[(size_t) i] =
            viewId == reflectionViewId ? juce::String (juce::roundToInt (e * t * 1000.0f)) + " ms" : juce::String (e * t, 1) + " s";
    }
    return labels;
}

void paintAlternativeView (juce::Graphics& g, const StageStill& still)
{
    const auto& c = still.colours;
    const auto& s = still.room;
    const int view = still.view;
    const auto stageBounds = still.bounds;
    const auto st = stageBounds.toFloat();
    const float px = st.getX() + 25.0f, py = st.getY() + 41.0f;
    // Margins are taken off first, so a stage smaller than them gives an empty plot, not a
    // negative size.
    const float pw = juce::jmax (st.getWidth() - 50.0f, 0.0f), ph = juce::jmax (st.getHeight() - 79.0f, 0.0f);
    const float b = py + ph;
    const float t = alternativeViewSpan (s, view);

    g.setColour (c.secondary.withAlpha (0.53f));
    g.drawLine (px, b, px + pw, b, 1.0f);

    g.setColour (c.text);
    g.setFont (juce::Font (juce::FontOptions (11.0f)));
    const auto labels = alternativeViewLabels (s, view);
    for (int i = 0; i < 5; ++i)
    {
        const int tx = (int) (px + pw * 0.25f * (float) i);
        g.drawText (labels[(size_t) i], juce::Rectangle<int> (tx - 16, (int) (b + 4.0f), 55, 16), juce::Justification::centredLeft, true);
    }

    g.setColour (c.accent);
    if (view == reflectionViewId)
    {
        for (const auto& r : computeEarlyReflections (s))
        {
            // Delay sets the place and gain the height: a gain of 1 reaches the top of the plot.
            const float x = px + pw * r.delay / t;
            g.drawLine (x, b, x, b - ph * r.gain, 2.0f);
        }
    }
    else
    {
        const float decay = nominalDecay (s);
        juce::Path path;
        for (int k = 0; k <= 64; ++k)
        {
            const float f = (float) k / 64.0f;
            // Falls evenly and meets the axis when the time equals the decay, then stays there.
            // With the usual 1.2 span that is about 83 percent of the way across.
            const juce::Point<float> p (px + pw * f, py + ph * juce::jmin (f * t / decay, 1.0f));
            if (k == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    g.setColour (c.text);
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    g.drawText (view == reflectionViewId ? "Modelled early reflections" : "Room A nominal decay target",
                juce::Rectangle<int> (stageBounds.getX() + 16, stageBounds.getY() + 10, 230, 23), juce::Justification::centredLeft, true);
}

} // namespace hearthvane
