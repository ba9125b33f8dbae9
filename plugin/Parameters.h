#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace hearthvane
{

// Host parameter order; also the order of Processor::parameterValues.
enum class Param : int
{
    room, adjacent, size, clutter, crooked, reflection, damp, decay,
    sourceX, sourceY, listenerX, listenerY, width, mix, door,
    freeze, bloom, clear, highPass, lowPass, output, autoGain, bypass,
    lockMix, lockOutput
};

constexpr int numParameters = 25;

inline constexpr std::array<const char*, numParameters> parameterIds {
    "room", "adjacent", "size", "clutter", "crooked", "reflection", "damp", "decay",
    "sourceX", "sourceY", "listenerX", "listenerY", "width", "mix", "door",
    "freeze", "bloom", "clear", "highPass", "lowPass", "output", "autoGain", "bypass",
    "lockMix", "lockOutput"
};

inline const char* idOf (Param p) noexcept { return parameterIds[(size_t) p]; }

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Reads a stored parameter value strictly: a finite number, written as a
// number or as text that is nothing but a number. Anything else is refused.
bool readFiniteValue (const juce::var& value, double& result);

// Removes every "PARAM" child whose value is not a finite number, so that the
// parameter it names keeps its current value when the tree is applied.
void dropNonFiniteValues (juce::ValueTree& state);

// Gives every parameter that the tree lacks a "PARAM" child holding its
// current value, so that applying the tree leaves that parameter as it is.
void addMissingValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);

} // namespace hearthvane
