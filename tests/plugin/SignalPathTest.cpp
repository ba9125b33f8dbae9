/*
 * Runs the whole processor on noise, silence and extreme samples and checks what comes out, often
 * sample for sample. Most tests set parameters, call prepareToPlay and then process in blocks; the
 * order matters, since a value set before preparing applies from the first sample while one set
 * later is ramped in. Processing overwrites its buffer, so tests that compare with the input keep
 * a copy of it. Bypass and sleep are judged against a second instance that gets the same input
 * without them. One test also writes its render to a file for use by another test.
 */
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace hearthvane;
using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// The bus layout is chosen before prepareToPlay, so the processor prepares for the channels it
// will get. The block size given here is the file's 512 samples; a test that wants another
// prepares again.
std::unique_ptr<Processor> prepared (double sampleRate = rate, int channels = 2)
{
    auto p = std::make_unique<Processor>();
    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (p->setBusesLayout (mono));
    }
    p->prepareToPlay (sampleRate, block);
    return p;
}

juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> c;
    c.makeCopyOf (b);
    return c;
}

// Covers samples from up to but not including to. The divisor is at least 1, so an empty range
// gives 0 and not a division by zero.
double rmsOf (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += double (b.getSample (channel, i)) * b.getSample (channel, i);
    return std::sqrt (sum / std::max (1, to - from));
}
} // namespace

TEST (SignalPath, FilterAndGainFiguresBehaveAsTheirUnitsSay)
{
    // A one-pole filter's time constant is 1 / (2 pi fc): a step reaches
    // 1 - 1/e after that many samples, at any rate.
    struct Cutoff
    {
        double hz, rate;
    };
    for (const auto c : { Cutoff { 45.0, 48000.0 }, Cutoff { 300.0, 44100.0 }, Cutoff { 2000.0, 96000.0 } })
    {
        const float a = onePoleCoefficient (c.hz, c.rate);
        float y = 0.0f;
        int n = 0;
        // The count of a million ends the loop if a coefficient were so small that the step never
        // got there.
        while (y < 1.0f - std::exp (-1.0f) && n < 1000000)
        {
            y += a * (1.0f - y);
            ++n;
        }
        // For 45 Hz at 48 kHz the time constant is about 169.8 samples. The count is whole and the
        // filter moves in steps, hence the tolerance of 1.5.
        EXPECT_NEAR (n, c.rate / (2.0 * M_PI * c.hz), 1.5) << c.hz << " Hz at " << c.rate;
    }
    // Cutoffs above 0.45 of the rate stay there, so the filter never turns unstable.
    EXPECT_EQ (onePoleCoefficient (20000.0, 44100.0), onePoleCoefficient (0.45 * 44100.0, 44100.0));
    // The limit at this rate is 0.45 * 44100 = 19845 Hz, so 19000 Hz is still below it and must
    // differ from 14000 Hz.
    EXPECT_GT (onePoleCoefficient (19000.0, 44100.0), onePoleCoefficient (14000.0, 44100.0));
    EXPECT_LT (onePoleCoefficient (1.0e6, 44100.0), 1.0f);

    // Output gains are decibels, with -100 dB and below as silence.
    for (const float db : { -60.0f, -24.0f, -3.0f, 6.0f, 12.0f })
        EXPECT_NEAR (20.0f * std::log10 (outputGainFor (db)), db, 1.0e-4f) << db;
    // Compared exactly: 0 dB has to leave samples untouched, not merely close.
    EXPECT_EQ (outputGainFor (0.0f), 1.0f);
    EXPECT_EQ (outputGainFor (-100.0f), 0.0f);
    EXPECT_GT (outputGainFor (-99.0f), 0.0f);
}

