// The stage after the rooms: its steady path, which runs both channels side
// by side while the filters and the blend stand still, against the
// per-sample path given the same values, to the bit.
#include "plugin/OutputStage.h"
#include "support/ReferenceFile.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hearthvane;

TEST (OutputStage, TheSteadyPathMatchesThePerSampleOne)
{
    struct Case
    {
        int count, channels;
        bool autoGainOn;
        float mix, directGain;
    };
    // The rows vary block length down to a single sample, mono against stereo, and auto gain on
    // against off.
    const Case table[] {
        { 128, 2, false, 0.32f, 0.4f }, { 64, 2, true, 0.32f, 0.4f },   { 3, 2, false, 0.8f, 0.1f },
        { 1, 2, true, 0.5f, 0.9f },     { 128, 1, false, 0.32f, 0.4f }, { 37, 1, true, 1.0f, 0.0f },
    };
    for (const auto& c : table)
    {
        // Each path gets a stage of its own, prepared alike and fed the same blocks in the same
        // order, so nothing one keeps between calls can reach the other.
        OutputStage steady, perSample;
        for (auto* s : { &steady, &perSample })
            s->prepare (48000.0, c.autoGainOn);
        const auto noise = testing_support::fixedNoise (2 * 48000, 5);
        OutputStage::Signals in {};
        OutputStage::Controls controls {};
        // Holding one value per control across the whole stretch is what entitles the first call
        // below to raise the steady flag.
        for (int i = 0; i < OutputStage::stretch; ++i)
        {
            controls.highPassCoef[i] = 0.01f, controls.lowPassCoef[i] = 0.8f, controls.directGain[i] = c.directGain;
            controls.mix[i] = c.mix, controls.bypass[i] = 0.0f, controls.outputGain[i] = 0.7f;
        }
        // With one channel the right pointer passed is null, so aR and bR keep their starting
        // zeros and still compare equal.
        std::vector<float> aL ((size_t) c.count), aR (aL), bL (aL), bR (aL);
        // A block takes count samples for dry and the next count for wet, so a count of 128 moves
        // on by 256. The strict comparison leaves out a block that would end exactly where the
        // noise does.
        for (size_t at = 0; at + 2 * (size_t) c.count < noise.size(); at += 2 * (size_t) c.count)
        {
            for (int i = 0; i < c.count; ++i)
            {
                in.dry[0][i] = noise[at + (size_t) i], in.dry[1][i] = 0.5f * in.dry[0][i];
                in.wet[0][i] = noise[at + (size_t) (c.count + i)], in.wet[1][i] = -0.7f * in.wet[0][i];
            }
            float steadyPeaks[2] {}, perSamplePeaks[2] {};
            controls.steady = true;
            const float g1 = steady.process (in, controls, c.count, c.channels, c.autoGainOn, aL.data(),
                                             c.channels == 2 ? aR.data() : nullptr, steadyPeaks);
            // Only this flag differs between the two calls.
            controls.steady = false;
            const float g2 = perSample.process (in, controls, c.count, c.channels, c.autoGainOn, bL.data(),
                                                c.channels == 2 ? bR.data() : nullptr, perSamplePeaks);
            const auto where = "count " + std::to_string (c.count) + ", " + std::to_string (c.channels) + " channels, auto gain "
                + (c.autoGainOn ? "on" : "off") + ", sample " + std::to_string (at);
            // Compared without a tolerance, and the first block that differs ends the test, its
            // place named by the message.
            ASSERT_EQ (aL, bL) << where;
            ASSERT_EQ (aR, bR) << where;
            ASSERT_EQ (steadyPeaks[0], perSamplePeaks[0]) << where;
            ASSERT_EQ (steadyPeaks[1], perSamplePeaks[1]) << where;
            ASSERT_EQ (g1, g2) << where;
        }
    }
}
