/*
 * Renders noise and silence through the whole processor under demanding settings and checks two
 * promises: rendering allocates no memory, and the output stays finite and below a fixed bound.
 * Allocations are counted only between arm and disarm, so parameter changes and buffer refills
 * stay outside that window. Rendering works in place, which means each buffer must be refilled or
 * cleared before it is used again. The long runs look for trouble that builds up slowly in the
 * feedback of the room.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hearthvane;
using namespace testing_support;

namespace
{
// The limit of 100 is 40 dB above full scale: it catches runaway growth, not loudness. A failed
// ASSERT returns from this helper only, so each call reports its first bad sample and the calling
// test carries on.
void expectFiniteAndBounded (const juce::AudioBuffer<float>& b, const std::string& where)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float v = b.getSample (c, i);
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 100.0f) << where << " ch " << c << " sample " << i << " = " << v;
        }
}
} // namespace

TEST (Realtime, RenderingAllocatesNothing)
{
    Processor p;
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    auto source = noiseBuffer (2, 512, 31337);
    juce::AudioBuffer<float> buffer (2, 512);

    struct Move
    {
        Param id;
        float value;
    };
    // One move every 20 blocks makes 400 blocks apply each of the 20 moves once, in this order.
    // Freeze is on from block 0 to 179, so the door, decay and room changes arrive while it holds;
    // Bypass covers blocks 200 to 259.
    const Move moves[] = {
        { Param::freeze, 1 },   { Param::bloom, 1 },       { Param::door, 100 },    { Param::decay, 8 },  { Param::room, 2 },
        { Param::adjacent, 5 }, { Param::size, 200 },      { Param::autoGain, 1 },  { Param::clear, 1 },  { Param::freeze, 0 },
        { Param::bypass, 1 },   { Param::highPass, 1200 }, { Param::lowPass, 800 }, { Param::bypass, 0 }, { Param::clear, 0 },
        { Param::mix, 100 },    { Param::output, 12 },     { Param::bloom, 0 },     { Param::width, 0 },  { Param::sourceX, 100 },
    };

    std::size_t allocations = 0;
    for (int blockIndex = 0; blockIndex < 400; ++blockIndex)
    {
        if (blockIndex % 20 == 0)
        {
            const auto& move = moves[size_t (blockIndex / 20) % std::size (moves)];
            set (p, move.id, move.value);
        }
        // 37 shares no factor with 20, so clear requests fall at shifting distances from the
        // parameter moves.
        if (blockIndex % 37 == 0)
            p.requestClear();
        // The flag avoids reallocation: the buffer keeps its memory and only the samples are
        // replaced.
        buffer.makeCopyOf (source, true);

        allocation_counter::arm();
        // Blocks 7, 57 and so on up to 357 take the host's bypass entry point, so switching
        // between the two paths is counted too.
        if (blockIndex % 50 == 7)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        allocations += allocation_counter::disarm();
    }
    EXPECT_EQ (allocations, 0u);

    // Falling asleep in silence, sleeping, and waking for sound.
    set (p, Param::mix, 32);
    set (p, Param::output, 0);
    set (p, Param::decay, 0.5f);
    bool slept = false;
    for (int blockIndex = 0; blockIndex < 1000; ++blockIndex)
    {
        // 900 silent blocks of 512 samples are 9.6 s, and the last 100 bring the noise back for
        // about one second.
        if (blockIndex < 900)
            buffer.clear();
        else
            buffer.makeCopyOf (source, true);
        allocation_counter::arm();
        p.processBlock (buffer, midi);
        allocations += allocation_counter::disarm();
        // Remembered across blocks because the processor must be awake again by the end of the
        // loop.
        slept = slept || p.isAsleep();
    }
    EXPECT_TRUE (slept);
    EXPECT_FALSE (p.isAsleep());
    EXPECT_EQ (allocations, 0u);

    // The counter does see allocations, so a zero above means something.
    allocation_counter::arm();
    std::vector<float> probe (100);
    EXPECT_GT (allocation_counter::disarm(), 0u);
}

TEST (Realtime, EveryRateBlockSizeAndLayoutStaysFinite)
{
    const unsigned seed = 1234;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    for (double rate : { 8000.0, 11025.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (int channels : { 1, 2 })
            for (int blockSize : { 0, 1, 17, 333, 8192 })
            {
                Processor p;
                if (channels == 1)
                {
                    juce::AudioProcessor::BusesLayout mono;
                    mono.inputBuses.add (juce::AudioChannelSet::mono());
                    mono.outputBuses.add (juce::AudioChannelSet::mono());
                    // The layout has to be settled before prepareToPlay; without this step the
                    // processor would keep its default stereo buses.
                    ASSERT_TRUE (p.setBusesLayout (mono));
                }
                set (p, Param::bloom, 1);
                set (p, Param::decay, 8);
                set (p, Param::door, 100);
                set (p, Param::mix, 100);
                set (p, Param::output, 12);
                set (p, Param::autoGain, 1);
                // An announced block size of 0 would be meaningless, so the empty-block case
                // prepares for 1 and then passes no samples.
                p.prepareToPlay (rate, std::max (1, blockSize));
                // Half a second, capped to keep high rates quick: 24000 samples at 48 kHz, 40000
                // from 96 kHz up. At 8 kHz the signal is 4000 samples, shorter than one block of
                // 8192.
                const int total = std::min (int (rate * 0.5), 40000);
                auto buffer = noiseBuffer (channels, total, seed, 1.0f);
                // One bad sample that entered a feedback path would circulate from then on, so
                // checking the whole buffer also shows recovery. In mono both bad samples land in
                // the same channel.
                buffer.setSample (0, 5, std::nanf (""));
                buffer.setSample (channels - 1, 9, std::numeric_limits<float>::infinity());
                const std::string where =
                    "rate " + std::to_string (rate) + " channels " + std::to_string (channels) + " block " + std::to_string (blockSize);
                // Handled apart because cutting a signal into steps of 0 samples would make no
                // progress; the call just has to return.
                if (blockSize == 0)
                {
                    juce::AudioBuffer<float> empty (channels, 0);
                    juce::MidiBuffer midi;
                    p.processBlock (empty, midi);
                    continue;
                }
                processInBlocks (p, buffer, blockSize);
                expectFiniteAndBounded (buffer, where);
            }
}

TEST (Realtime, EveryParameterAtItsExtremes)
{
    for (int i = 0; i < numParameters; ++i)
        for (float end : { 0.0f, 1.0f })
        {
            Processor p;
            auto& param = *dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i]);
            // Takes the normalised 0 to 1 position, so 0 and 1 are the range ends whatever the
            // unit. A new processor for each end keeps the other parameters at their defaults.
            param.setValueNotifyingHost (end);
            p.prepareToPlay (48000.0, 256);
            auto buffer = noiseBuffer (2, 48000, 55, 1.0f);
            processInBlocks (p, buffer, 256);
            expectFiniteAndBounded (buffer, std::string (parameterIds[(size_t) i]) + (end > 0 ? " max" : " min"));
        }
}

TEST (Realtime, BloomAtLongDecayAndFreezeForMinutes)
{
    Processor p;
    set (p, Param::bloom, 1);
    set (p, Param::decay, 8);
    set (p, Param::door, 100);
    set (p, Param::room, 2);
    set (p, Param::size, 200);
    set (p, Param::mix, 100);
    p.prepareToPlay (48000.0, 2048);
    auto loud = noiseBuffer (2, 48000 * 5, 77, 1.0f);
    processInBlocks (p, loud, 2048);
    expectFiniteAndBounded (loud, "bloom");

    // Switched on only after five loud seconds, so there is sound in the room to hold.
    set (p, Param::freeze, 1);
    float peak = 0.0f;
    juce::AudioBuffer<float> chunk (2, 48000 * 10);
    for (int tenSeconds = 0; tenSeconds < 18; ++tenSeconds) // three minutes
    {
        // Without this the previous output would be fed back in as input, and the test would no
        // longer measure Freeze alone.
        chunk.clear();
        processInBlocks (p, chunk, 2048);
        expectFiniteAndBounded (chunk, "freeze");
        // Overwritten on each pass, so it ends as the peak of the last ten seconds. Above zero, it
        // shows the held sound has not died out after 18 * 10 s.
        peak = chunk.getMagnitude (0, chunk.getNumSamples());
    }
    std::printf ("peak after three minutes of Freeze with Bloom: %.3f\n", peak);
    EXPECT_GT (peak, 0.0f);
}