TEST (SignalPath, BypassReachesTheDryInputAfterTheRampAndResumesWithTheTail)
{
    // Bypass through its parameter or through the host's bypassed processing:
    // exactly the dry input once the 25 ms ramp is over, and after the ramp
    // back exactly what a never-bypassed instance plays, tail and all.
    struct Way
    {
        const char* what;
        // Selects how bypass is asked for: true passes it with the processing call and leaves the
        // parameter alone, false sets the parameter.
        bool hostBypass;
    };
    const unsigned seed = 4242;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    for (const auto way : { Way { "parameter", false }, Way { "host", true } })
        for (double sampleRate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (std::string (way.what) + " at " + std::to_string (sampleRate));
            // 1102 samples at 44.1 kHz, where the exact figure is 1102.5, and 1200 at 48 kHz.
            const int ramp = int (std::floor (0.025 * sampleRate));
            auto bypassed = prepared (sampleRate);
            auto reference = prepared (sampleRate);
            const auto input = noiseBuffer (2, 40 * block, seed);
            auto out = copyOf (input), ref = copyOf (input);
            // The two buffers made here are views into out and ref, not copies, so processing a
            // stretch writes its result in place at that position. The reference is processed
            // normally whatever the bypass flag says, which keeps both instances at the same point
            // of the input.
            const auto run = [&] (int from, int length, bool bypass) {
                juce::AudioBuffer<float> a (out.getArrayOfWritePointers(), 2, from, length);
                juce::AudioBuffer<float> r (ref.getArrayOfWritePointers(), 2, from, length);
                if (! way.hostBypass)
                    set (*bypassed, Param::bypass, bypass ? 1.0f : 0.0f);
                processInBlocks (*bypassed, a, block, way.hostBypass && bypass);
                processInBlocks (*reference, r, block);
            };

            run (0, 10 * block, false);
            run (10 * block, 10 * block, true);
            const int start = 10 * block;
            for (int c = 0; c < 2; ++c)
            {
                // Pins the ramp's length from both sides. At 48 kHz sample 1198 after the switch
                // is still a mixture, and sample 1199, the last of the 1200, is already the dry
                // input.
                EXPECT_NE (out.getSample (c, start + ramp - 2), input.getSample (c, start + ramp - 2));
                for (int i = start + ramp - 1; i < 20 * block; ++i)
                    ASSERT_EQ (out.getSample (c, i), input.getSample (c, i)) << "sample " << i - start;
            }

            run (20 * block, 20 * block, false);
            // Ten samples into the ramp back the output must already have left the dry input, so
            // the return starts at once.
            EXPECT_NE (out.getSample (0, 20 * block + 10), input.getSample (0, 20 * block + 10));
            // Equality with the reference is only possible if the rooms went on taking in sound
            // during the ten bypassed blocks. Had they stopped or been emptied, the tails would
            // differ here.
            for (int c = 0; c < 2; ++c)
                for (int i = 20 * block + ramp; i < 40 * block; ++i)
                    ASSERT_EQ (out.getSample (c, i), ref.getSample (c, i)) << "sample " << i - 20 * block;
            EXPECT_EQ (bypassed->isOn (Param::bypass), false);
        }
}

TEST (SignalPath, ZeroMixPassesTheInputTimesTheOutputGain)
{
    Processor p;
    set (p, Param::mix, 0);
    set (p, Param::output, -6);
    // Auto gain is on to show that it leaves the dry signal alone: the only factor expected is the
    // output gain, about 0.501 for -6 dB.
    set (p, Param::autoGain, 1);
    p.prepareToPlay (rate, block);
    auto input = noiseBuffer (2, 8 * block, 5);
    auto out = copyOf (input);
    processInBlocks (p, out, block);
    const float o = outputGainFor (-6.0f);
    // Exact from sample 0, because the values were set before prepareToPlay and so no ramp runs.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), input.getSample (c, i) * o);
}

TEST (SignalPath, NonFiniteInputIsRepaired)
{
    Processor p;
    set (p, Param::mix, 0);
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, 4);
    const float nan = std::nanf (""), inf = std::numeric_limits<float>::infinity();
    const float left[] { 0.25f, nan, inf, 0.5f };
    const float right[] { nan, 0.75f, -0.125f, -inf };
    for (int i = 0; i < 4; ++i)
    {
        buffer.setSample (0, i, left[i]);
        buffer.setSample (1, i, right[i]);
    }
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // The channels are repaired differently. A bad left sample becomes 0, even at index 1 where
    // the right holds 0.75, while a bad right sample takes the left one: index 0 gives 0.25 and
    // index 3 gives 0.5.
    const float expectLeft[] { 0.25f, 0.0f, 0.0f, 0.5f };
    const float expectRight[] { 0.25f, 0.75f, -0.125f, 0.5f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), expectLeft[i]) << i;
        EXPECT_EQ (buffer.getSample (1, i), expectRight[i]) << i;
    }
}

