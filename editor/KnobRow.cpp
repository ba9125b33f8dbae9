/*
 * Builds a row of eight parameter knobs plus the Distance knob, places them in columns and paints
 * their titles and names. Knobs, attachments and knobRowParameters share one index, while the
 * order on screen is set separately in resized.
 */
#include "editor/KnobRow.h"

namespace hearthvane
{

KnobRow::KnobRow (Processor& processor, const Face& f, std::function<void()> listenerMoved)
    : face (f), distanceKnob (processor, std::move (listenerMoved))
{
    setComponentID (componentId);
    // Only the knobs take the mouse.
    setInterceptsMouseClicks (false, true);
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The style comes first because attachKnob expects it to be set.
        makeRotary (knobs[i]);
        attachments[i] = attachKnob (knobs[i], processor, knobRowParameters[i]);
        addAndMakeVisible (knobs[i]);
    }
    addAndMakeVisible (distanceKnob);
}

// Members go in reverse order, so each attachment is gone before the knob it refers to.
KnobRow::~KnobRow() = default;

Knob& KnobRow::knobFor (Param p)
{
    for (size_t i = 0; i < knobRowParameters.size(); ++i)
        if (knobRowParameters[i] == p)
            return knobs[i];
    // A parameter outside the row stops a debug build; a release build still gets a valid
    // reference.
    jassertfalse;
    return knobs[0];
}

// Nine equal columns under the sections' titles.
void KnobRow::resized()
{
    auto row = getLocalBounds();
    row.removeFromTop (37);
    // A width of 1016 gives columns of 112 and leaves 8 px unused at the right.
    const int column = getWidth() / 9;
    juce::Slider* inRow[] { &knobFor (Param::size),
                            &knobFor (Param::clutter),
                            &knobFor (Param::crooked),
                            &knobFor (Param::reflection),
                            &knobFor (Param::damp),
                            &knobFor (Param::decay),
                            &distanceKnob,
                            &knobFor (Param::width),
                            &knobFor (Param::mix) };
    for (auto* knob : inRow)
        knob->setBounds (row.removeFromLeft (column).reduced (3, 0));
}

// The three sections' titles with a rule under each, and each knob's name above it.
void KnobRow::paint (juce::Graphics& g)
{
    // Shifts the origin to the parent's, so positions below add getPosition().
    g.setOrigin (-getPosition());
    const auto& c = face.colours;
    // Three whole columns, not a third of the width, so titles stay above their knobs: 336 at
    // width 1016, not 338.
    const int w3 = (getWidth() / 9) * 3;
    const int labelY = getY() + 1;
    const char* sections[] { "SPACE", "ACOUSTICS", "PERSPECTIVE" };
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    for (int i = 0; i < 3; ++i)
    {
        const int x = getX() + i * w3;
        g.setColour (c.secondary);
        drawTextWhereShown (g, sections[i], juce::Rectangle<int> (x, labelY, w3, 18), juce::Justification::centredLeft, false);
        g.setColour (c.secondary.withAlpha (0.27f));
        g.fillRect (x, labelY + 19, w3 - 10, 1);
    }

    g.setColour (c.text);
    for (auto& knob : knobs)
        paintKnobName (g, knob, getPosition());
    paintKnobName (g, distanceKnob, getPosition());
}

} // namespace hearthvane
