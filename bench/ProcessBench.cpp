#include "plugin/Processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace hearthvane;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Takes v in the parameter's own units, such as 8 for the decay, and converts it because JUCE's
// setter expects a value from 0 to 1.
void set (Processor& p, Param id, float v)
{
    auto& param = p.parameter (id);
    param.setValueNotifyingHost (param.convertTo0to1 (v));
}

// The fixed seed gives every run the same samples, so timings can be compared. One generator fills
// the channels in turn, so left and right differ.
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

// The shared timed loop. Callers set their parameters before this, since it prepares the processor
// itself.
void runProcessBlock (benchmark::State& state, Processor& p)
{
    p.prepareToPlay (rate, block);
    // 64 blocks are 32768 samples, about 0.68 s of sound, so the input does not repeat from one
    // block to the next.
    const auto source = noise (2, block * 64);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        // processBlock overwrites the buffer, so it is refilled each time; otherwise the room
        // would be fed its own output. The copy falls inside the timed loop and is counted.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, block);
        // The source is a whole number of blocks long, so the last start is 32256 and the copy
        // ends exactly at the end before wrapping to 0.
        position = (position + block) % source.getNumSamples();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Seconds of audio per second of processing: the realtime factor.
    state.counters["realtime_factor"] = benchmark::Counter (double (state.iterations()) * block / rate, benchmark::Counter::kIsRate);
    // The rate divides by the time used and the inversion turns it over, leaving 100 * time /
    // audio. For example, 10 s of audio in 0.2 s gives 0.1 / 0.2 = 0.5, inverted to 2 percent.
    state.counters["percent_of_core"] =
        benchmark::Counter (double (state.iterations()) * block / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

// Times the room model by itself with a default snapshot, one stereo sample per iteration, leaving
// out the rest of the processor.
void BM_RoomModelProcessSample (benchmark::State& state)
{
    RoomModel model;
    model.prepare (rate, RoomSnapshot {});
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    // Drawn before the loop so that the random generator is not timed. The length must stay a
    // power of two for the mask below: index 4096 & 4095 is 0 again.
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

// A prepared instance that has fallen asleep in silence.
void fallAsleep (Processor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    // The limit ends the loop if the processor never sleeps: 4000 blocks of 512 samples are about
    // 43 s of silence. Returning is therefore no proof of sleep, and callers check isAsleep
    // themselves.
    for (int b = 0; b < 4000 && ! p.isAsleep(); ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }
}

void BM_ProcessBlockAsleep (benchmark::State& state)
{
    Processor p;
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    fallAsleep (p, buffer);
    for (auto _ : state)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Read after the loop, so a result of 0 shows that the times do not belong to a sleeping
    // instance.
    state.counters["asleep"] = p.isAsleep() ? 1 : 0;
    state.counters["percent_of_core"] =
        benchmark::Counter (double (state.iterations()) * block / rate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_ProcessBlockAsleep)->Unit (benchmark::kMicrosecond);

// What a user does while the music plays: a setting before playback, changes
// at their times, and the window the count starts at; with "-moving", the
// listener's X swept from 1 s on as well.
struct Change
{
    double at;
    Param id;
    float value;
};
struct History
{
    const char* name;
    bool doorOpen;
    std::vector<Change> changes;
    double countFrom;
};

const std::vector<History>& histories()
{
    static const std::vector<History> all {
        { "shut", false, {}, 5.0 },
        { "opened", false, { { 0.5, Param::door, 70 } }, 5.0 },
        { "shut-after-open", true, { { 0.5, Param::door, 0 } }, 25.0 },
        { "bloomed", false, { { 0.5, Param::bloom, 1 }, { 1.0, Param::bloom, 0 } }, 5.0 },
        { "frozen", false, { { 0.5, Param::freeze, 1 }, { 1.0, Param::freeze, 0 } }, 5.0 },
        { "attic", false, { { 0.5, Param::room, 4 } }, 5.0 },
        { "opened-jump", false, { { 0.5, Param::door, 100 }, { 5.0, Param::sourceX, 20 }, { 5.0, Param::listenerX, 85 } }, 1.0 },
    };
    return all;
}

// The listener's X swept from 20 to 80 % in 4 s and back, as it stands at
// that time.
void sweepListener (Processor& p, double seconds)
{
    const double phase = std::fmod (seconds, 8.0) / 4.0;
    set (p, Param::listenerX, (float) (20.0 + 60.0 * (phase <= 1.0 ? phase : 2.0 - phase)));
}

// Fixed work for callgrind. The instance is prepared (and, for "asleep", put
// to sleep, and for a history played up to its window) before the counted
// blocks, so a run with 0 blocks measures everything but them.
void profileBlocks (int blocks, const std::string& setting)
{
    Processor p;
    if (setting == "heavy")
        makeHeavy (p);
    // The door open into a Stairwell from a Basement, still (door), with the listener
    // walking to and fro across the room all the time (door-moving); the
    // listener's X swept from 20 to 80 % in 4 s and back, set every block,
    // at the defaults (moving) or with that door (door-sweep); that door with
    // the source and the listener jumping once halfway (door-jump).
    const bool moving = setting == "door-moving";
    const bool sweeping = setting == "moving" || setting == "door-sweep";
    const bool jumping = setting == "door-jump";
    const History* history = nullptr;
    bool historyMoving = false;
    for (const auto& h : histories())
        if (setting == h.name || setting == std::string (h.name) + "-moving")
            history = &h, historyMoving = setting != h.name;
    if (moving || setting == "door" || setting == "door-sweep" || jumping || history != nullptr)
    {
        set (p, Param::room, 3);
        set (p, Param::adjacent, 2);
        set (p, Param::door, history == nullptr ? 100.0f : (history->doorOpen ? 70.0f : 0.0f));
        set (p, Param::decay, 6);
        set (p, Param::sourceX, 50);
        set (p, Param::sourceY, 50);
        set (p, Param::listenerY, 58);
    }
    p.prepareToPlay (rate, block);
    const auto source = noise (2, block * 64);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const bool asleep = setting == "asleep";
    if (asleep)
        fallAsleep (p, buffer);
    const auto play = [&] (int b) {
        if (moving)
            set (p, Param::listenerX, 62.0f + 25.0f * std::sin (0.05f * (float) b));
        if (sweeping || (historyMoving && b * block >= rate))
            sweepListener (p, b * block / rate);
        if (jumping && b == blocks / 2)
        {
            set (p, Param::sourceX, 20);
            set (p, Param::listenerX, 85);
        }
        if (history != nullptr)
            for (const auto& c : history->changes)
                if (b == (int) (c.at * rate) / block)
                    set (p, c.id, c.value);
        if (asleep)
            buffer.clear();
        else
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, (b % 64) * block, block);
        p.processBlock (buffer, midi);
    };
    const int first = history != nullptr ? (int) (history->countFrom * rate) / block : 0;
    for (int b = 0; b < first; ++b)
        play (b);
    for (int b = first; b < first + blocks; ++b)
        play (b);
    std::printf ("processed %d blocks of %d samples (%s%s)\n", blocks, block, setting.c_str(),
                 asleep && ! p.isAsleep() ? ", but it never slept" : "");
}

// Wall-clock time of every 64-sample block over a minute of noise: the
// realtime factor and the block times a host's deadline cares about.
void blockTimes()
{
    constexpr int small = 64;
    for (const char* setting : { "defaults", "heavy", "moving" })
    {
        const bool heavy = std::strcmp (setting, "heavy") == 0, moving = std::strcmp (setting, "moving") == 0;
        Processor p;
        if (heavy)
            makeHeavy (p);
        p.prepareToPlay (rate, small);
        const auto source = noise (2, small * 1024);
        juce::AudioBuffer<float> buffer (2, small);
        juce::MidiBuffer midi;
        const int blocks = (int) (60.0 * rate) / small;
        std::vector<double> micros ((size_t) blocks);
        double total = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, (b % 1024) * small, small);
            if (moving)
                sweepListener (p, b * small / rate);
            const auto t0 = std::chrono::steady_clock::now();
            p.processBlock (buffer, midi);
            const auto t1 = std::chrono::steady_clock::now();
            micros[(size_t) b] = std::chrono::duration<double, std::micro> (t1 - t0).count();
            total += micros[(size_t) b];
        }
        std::sort (micros.begin(), micros.end());
        const auto at = [&] (double q) { return micros[std::min (micros.size() - 1, (size_t) (q * (double) micros.size()))]; };
        std::printf (
            "%-8s 64-sample blocks at 48 kHz: realtime factor %.0f, block time p50 %.2f us, p99 %.2f us, max %.1f us (deadline %.0f us)\n",
            setting, 60.0e6 / total, at (0.5), at (0.99), micros.back(), small / rate * 1.0e6);
    }
}