TEST (SignalPath, ClearParameterClearsOncePerOffToOnChange)
{
    auto p = prepared();
    // Plays eight blocks of noise or silence and returns the level of the last one on the left
    // channel. Called with noise it fills the rooms; called with silence it measures what still
    // rings.
    auto tailLevelAfter = [&p] (bool feedNoise) {
        auto b = feedNoise ? noiseBuffer (2, 8 * block, 1) : juce::AudioBuffer<float> (2, 8 * block);
        // A new AudioBuffer does not zero its samples, so silence has to be written.
        if (! feedNoise)
            b.clear();
        processInBlocks (*p, b, block);
        return rmsOf (b, 0, 7 * block, 8 * block);
    };
    set (*p, Param::mix, 100);
    tailLevelAfter (true);
    set (*p, Param::clear, 1);
    EXPECT_EQ (tailLevelAfter (false), 0.0); // cleared on the first block
    tailLevelAfter (true);
    EXPECT_GT (tailLevelAfter (false), 1e-4); // still on: not cleared again

    p->requestClear(); // the editor's Clear works even with the parameter on
    EXPECT_EQ (tailLevelAfter (false), 0.0);

    // The off value is seen while the noise below is processed. Without those blocks in between,
    // setting the parameter on again would be no change and would clear nothing.
    set (*p, Param::clear, 0);
    tailLevelAfter (true);
    set (*p, Param::clear, 1);
    p->requestClear(); // both in the same block: one clear
    EXPECT_EQ (tailLevelAfter (false), 0.0);
    // Processing has used up the request, so no second clear is left waiting for a later block.
    EXPECT_FALSE (p->clearIsRequested());
}

TEST (SignalPath, ClearSavedOnDoesNotFireAtPrepare)
{
    Processor p;
    set (p, Param::mix, 100);
    // On before prepareToPlay, so the blocks that follow see no change from off to on.
    set (p, Param::clear, 1);
    p.prepareToPlay (rate, block);
    auto b = noiseBuffer (2, 4 * block, 3);
    processInBlocks (p, b, block);
    auto silence = juce::AudioBuffer<float> (2, block);
    silence.clear();
    processInBlocks (p, silence, block);
    // The block held silence going in, so any level here is the tail of the noise before it.
    EXPECT_GT (rmsOf (silence, 0, 0, block), 1e-4);
}

TEST (SignalPath, WidthZeroWithMonoInputGivesIdenticalChannels)
{
    Processor p;
    set (p, Param::width, 0);
    set (p, Param::door, 70);
    p.prepareToPlay (rate, block);
    // One channel of noise is copied to both sides, so any difference in the output would come
    // from the processing. The door is partly open so that its path is covered as well.
    auto b = noiseBuffer (1, 20 * block, 8);
    juce::AudioBuffer<float> stereo (2, b.getNumSamples());
    stereo.copyFrom (0, 0, b, 0, 0, b.getNumSamples());
    stereo.copyFrom (1, 0, b, 0, 0, b.getNumSamples());
    processInBlocks (p, stereo, block);
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        ASSERT_EQ (stereo.getSample (0, i), stereo.getSample (1, i));
}

TEST (SignalPath, MonoLayoutMeters)
{
    auto p = prepared (rate, 1);
    auto b = noiseBuffer (1, 4 * block, 12);
    processInBlocks (*p, b, block);
    EXPECT_GT (p->meterLevels().inputLeft.load(), 0.4f);
    // With one channel the right meters show the left's values and do not stay at zero.
    EXPECT_EQ (p->meterLevels().inputRight.load(), p->meterLevels().inputLeft.load());
    EXPECT_EQ (p->meterLevels().outputRight.load(), p->meterLevels().outputLeft.load());
    EXPECT_EQ (p->meterLevels().adjacentLevel.load(), 0.0f);
}

TEST (SignalPath, MeterHoldFallsPerBlock)
{
    auto p = prepared();
    juce::AudioBuffer<float> b (2, block);
    b.clear();
    b.setSample (0, 10, 0.8f);
    b.setSample (1, 20, -0.4f);
    juce::MidiBuffer midi;
    p->processBlock (b, midi);
    // The meter holds the peak of the absolute value, so -0.4 on the right reads 0.4.
    EXPECT_EQ (p->meterLevels().inputLeft.load(), 0.8f);
    EXPECT_EQ (p->meterLevels().inputRight.load(), 0.4f);
    b.clear();
    p->processBlock (b, midi);
    // The hold falls with a time constant of 0.19 s, or 9120 samples. One block of 512 gives
    // exp(-512 / 9120), about 0.945, so 0.8 falls to about 0.756. The test compares exactly, so
    // the processor's own arithmetic has to round the same way.
    const float decay = std::exp (-512.0f / (0.19f * 48000.0f));
    EXPECT_EQ (p->meterLevels().inputLeft.load(), 0.8f * decay);

    // An empty block leaves the meters alone.
    juce::AudioBuffer<float> empty (2, 0);
    const float held = p->meterLevels().inputLeft.load();
    p->processBlock (empty, midi);
    EXPECT_EQ (p->meterLevels().inputLeft.load(), held);
}

