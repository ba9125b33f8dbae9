/*
 * Drives a gain stage one sample per channel at a time and checks the gain it returns, along with
 * its target, activity count and dry energy. Each test calls prepare with a rate and the switch's
 * starting state, then feeds levels, mostly through run. The stage carries its state from call to
 * call, so several runs on one stage make one continuous signal, and each case needs a fresh
 * stage.
 */
#include "plugin/AutoGainStage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hearthvane;

namespace
{
// Returns the gain of the last call only, so a test that cares about each call passes 1.
float run (AutoGainStage& stage, int calls, float dryLevel, float processedLevel, float blend, bool on, int channels = 2)
{
    float gain = 1.0f;
    for (int i = 0; i < calls; ++i)
    {
        // The sign flips each call, so the square is constant (0.25 for 0.5) while the mean stays
        // near zero. Both signals share it, so a negative processedLevel stays opposite to a
        // positive dryLevel.
        const float sign = (i & 1) ? 1.0f : -1.0f;
        const float dry[2] { dryLevel * sign, dryLevel * sign };
        const float processed[2] { processedLevel * sign, processedLevel * sign };
        gain = stage.process (dry, processed, channels, blend, on);
    }
    return gain;
}
} // namespace

TEST (AutoGainStage, TimingFollowsSecondsAtEveryRate)
{
    // The same second of the same signal gives the same gain at any rate:
    // every time constant is set in seconds, not in samples.
    const auto gainAfter = [] (double rate, double seconds) {
        AutoGainStage stage;
        stage.prepare (rate, true);
        // Half a second is 24000 calls at 48 kHz and 48000 at 96 kHz.
        return run (stage, (int) (rate * seconds), 0.5f, 0.0f, 0.5f, true);
    };
    for (const double seconds : { 0.2, 0.5, 1.5 })
    {
        const float at48 = gainAfter (48000.0, seconds);
        EXPECT_NEAR (gainAfter (96000.0, seconds), at48, 0.01f) << seconds << " s";
        EXPECT_NEAR (gainAfter (44100.0, seconds), at48, 0.01f) << seconds << " s";
    }
    // The gain moves towards its target over a fraction of a second, not at once.
    EXPECT_LT (gainAfter (48000.0, 0.2), gainAfter (48000.0, 1.5));

    // Rates below 8 kHz count as 8 kHz.
    AutoGainStage slow, eightKilohertz;
    slow.prepare (4000.0, true);
    eightKilohertz.prepare (8000.0, true);
    // Compared every 500 calls, so they must agree on the way and not just at the end. At a true 4
    // kHz, 80 ms would pass after 320 calls, at 8 kHz after 640.
    for (int i = 0; i < 12000; i += 500)
        EXPECT_EQ (run (slow, 500, 0.5f, 0.0f, 0.5f, true), run (eightKilohertz, 500, 0.5f, 0.0f, 0.5f, true)) << i;

    // Prepared off, the switch starts off: no correction until it fades on.
    AutoGainStage off;
    off.prepare (48000.0, false);
    EXPECT_EQ (run (off, 48000, 0.5f, 0.0f, 0.5f, false), 1.0f);
}

TEST (AutoGainStage, UnityWhereNoCorrectionApplies)
{
    struct Case
    {
        const char* what;
        float dry, processed, blend;
        bool on;
    };
    const Case table[] = {
        { "blend 0", 0.5f, 0.0f, 0.0f, true },
        { "switched off since prepare", 0.5f, 0.0f, 0.5f, false },
        { "silent input", 0.0f, 0.3f, 0.5f, true },
        { "NaN blend", 0.5f, 0.0f, std::nanf (""), true },
    };
    for (const auto& c : table)
    {
        AutoGainStage stage;
        stage.prepare (48000.0, c.on);
        // One call at a time, so that a brief departure from 1 fails too. 20000 calls are about
        // 417 ms, far past the 80 ms before a first target.
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ (run (stage, 1, c.dry, c.processed, c.blend, c.on), 1.0f) << c.what << " at " << i;
    }
    AutoGainStage silent;
    silent.prepare (48000.0, true);
    // A processed sound over silent input does not count as activity.
    run (silent, 20000, 0.0f, 0.3f, 0.5f, true);
    EXPECT_EQ (silent.activeSamples(), 0);
}

