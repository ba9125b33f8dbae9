/*
 * Holds the colour sets the window can be drawn in and the means to pick and compare them.
 * Equality covers all five roles, so a drawing state that contains a palette differs as soon as
 * one colour does.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <tuple>

namespace hearthvane
{

// The five colour roles every drawing of the window names.
struct Palette
{
    juce::Colour background;
    juce::Colour panel;
    juce::Colour accent;
    juce::Colour secondary;
    juce::Colour text;

    bool operator== (const Palette& o) const
    {
        return std::tie (background, panel, accent, secondary, text) == std::tie (o.background, o.panel, o.accent, o.secondary, o.text);
    }
};

constexpr int numPalettes = 4;

inline const std::array<Palette, numPalettes> palettes { {
    { juce::Colour (0xFF192C30), juce::Colour (0xFF30474A), juce::Colour (0xFFEBBD70), juce::Colour (0xFF75C6BC),
      juce::Colour (0xFFF6E5C7) },
    { juce::Colour (0xFF301E33), juce::Colour (0xFF50334C), juce::Colour (0xFFFFBE8A), juce::Colour (0xFFD2AFF8),
      juce::Colour (0xFFFFECCE) },
    { juce::Colour (0xFF252A45), juce::Colour (0xFF384263), juce::Colour (0xFFFBB8AA), juce::Colour (0xFF81CCF1),
      juce::Colour (0xFFFFEDD9) },
    { juce::Colour (0xFF282B20), juce::Colour (0xFF444335), juce::Colour (0xFFFAD099), juce::Colour (0xFFAFCF86),
      juce::Colour (0xFFF9EDCA) },
} };

// Brings an index into the range of the palettes array before it is used: -1 becomes 0 and 7
// becomes 3.
inline int clampPaletteIndex (int index) noexcept { return juce::jlimit (0, numPalettes - 1, index); }

} // namespace hearthvane