TEST (SignalPath, OpenDoorFeedsTheAdjacentMeter)
{
    Processor p;
    set (p, Param::door, 100);
    p.prepareToPlay (rate, block);
    // Forty blocks are about 0.43 s of noise, which gives sound time to pass the door and show on
    // the meter.
    auto b = noiseBuffer (2, 40 * block, 21);
    processInBlocks (p, b, block);
    EXPECT_GT (p.meterLevels().adjacentLevel.load(), 0.001f);
}

TEST (SignalPath, ResetEmptiesTheRooms)
{
    auto p = prepared();
    set (*p, Param::mix, 100);
    auto b = noiseBuffer (2, 8 * block, 2);
    processInBlocks (*p, b, block);
    p->reset();
    juce::AudioBuffer<float> silence (2, block);
    silence.clear();
    processInBlocks (*p, silence, block);
    // Exactly zero, not just quiet: reset must leave nothing in any delay or filter, and it does
    // so without another prepareToPlay.
    EXPECT_EQ (rmsOf (silence, 0, 0, block), 0.0);
}

// Renders a fixed input through the in-process processor and stores input,
// parameter values and output for the host test, which renders the same through the
// built module and must get the same samples.
TEST (SignalPath, WriteReferenceRender)
{
    Processor p;
    set (p, Param::room, 3);
    set (p, Param::decay, 2.5f);
    set (p, Param::mix, 40);
    set (p, Param::door, 50);
    set (p, Param::autoGain, 1);
    set (p, Param::output, -3);
    std::vector<float> normalised;
    // Values are stored normalised and in the order of getParameters, without ids, so whoever
    // reads them back has to rely on that same order.
    for (auto* param : p.getParameters())
        normalised.push_back (param->getValue());
    p.prepareToPlay (rate, block);
    // 76800 samples, or 1.6 s at 48 kHz.
    const auto input = noiseBuffer (2, 150 * block, 777);
    auto output = copyOf (input);
    processInBlocks (p, output, block);

    // The layout is a 32-bit parameter count, that many floats, a 32-bit sample count, then input
    // left, input right, output left and output right as plain floats. Numbers are in the
    // machine's own byte order and nothing marks a version, so writer and reader must change
    // together.
    std::ofstream file (HEARTHVANE_REFERENCE_RENDER, std::ios::binary);
    const auto count = (std::uint32_t) normalised.size();
    const auto samples = (std::uint32_t) input.getNumSamples();
    file.write (reinterpret_cast<const char*> (&count), 4);
    file.write (reinterpret_cast<const char*> (normalised.data()), std::streamsize (count * sizeof (float)));
    file.write (reinterpret_cast<const char*> (&samples), 4);
    const juce::AudioBuffer<float>* buffers[] { &input, &output };
    for (const auto* b : buffers)
        for (int c = 0; c < 2; ++c)
            file.write (reinterpret_cast<const char*> (b->getReadPointer (c)), std::streamsize (samples * sizeof (float)));
    // A stream keeps its error state, so this one check at the end also catches a failed open or
    // an earlier failed write.
    ASSERT_TRUE (file.good());
}

TEST (SignalPath, LevelChangesRampOverExactly35Milliseconds)
{
    // With Mix at 0 the output is the input times the output gain, so the
    // gain ramp can be read straight off the samples.
    for (double sampleRate : { 44100.0, 48000.0 })
    {
        const int ramp = int (std::floor (0.035 * sampleRate)); // 1543 and 1680
        Processor p;
        set (p, Param::mix, 0);
        p.prepareToPlay (sampleRate, block);
        auto warm = noiseBuffer (2, block, 1);
        // One block at the old output gain comes first, so the change below happens during
        // playback and is ramped. Set before prepareToPlay, it would apply at once.
        processInBlocks (p, warm, block);

        set (p, Param::output, -6);
        const auto input = noiseBuffer (2, 8 * block, 2);
        auto out = copyOf (input);
        processInBlocks (p, out, block);
        const float target = outputGainFor (-6.0f);
        // The sample before the ramp's last must still be off the target, and from the last one on
        // the gain is exact. At 48 kHz that is sample 1678 against 1679 and later.
        EXPECT_NE (out.getSample (0, ramp - 2), input.getSample (0, ramp - 2) * target) << sampleRate;
        for (int i = ramp - 1; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i), input.getSample (0, i) * target) << sampleRate << " sample " << i;
    }
}

