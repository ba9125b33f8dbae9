/*
 * Arranges nine knobs in three titled sections: eight bound to parameters through the knobRowKnobs
 * table, and Distance, which refresh() syncs instead. Knob, attachment and table entry share one
 * index, and knobFor() relies on that to find a knob by its parameter.
 */
#include "editor/KnobRow.h"

namespace hearthvane
{

KnobRow::KnobRow (Processor& processor, const Look& l, std::function<void()> listenerMoved)
    : look (l), distanceKnob (processor, std::move (listenerMoved))
{
    setComponentID (componentId);
    // Only the knobs take the mouse.
    setInterceptsMouseClicks (false, true);
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The order matters: the style is set before attaching, and attachKnob() gives the knob
        // the name that describe() then uses as its title.
        makeRotary (knobs[i]);
        attachments[i] = attachKnob (knobs[i], processor, knobRowKnobs[i].param);
        describe (knobs[i], knobRowKnobs[i].tooltip);
        addAndMakeVisible (knobs[i]);
    }
    addAndMakeVisible (distanceKnob);

    describe (distanceKnob, "Moves the listener closer to or farther from the source and changes the balance of direct and room sound.");
    distanceKnob.sync();
}

void KnobRow::refresh()
{
    // Distance follows the listener, except while the user moves it.
    if (! distanceKnob.isDragging() && ! distanceKnob.isMouseButtonDown())
        distanceKnob.sync();
}

// Members are destroyed in reverse order of declaration, so each attachment lets go of its knob
// while the knob still exists.
KnobRow::~KnobRow() = default;

Knob& KnobRow::knobFor (Param p)
{
    for (size_t i = 0; i < knobRowKnobs.size(); ++i)
        if (knobRowKnobs[i].param == p)
            return knobs[i];
    // Reached by a parameter with no entry in the table: debug builds stop here, others carry on
    // with the first knob.
    jassertfalse;
    return knobs[0];
}

// Nine equal columns under the sections' titles.
void KnobRow::resized()
{
    auto row = getLocalBounds();
    row.removeFromTop (37);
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
    g.setOrigin (-getPosition());
    const auto& c = look.colours();
    // Divides before multiplying, to span exactly three of the columns in resized(): at width 1007
    // this is 333, where 1007 / 3 would give 335.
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

    // The loop above leaves the translucent rule colour set, so the names need their own.
    g.setColour (c.text);
    for (auto& knob : knobs)
        paintKnobName (g, knob, getPosition());
    paintKnobName (g, distanceKnob, getPosition());
}

} // namespace hearthvane
