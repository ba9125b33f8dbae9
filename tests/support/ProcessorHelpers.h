/*
 * Free functions that act as the host of a Processor: they set parameters, carry its state out and
 * back in, and push audio through it. Each works on the processor handed in and keeps nothing
 * between calls, so a test decides the order.
 */
#pragma once

#include "plugin/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <random>
#include <vector>

namespace testing_support
{
using hearthvane::Param;
using hearthvane::Processor;

inline void set (Processor& p, Param id, float plainValue)
{
    auto& param = p.parameter (id);
    // The host's side of a parameter speaks 0 to 1, so the plain value is converted through the
    // parameter's own range first.
    param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
}

inline juce::MemoryBlock stateOf (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Hands a saved state back, as a host does.
inline void restore (Processor& p, const juce::MemoryBlock& block) { p.setStateInformation (block.getData(), (int) block.getSize()); }

inline std::vector<float> allValues (const Processor& p)
{
    std::vector<float> v;
    for (auto* raw : p.rawValues())
        v.push_back (raw->load());
    return v;
}

inline juce::AudioBuffer<float> noiseBuffer (int channels, int samples, unsigned seed, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // The generator is the same everywhere but the distribution is not, so a seed repeats its
    // noise only within one standard library.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, dist (rng));
    return buffer;
}

// Runs a whole buffer through the processor in blocks of blockSize.
inline void processInBlocks (Processor& p, juce::AudioBuffer<float>& buffer, int blockSize, bool bypassed = false)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 256 run as 256, 256, 256 and 232.
        // blockSize must be above zero, or start never advances.
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        if (bypassed)
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
}
} // namespace testing_support