TEST (SignalPath, EnormousInputNeverBreaksTheRooms)
{
    // The settings that once let one huge sample poison the filters for good.
    auto p = std::make_unique<Processor>();
    for (auto [param, v] : { std::pair { Param::reflection, 100.0f },
                             { Param::output, 12.0f },
                             { Param::width, 100.0f },
                             { Param::clutter, 0.0f },
                             { Param::crooked, 0.0f },
                             { Param::size, 50.0f } })
        set (*p, param, v);
    p->prepareToPlay (rate, block);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, block);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> tiny (-1e-30f, 1e-30f);
    for (int b = 0; b < 4; ++b)
    {
        // Every seventh sample is close to the largest float, about 3.4e38, so adding two of them
        // would overflow. Multiples of 7 are even and odd in turn, so the sign flips from one
        // spike to the next; the samples between are tiny noise.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, (i % 7 == 0) ? (i % 2 == 0 ? 3.0e38f : -3.0e38f) : tiny (rng));
        p->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)) && std::abs (buffer.getSample (c, i)) < 1.0e6f);
    }
    // Then silence: the rooms ring out to nothing within their decay.
    for (int b = 0; b < (int) (4.0 * rate) / block; ++b)
    {
        // Cleared again for each of the 375 blocks (4 s), because processing leaves its output in
        // the same buffer and would otherwise be fed its own tail.
        buffer.clear();
        p->processBlock (buffer, midi);
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (buffer.getMagnitude (c, 0, block), 1.0e-3f);
    // And ordinary sound comes through at ordinary levels, through Mix 0 % as well.
    set (*p, Param::mix, 0);
    buffer.clear();
    for (int b = 0; b < 10; ++b)
    {
        for (int i = 0; i < block; ++i)
            buffer.setSample (0, i, 0.5f), buffer.setSample (1, i, 0.5f);
        p->processBlock (buffer, midi);
    }
    // Ten blocks give the change of Mix time to settle, so the last sample is the input times the
    // output gain of 12 dB: 0.5 * 3.98, about 1.99. A filter still holding a bad value would show
    // here.
    EXPECT_NEAR (buffer.getSample (0, block - 1), 0.5f * std::pow (10.0f, 12.0f / 20.0f), 1e-3f);
}

