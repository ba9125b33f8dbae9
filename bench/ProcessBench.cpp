#include "plugin/Processor.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace hearthvane;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void set (Processor& p, Param id, float v)
{
    auto& param = p.parameter (id);
    param.setValueNotifyingHost (param.convertTo0to1 (v));
}

juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, d (rng));
    return b;
}

void runProcessBlock (benchmark::State& state, Processor& p)
{
    p.prepareToPlay (rate, block);
    const auto source = noise (2, block * 64);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, block);
        position = (position + block) % source.getNumSamples();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Seconds of audio per second of processing: the realtime factor.
    state.counters["realtime_factor"] = benchmark::Counter (double (state.iterations()) * block / rate,
                                                            benchmark::Counter::kIsRate);
    state.counters["percent_of_core"] = benchmark::Counter (double (state.iterations()) * block / rate / 100.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessBlockDefaults (benchmark::State& state)
{
    Processor p;
    runProcessBlock (state, p);
}

void makeHeavy (Processor& p)
{
    set (p, Param::bloom, 1);
    set (p, Param::door, 100);
    set (p, Param::decay, 8);
    set (p, Param::autoGain, 1);
}

void BM_ProcessBlockHeavy (benchmark::State& state)
{
    Processor p;
    makeHeavy (p);
    runProcessBlock (state, p);
}

void BM_RoomModelProcessSample (benchmark::State& state)
{
    RoomModel model;
    model.prepare (rate, RoomSnapshot {});
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> input (4096);
    for (auto& x : input)
        x = d (rng);
    size_t i = 0;
    for (auto _ : state)
    {
        const float x = input[i++ & 4095];
        benchmark::DoNotOptimize (model.processSample (x, -x));
    }
    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK (BM_ProcessBlockDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockHeavy)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RoomModelProcessSample)->Unit (benchmark::kNanosecond);

void profileBlocks (int blocks, bool heavy)
{
    Processor p;
    if (heavy)
        makeHeavy (p);
    p.prepareToPlay (rate, block);
    const auto source = noise (2, block * 64);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, (b % 64) * block, block);
        p.processBlock (buffer, midi);
    }
    std::printf ("processed %d blocks of %d samples (%s)\n", blocks, block, heavy ? "heavy" : "defaults");
}