TEST (AutoGainStage, FirstTargetAfterEightyMillisecondsOfSignal)
{
    AutoGainStage stage;
    stage.prepare (48000.0, true);
    // 80 ms at 48 kHz is 3840 samples. These are calls 0 to 3839, so the target is still
    // untouched.
    run (stage, 3840, 0.5f, 0.0f, 0.5f, true);
    EXPECT_EQ (stage.targetDecibels(), 0.0);
    EXPECT_EQ (stage.activeSamples(), 3840);
    run (stage, 1, 0.5f, 0.0f, 0.5f, true); // call 3840 is a multiple of 64
    // With the processed sound silent, a blend of 0.5 leaves half the dry amplitude and a quarter
    // of its energy, so 6.02 dB is wanted.
    EXPECT_NEAR (stage.targetDecibels(), -10.0 * std::log10 (0.25), 1e-9);
}

TEST (AutoGainStage, ActivityEndsTenMillisecondsAfterTheInput)
{
    AutoGainStage stage;
    stage.prepare (48000.0, true);
    run (stage, 1000, 0.5f, 0.0f, 0.5f, true);
    run (stage, 2000, 0.0f, 0.0f, 0.5f, true);
    // 10 ms is 480 samples. The expected count takes the last sounding sample as the first of
    // them, so 479 of the 2000 silent calls still count.
    EXPECT_EQ (stage.activeSamples(), 1000 + 479);
}

TEST (AutoGainStage, GainLimitsAndBlendCap)
{
    struct Case
    {
        float processed, blend;
        double expectedDb;
    };
    // The mix is dry times (1 - blend) plus processed times blend, and the gain wanted is dry over
    // mix. First row: 0.5 over 0.05, +20 dB. Fourth: 0.5 over 5, -20 dB, held at -12. Fifth: 0.25
    // - 0.25 = 0, where unity is expected and not a boost of silence. Last: 0.02 / 0.05 = 0.4 of
    // 0.175 dB, so 0.07 dB.
    const Case table[] = {
        { 0.0f, 0.9f, 12.0 }, // +20 dB wanted, +12 dB given
        { 0.0f, 0.32f, -20.0 * std::log10 (1.0 - 0.32) }, // capped by the blend: 3.35 dB
        { 0.0f, 0.5f, -20.0 * std::log10 (0.5) }, // 6.02 dB
        { 5.0f, 1.0f, -12.0 }, // cuts are not capped by the blend
        { -0.5f, 0.5f, 0.0 }, // room sound cancels the dry sound
        { 0.0f, 0.02f, 0.4 * -20.0 * std::log10 (0.98) }, // scaled down below a 5 % blend
    };
    for (const auto& c : table)
    {
        AutoGainStage stage;
        stage.prepare (48000.0, true);
        // Three seconds let the gain settle to within 0.02 dB.
        const float gain = run (stage, 48000 * 3, 0.5f, c.processed, c.blend, true);
        EXPECT_NEAR (20.0 * std::log10 (gain), c.expectedDb, 0.02) << "blend " << c.blend << " processed " << c.processed;
    }
}

TEST (AutoGainStage, MonoMeasuresOnlyTheLeftEntries)
{
    AutoGainStage mono, reference;
    mono.prepare (48000.0, true);
    reference.prepare (48000.0, true);
    for (int i = 0; i < 10000; ++i)
    {
        // The two inputs differ only in the right entries, so the gains must be exactly equal.
        const float dryA[2] { 0.5f, 9.0f }, dryB[2] { 0.5f, 0.0f };
        const float wetA[2] { 0.1f, -7.0f }, wetB[2] { 0.1f, 0.0f };
        ASSERT_EQ (mono.process (dryA, wetA, 1, 0.4f, true), reference.process (dryB, wetB, 1, 0.4f, true));
    }
}

TEST (AutoGainStage, ExtremeSamplesAreClampedOrSilenced)
{
    AutoGainStage stage;
    stage.prepare (48000.0, true);
    for (int i = 0; i < 48000; ++i)
    {
        const float dry[2] { 1e30f, std::nanf ("") };
        const float processed[2] { -std::numeric_limits<float>::infinity(), 1e20f };
        const float g = stage.process (dry, processed, 2, 0.7f, true);
        ASSERT_TRUE (std::isfinite (g));
        // 10 to the power 0.6 is about 3.98, the +12 dB limit, and the next line holds the -12 dB
        // one; the small factors allow for float rounding.
        ASSERT_LE (g, std::pow (10.0f, 0.6f) * 1.0001f);
        ASSERT_GE (g, std::pow (10.0f, -0.6f) * 0.9999f);
    }
    EXPECT_TRUE (std::isfinite (stage.dryEnergyNow()));
    // 1e30 squared is 1e60, so this bound holds only if such a sample is cut down or dropped
    // before it is measured.
    EXPECT_LE (stage.dryEnergyNow(), 256.0);
}