TEST (SignalPath, InputBoundKeepsOrdinarySamplesExact)
{
    // The bound of 1000 is inclusive: -1000 passes unchanged, while 1000.5 comes back as 1000.
    for (float x : { 0.0f, -0.0f, 1e-38f, 0.5f, -1.0f, 999.0f, -1000.0f, 1.0f + 1e-7f })
        EXPECT_EQ (boundedInput (x), x);
    EXPECT_EQ (boundedInput (1000.5f), 1000.0f);
    EXPECT_EQ (boundedInput (-3.0e38f), -1000.0f);
    // Infinity counts as a broken sample and becomes 0, like NaN; only finite values are held at
    // the bound.
    EXPECT_EQ (boundedInput (std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (boundedInput (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (SignalPath, SilentInstanceSleepsAndWakesAsIfItHadNot)
{
    // Sound, silence long enough to sleep, then sound again: the sleeping
    // instance matches one that never sleeps within 1e-6, writes exact zeros
    // and zero meters while asleep, and wakes for sound or a parameter change.
    struct Case
    {
        const char* what;
        int block, channels;
        void (*setup) (Processor&);
        // May be null, in which case the instance is left to sleep until sound returns.
        void (*whileAsleep) (Processor&); // a change that must wake it
    };
    const Case cases[] = {
        { "defaults, 64-sample blocks", 64, 2, [] (Processor&) {}, nullptr },
        { "auto gain on, loud output, 512-sample blocks", 512, 2,
          [] (Processor& p) {
              set (p, Param::autoGain, 1);
              set (p, Param::output, 12);
              set (p, Param::mix, 60);
          },
          nullptr },
        { "mono, bloom and a new room while asleep", 256, 1, [] (Processor& p) { set (p, Param::decay, 0.5f); },
          [] (Processor& p) {
              set (p, Param::bloom, 1);
              set (p, Param::room, 3);
          } },
        { "freeze while asleep", 128, 2, [] (Processor&) {}, [] (Processor& p) { set (p, Param::freeze, 1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto sleeping = prepared (rate, c.channels);
        auto full = prepared (rate, c.channels);
        // The twin that stays awake gives the output the sleeping one has to match.
        full->allowSleep (false);
        for (auto* p : { sleeping.get(), full.get() })
        {
            c.setup (*p);
            // Prepared a second time, now with the case's own block size and after its settings,
            // so both start with those values settled.
            p->prepareToPlay (rate, c.block);
        }

        // 1 s of noise, 11 s of silence with a whisper at -160 dBFS in it,
        // 1 s of noise and 1 s of silence.
        const int total = (int) (14 * rate);
        const auto noise = noiseBuffer (c.channels, total, 77);
        juce::AudioBuffer<float> input (c.channels, total);
        input.clear();
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < total; ++i)
            {
                const double t = i / rate;
                const bool sounding = t < 1.0 || (t >= 12.0 && t < 13.0);
                const bool whisper = t >= 6.0 && t < 7.0;
                input.setSample (ch, i, sounding ? noise.getSample (ch, i) : whisper ? 1.0e-8f * noise.getSample (ch, i) : 0.0f);
            }

        juce::MidiBuffer midi;
        // wokeForChange is 0 before the change, -1 once it has been made, and then 1 or 0
        // depending on whether the next block woke the instance.
        int asleepBlocks = 0, wokeForChange = 0;
        float largestDifference = 0.0f;
        bool changed = false;
        // A last part shorter than a block is left out: 672000 samples make 1312 blocks of 512
        // with 256 samples over.
        for (int start = 0; start + c.block <= total; start += c.block)
        {
            // Ten seconds is three after the whisper ends and two before the noise returns, so the
            // instance should be asleep and only the parameter change can wake it.
            if (c.whileAsleep != nullptr && ! changed && start >= (int) (10 * rate))
            {
                ASSERT_TRUE (sleeping->isAsleep());
                c.whileAsleep (*sleeping);
                c.whileAsleep (*full);
                changed = true;
                wokeForChange = -1;
            }
            juce::AudioBuffer<float> a (c.channels, c.block), b (c.channels, c.block);
            for (int ch = 0; ch < c.channels; ++ch)
            {
                a.copyFrom (ch, 0, input, ch, start, c.block);
                b.copyFrom (ch, 0, input, ch, start, c.block);
            }
            // Read before processing, because the block itself can change it. Only a block that
            // begins and ends asleep must be exactly zero; one in which the instance falls asleep
            // or wakes is held just to the 1e-6 comparison.
            const bool wasAsleep = sleeping->isAsleep();
            sleeping->processBlock (a, midi);
            full->processBlock (b, midi);
            if (wokeForChange == -1)
                wokeForChange = wasAsleep && ! sleeping->isAsleep() ? 1 : 0;
            if (wasAsleep && sleeping->isAsleep())
            {
                ++asleepBlocks;
                for (int ch = 0; ch < c.channels; ++ch)
                    ASSERT_EQ (a.getMagnitude (ch, 0, c.block), 0.0f);
                for (size_t k = 0; k < 5; ++k)
                    ASSERT_EQ (sleeping->meterLevels()[k].load(), 0.0f);
            }
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.block; ++i)
                    largestDifference = std::max (largestDifference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
            // Checked after each block from 12 s on. All the block sizes divide 576000, so the
            // first block of the returning noise starts right there and must already have woken
            // the instance.
            if (start >= (int) (12 * rate) && start < (int) (13 * rate))
            {
                ASSERT_FALSE (sleeping->isAsleep()) << "asleep during sound at " << start;
            }
        }
        EXPECT_LE (largestDifference, 1.0e-6f);
        // Guards against passing without sleeping: an instance that stayed awake would match its
        // twin perfectly, so more than 3 s of sleep is required.
        EXPECT_GT (asleepBlocks * c.block, (int) (3 * rate)) << "slept too little";
        EXPECT_FALSE (full->isAsleep());
        if (c.whileAsleep != nullptr)
        {
            EXPECT_EQ (wokeForChange, 1) << "a parameter change did not wake it";
        }
        std::printf ("%s: asleep for %.2f s, largest difference %.3g\n", c.what, asleepBlocks * c.block / rate, (double) largestDifference);
    }
}
