/*
 * Keeps the current and previous palette and the reduced motion flag, and turns the palette into
 * control colours. The constructor loads the three values from the settings, and the other public
 * methods change them in memory. Each ends in apply(), which copies the palette into the face,
 * sets its colour ids and writes the values back, so construction stores them too.
 */
#include "editor/Look.h"

namespace hearthvane
{

Look::Look (UserSettings& s) : settings (s)
{
    if (auto* stored = settings.read())
    {
        shown = clampPaletteIndex (stored->getIntValue ("palette", 0));
        previous = clampPaletteIndex (stored->getIntValue ("previousPalette", 0));
        reduced = stored->getBoolValue ("reducedMotion", false);
    }
    apply();
}

void Look::shuffle()
{
    previous = shown;
    // The step is 1 to 3, so with four or more palettes the result differs from the one shown:
    // with 4, palette 3 moves to 0, 1 or 2.
    shown = (shown + 1 + juce::Random::getSystemRandom().nextInt (3)) % numPalettes;
    apply();
}

void Look::previousBack()
{
    std::swap (shown, previous);
    apply();
}

void Look::defaultPalette()
{
    previous = shown;
    shown = 0;
    apply();
}

void Look::toggleReducedMotion()
{
    reduced = ! reduced;
    apply();
}

void Look::apply()
{
    // Clamped before indexing, as a negative value cast to size_t would read far outside the
    // table.
    shown = clampPaletteIndex (shown);
    previous = clampPaletteIndex (previous);
    auto& f = windowFace;
    f.colours = palettes[(size_t) shown];
    const auto& c = f.colours;

    f.setColour (juce::TextButton::buttonColourId, c.panel);
    f.setColour (juce::TextButton::buttonOnColourId, c.accent);
    f.setColour (juce::TextButton::textColourOffId, c.text);
    f.setColour (juce::TextButton::textColourOnId, c.background);
    f.setColour (juce::Slider::textBoxTextColourId, c.text);
    f.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    f.setColour (juce::Slider::textBoxBackgroundColourId, c.background);
    f.setColour (juce::Slider::trackColourId, c.accent);
    f.setColour (juce::Slider::thumbColourId, c.accent);
    f.setColour (juce::ComboBox::backgroundColourId, c.panel);
    f.setColour (juce::ComboBox::textColourId, c.text);
    f.setColour (juce::ComboBox::outlineColourId, c.secondary.withAlpha (0.35f));
    f.setColour (juce::HyperlinkButton::textColourId, c.secondary);

    settings.update ([this] (juce::PropertiesFile& stored) {
        stored.setValue ("palette", shown);
        stored.setValue ("previousPalette", previous);
        stored.setValue ("reducedMotion", reduced);
    });
}

} // namespace hearthvane
