/*
 * Tests the room model and its delay lines by feeding in known signals and checking sound, levels
 * and inner state. RoomModelProbe gives access to glide targets, feedback and line contents that
 * the output alone would not show. A model is prepared for a rate first; update() then sets new
 * targets, and the current values glide there while samples are processed, so a change has to be
 * followed by rendering before it is heard in full. Sound and glides carry over from one render to
 * the next until clear().
 */
#include "engine/RoomModel.h"
#include "engine/RoomModelProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

using namespace hearthvane;

namespace
{
std::unique_ptr<RoomModel> preparedModel (double rate, const RoomSnapshot& s = {})
{
    auto m = std::make_unique<RoomModel>();
    m->prepare (rate, s);
    return m;
}

struct Rendered
{
    std::vector<float> left, right, adjacent;
};

// Runs the model one sample at a time over inL's length plus extra samples of silence; a shorter
// inR is filled up with zeros. The model keeps its state between calls, so a second render
// continues where the first stopped, while the returned vectors start again at index 0.
Rendered render (RoomModel& m, const std::vector<float>& inL, const std::vector<float>& inR, size_t extra = 0)
{
    Rendered out;
    const size_t n = inL.size() + extra;
    for (size_t i = 0; i < n; ++i)
    {
        const float l = i < inL.size() ? inL[i] : 0.0f;
        const float r = i < inR.size() ? inR[i] : 0.0f;
        const auto e = m.processSample (l, r);
        out.left.push_back (e.wetLeft);
        out.right.push_back (e.wetRight);
        out.adjacent.push_back (e.adjacentLevel);
    }
    return out;
}

std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Covers from up to but not including to; to must be greater than from, or the division is by
// zero, and at most v.size(). Squares are summed in double so that long tails at low level keep
// their precision.
double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double (v[i]) * v[i];
    return std::sqrt (sum / double (to - from));
}
} // namespace

TEST (DelayLines, ReadOnlyWhatWasWrittenSinceTheLastClear)
{
    QuadDelayLine quad;
    StereoDelayLine stereo;
    quad.prepare (8);
    stereo.prepare (8);
    // Each lane gets a different function of v, so a read from the wrong lane or channel shows: v
    // = 1 is stored as 1, -1, 2 and 11.
    const auto write = [&] (float v) {
        quad.write (Float4::of (v, -v, 2.0f * v, 10.0f + v));
        stereo.write (v, -v);
    };
    // After writing 1 to 5, delay 1 is the newest value, 5, and delay 5 the oldest, 1, which lane
    // 2 holds as 2 and lane 3 as 11.
    for (int i = 1; i <= 5; ++i)
        write (float (i));
    EXPECT_EQ (quad.read (0, 1), 5.0f);
    EXPECT_EQ (quad.read (1, 1), -5.0f);
    EXPECT_EQ (quad.read (2, 5), 2.0f);
    EXPECT_EQ (quad.read (3, 5), 11.0f);
    EXPECT_EQ (quad.read (3, 6), 0.0f); // never written
    EXPECT_EQ (stereo.read (5, 0), 1.0f);
    EXPECT_EQ (stereo.read (5, 1), -1.0f);
    EXPECT_EQ (stereo.read (6, 1), 0.0f);
    const auto tap = quad.tapAt (1.25f);
    EXPECT_EQ (tap.whole, 1u);
    EXPECT_EQ (tap.fraction, 0.25f);
    quad.clear();
    stereo.clear();
    EXPECT_EQ (quad.read (0, 1), 0.0f); // old contents are unreadable at once
    EXPECT_EQ (stereo.read (1, 0), 0.0f);
    // One write makes delay 1 readable and no more: lane 3 gives 10 + 9 = 19, while delay 2 would
    // reach back to before the clear and reads as zero.
    write (9.0f);
    EXPECT_EQ (quad.read (3, 1), 19.0f);
    EXPECT_EQ (quad.read (0, 2), 0.0f);
    // Twenty writes go round the 8 slots more than twice. The last value is 19, so delay m holds
    // 20 - m.
    for (int i = 0; i < 20; ++i)
        write (float (i));
    EXPECT_TRUE (quad.isFull());
    EXPECT_EQ (quad.length(), 8u);
    // Wrapped around the buffer, and contiguous through the mirror.
    for (std::uint64_t m = 1; m < 8; ++m)
    {
        // newest() points one past the latest sample, so index -1 is delay 1. Seven samples back
        // must be reachable by plain pointer steps, with no wrapping by the caller.
        EXPECT_EQ (quad.read (2, m), 2.0f * float (20 - m));
        EXPECT_EQ (quad.newest (2)[-static_cast<std::ptrdiff_t> (m)], 2.0f * float (20 - m));
        EXPECT_EQ (stereo.newest (1)[-static_cast<std::ptrdiff_t> (m)], -float (20 - m));
    }
}

TEST (RoomModel, LineLengthsForCommonRates)
{
    // The numbers fit 0.21 s plus 4 samples for a late line and 0.22 s plus 4 for the early one:
    // at 48 kHz, 10080 + 4 and 10560 + 4.
    struct Case
    {
        float rate;
        size_t late, early;
    };
    for (auto c : { Case { 44100.0f, 9265, 9706 }, Case { 48000.0f, 10084, 10564 } })
    {
        EXPECT_EQ (RoomModel::lateLineLength (c.rate), c.late) << c.rate;
        EXPECT_EQ (RoomModel::earlyLineLength (c.rate), c.early) << c.rate;
        auto m = preparedModel (c.rate);
        EXPECT_EQ (RoomModelProbe::lateLines (*m, 1).length(), c.late);
        EXPECT_EQ (RoomModelProbe::earlyLine (*m).length(), c.early);
    }
}

TEST (RoomModel, KitchenDefaultTargetsAt48k)
{
    auto m = preparedModel (48000.0);
    const auto room = RoomModelProbe::lateRoom (*m, 0);
    // A 35 ms glide: 1680 samples.
    EXPECT_NEAR (RoomModelProbe::glideCoefficient (*m), 0.000595033f, 1e-9f);
    // Darkness 0.417 puts the damping's corner near 4.66 kHz.
    EXPECT_NEAR (room.dampCoefTarget, 0.457f, 0.001f);
    EXPECT_NEAR (room.delayTarget[0], 697.0f, 1.0f);
    EXPECT_NEAR (room.delayTarget[0] / 48.0f, 14.5f, 0.05f);
    EXPECT_NEAR (room.delayTarget[3] / 48.0f, 36.7f, 0.05f);
    // One pass of a line must lose its share of 60 dB: 10^(-3 * delay / T60). With T60 = 0.82 *
    // 1.4 = 1.148 s, 14.5 ms gives 0.916 and 36.7 ms gives 0.802.
    EXPECT_NEAR (room.feedbackTarget[0], 0.916f, 0.001f);
    EXPECT_NEAR (room.feedbackTarget[3], 0.802f, 0.001f);
    EXPECT_FLOAT_EQ (room.sendTarget, 0.9f);
    // Prepare starts settled.
    EXPECT_EQ (room.delay, room.delayTarget);
    EXPECT_EQ (room.feedback, room.feedbackTarget);
    EXPECT_EQ (RoomModelProbe::directGainNow (*m), RoomModelProbe::directGainAim (*m));
}

TEST (RoomModel, DecayAndDarknessLimits)
{
    RoomSnapshot porch;
    porch.room = 5;
    porch.decay = 0.15f;
    // The Porch's 0.26 of the shortest Decay is below the 0.07 s floor: its
    // first line (22 ms) loses 60 dB in 0.07 s.
    auto m = preparedModel (48000.0, porch);
    EXPECT_NEAR (RoomModelProbe::lateRoom (*m, 0).feedbackTarget[0], 0.11431f, 0.00001f);
    // 0.26 * 0.2 = 0.052 s is still under the 0.07 s floor, so the longer Decay must not move the
    // target.
    porch.decay = 0.2f;
    m->update (porch);
    EXPECT_NEAR (RoomModelProbe::lateRoom (*m, 0).feedbackTarget[0], 0.11431f, 0.00001f);

    // Full Damp and Clutter in the Parlor reach the darkest limit, 0.95: a
    // corner near 1.2 kHz, the same in both rooms.
    RoomSnapshot parlor;
    parlor.room = parlor.adjacent = 1;
    parlor.damp = parlor.clutter = 1.0f;
    m->update (parlor);
    EXPECT_NEAR (RoomModelProbe::lateRoom (*m, 0).dampCoefTarget, 0.14508f, 0.00001f);
    EXPECT_EQ (RoomModelProbe::lateRoom (*m, 0).dampCoefTarget, RoomModelProbe::lateRoom (*m, 1).dampCoefTarget);
    parlor.damp = 0.9f;
    m->update (parlor);
    EXPECT_NEAR (RoomModelProbe::lateRoom (*m, 0).dampCoefTarget, 0.14508f, 0.00001f);
}

TEST (RoomModel, UpdateMovesTargetsButNotCurrentValues)
{
    auto m = preparedModel (48000.0);
    const auto delayBefore = RoomModelProbe::lateRoom (*m, 0).delay;
    RoomSnapshot s;
    s.size = 2.0f;
    s.listenerX = 0.1f;
    m->update (s);
    EXPECT_EQ (RoomModelProbe::lateRoom (*m, 0).delay, delayBefore);
    EXPECT_NE (RoomModelProbe::lateRoom (*m, 0).delayTarget, delayBefore);
    // One sample takes one glide step: the current delay covers the fraction g, about 0.0006 at 48
    // kHz, of the way to its target. A jump in delay would be heard as a click.
    m->processSample (0.0f, 0.0f);
    const float g = RoomModelProbe::glideCoefficient (*m);
    EXPECT_FLOAT_EQ (RoomModelProbe::lateRoom (*m, 0).delay[0],
                     delayBefore[0] + (RoomModelProbe::lateRoom (*m, 0).delayTarget[0] - delayBefore[0]) * g);
}

TEST (RoomModel, HadamardMixKeepsEnergyWhenHeld)
{
    // A held room's loop: the halved Hadamard mix through a gain of 0.99999.
    const LineValues y { 0.3f, -0.7f, 0.2f, 0.5f };
    const float held = 0.99999f;
    float v[4];
    (Float4::of (y[0], y[1], y[2], y[3]).hadamardHalf() * Float4::fill (held)).store (v);
    // The 4 by 4 Hadamard matrix of plus and minus ones doubles a vector's length, so halving it
    // keeps the energy, here 0.87. What remains is the gain, which enters the energy squared.
    double in = 0.0, out = 0.0;
    for (size_t j = 0; j < 4; ++j)
    {
        in += double (y[j]) * y[j];
        out += double (v[j]) * v[j];
    }
    EXPECT_NEAR (out / in, 0.99999 * 0.99999, 1e-6);
}

TEST (RoomModel, ClearGivesTheSameOutputAsAFreshModel)
{
    const unsigned seed = 20261215;
    SCOPED_TRACE ("noise seed " + std::to_string (seed));
    auto used = preparedModel (48000.0);
    const auto n = noise (48000, seed);
    render (*used, n, n);
    used->clear();

    auto fresh = preparedModel (48000.0);
    std::vector<float> impulse (1, 1.0f);
    const auto a = render (*used, impulse, impulse, 24000);
    const auto b = render (*fresh, impulse, impulse, 24000);
    // Equality is exact, so clear() has to reset filters and glides as well as the lines; a trace
    // of the earlier second of noise in either would change the bits.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (RoomModel, ClearLeavesNoBurstOfOldSound)
{
    auto m = preparedModel (48000.0);
    const auto n = noise (24000, 7);
    render (*m, n, n);
    m->clear();
    // The first reflection tap is several hundred samples away: silence until then.
    const auto after = render (*m, {}, {}, 200);
    for (float v : after.left)
        EXPECT_EQ (v, 0.0f);
}

TEST (RoomModel, ClosedDoorKeepsTheAdjacentRoomSilent)
{
    auto m = preparedModel (48000.0);
    const auto n = noise (48000, 11);
    const auto out = render (*m, n, n);
    for (float v : out.adjacent)
        ASSERT_EQ (v, 0.0f);
    // The output level alone could hide sound that has entered the room but is not let out, so the
    // adjacent room's own lines are read too, back to 1999 samples.
    for (size_t j = 0; j < 4; ++j)
        for (std::uint64_t d = 1; d < 2000; ++d)
            ASSERT_EQ (RoomModelProbe::lateLines (*m, 1).read (j, d), 0.0f);

    RoomSnapshot open;
    open.door = 1.0f;
    m->update (open);
    const auto opened = render (*m, n, n);
    EXPECT_GT (*std::max_element (opened.adjacent.begin(), opened.adjacent.end()), 0.001f);
}

TEST (RoomModel, MonoInputWithZeroWidthGivesIdenticalChannels)
{
    // Width 0 and equal inputs leave no difference between the sides, and the open door brings the
    // adjacent room into the check. Exact equality demands that both channels come out of the same
    // arithmetic.
    RoomSnapshot s;
    s.width = 0.0f;
    s.door = 0.6f;
    auto m = preparedModel (48000.0, s);
    const auto n = noise (24000, 3);
    const auto out = render (*m, n, n, 24000);
    EXPECT_EQ (out.left, out.right);
}

TEST (RoomModel, ReflectionZeroSilencesEarlyPartOnly)
{
    RoomSnapshot s;
    s.reflection = 0.0f;
    auto m = preparedModel (48000.0, s);
    // Before the shortest late line has come round, everything heard is early sound.
    const size_t firstLate = size_t (RoomModelProbe::lateRoom (*m, 0).delay[0]);
    const auto out = render (*m, std::vector<float> (1, 1.0f), std::vector<float> (1, 1.0f), 2 * firstLate);
    for (size_t i = 0; i < firstLate; ++i)
        ASSERT_EQ (out.left[i], 0.0f);
    EXPECT_GT (rms (out.left, firstLate, out.left.size()), 0.0);
}

TEST (RoomModel, DecayTimeMatchesTheRoom)
{
    // Kitchen at Decay 1.4 s: the late tail loses 60 dB in about 0.82 * 1.4 s.
    // The damping filter takes the highs faster, so measure the low band's slope
    // between -10 and -40 dB of its backward-integrated energy.
    constexpr double rate = 48000.0;
    RoomSnapshot s;
    s.reflection = 0.0f;
    auto m = preparedModel (rate, s);
    const auto out = render (*m, std::vector<float> (1, 1.0f), std::vector<float> (1, 1.0f), size_t (3 * rate));

    std::vector<double> low (out.left.size());
    double state = 0.0;
    const double coef = 1.0 - std::exp (-2.0 * M_PI * 500.0 / rate);
    for (size_t i = 0; i < low.size(); ++i)
        low[i] = state += (double (out.left[i]) + out.right[i] - state) * coef;

    // energy[i] is the sum of the squares from i to the end, so it never rises with i where the
    // raw signal swings. The extra last entry stays 0 and starts the backward sum.
    std::vector<double> energy (low.size() + 1, 0.0);
    for (size_t i = low.size(); i-- > 0;)
        energy[i] = energy[i + 1] + low[i] * low[i];
    // Finds the first sample at which the remaining energy has reached db relative to the total.
    // The search stops at the latest at the final entry, which is 0.
    auto timeAt = [&] (double db) {
        const double level = energy[0] * std::pow (10.0, db / 10.0);
        size_t i = 0;
        while (energy[i] > level)
            ++i;
        return double (i) / rate;
    };
    // The 30 dB between the two points, doubled, stand for 60 dB. Starting at -10 leaves out the
    // build-up, and stopping at -40 stays clear of the end, where the cut-off render bends the
    // curve.
    const double t60 = (timeAt (-40.0) - timeAt (-10.0)) * 2.0;
    std::printf ("Kitchen low-band T60 %.3f s (target %.3f s)\n", t60, 0.82 * 1.4);
    EXPECT_NEAR (t60, 0.82 * 1.4, 0.15 * 0.82 * 1.4);
}

TEST (RoomModel, FreezeHoldsTheTailAndReleasesIt)
{
    constexpr double rate = 48000.0;
    auto m = preparedModel (rate);
    const auto n = noise (size_t (rate / 2), 5);
    render (*m, n, n);

    RoomSnapshot frozen;
    frozen.freeze = true;
    m->update (frozen);
    // The half second of noise ends at 0.5 s and silence follows to 3.5 s, so both windows below
    // hear the held tail alone.
    const auto held = render (*m, n, n, size_t (3 * rate)); // input keeps playing, but is faded out
    EXPECT_EQ (RoomModelProbe::freezeAmount (*m), 1.0f);
    const double early = rms (held.left, size_t (1.0 * rate), size_t (1.5 * rate));
    const double late = rms (held.left, size_t (3.0 * rate), size_t (3.5 * rate));
    std::printf ("frozen level %.4f then %.4f\n", early, late);
    // The floor of 0.01 rules out a hold of silence, which would also look steady. After that, two
    // windows two seconds apart may differ by 5 percent.
    EXPECT_GT (early, 0.01);
    EXPECT_NEAR (late / early, 1.0, 0.05);

    m->update (RoomSnapshot {});
    const auto released = render (*m, {}, {}, size_t (2 * rate));
    EXPECT_LT (rms (released.left, size_t (1.5 * rate), size_t (2 * rate)), early * 0.01);
}

TEST (RoomModel, ExtremesStayFiniteAndBoundedAtEveryRate)
{
    for (double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        RoomSnapshot s;
        s.room = 2;
        s.bloom = true;
        s.decay = 8.0f;
        s.door = 1.0f;
        s.size = 2.0f;
        s.crooked = 1.0f;
        auto m = preparedModel (rate, s);
        const auto n = noise (size_t (rate * 0.5), 9);
        auto out = render (*m, n, n, size_t (rate * 2));
        s.freeze = true;
        m->update (s);
        auto frozen = render (*m, n, n, size_t (rate * 2));
        for (const auto* v : { &out.left, &out.right, &frozen.left, &frozen.right })
            for (float x : *v)
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 60.0f) << "rate " << rate;
        // The line contents are bounded too, for both rooms, since a loop could grow inside before
        // the output shows it.
        for (size_t r = 0; r < 2; ++r)
            for (size_t j = 0; j < 4; ++j)
                ASSERT_LE (std::abs (RoomModelProbe::lateLines (*m, r).read (j, 1)), 3.0f);

        // Bloom stretches the tail but never holds it: once the input stops
        // and Freeze is off, the longest room at its longest decay still falls.
        s.freeze = false;
        m->update (s);
        // The windows start a second after the release, giving Freeze time to let go; by the 5 to
        // 6 s window the level must have dropped by more than a tenth.
        const auto tail = render (*m, {}, {}, size_t (rate * 6));
        const auto early = rms (tail.left, size_t (rate * 1), size_t (rate * 2));
        const auto late = rms (tail.left, size_t (rate * 5), size_t (rate * 6));
        EXPECT_GT (early, 0.0) << "rate " << rate;
        EXPECT_LT (late, early * 0.9) << "rate " << rate;
    }
}

TEST (RoomModel, UnpreparedModelIsSilent)
{
    RoomModel m;
    const auto e = m.processSample (1.0f, 1.0f);
    EXPECT_EQ (e.wetLeft, 0.0f);
    EXPECT_EQ (e.wetRight, 0.0f);
}

TEST (RoomModel, ShortcutsChangeNoSampleAtAnyRateBlockOrMotion)
{
    // The model skips glides that stand still, runs a shut, silent adjacent
    // room as zeros, runs steady stretches four frames at a time, and runs
    // four frames at a time while only the listener, the source, the width
    // or the early sound's levels glide. A twin denied every shortcut must
    // match it to the bit, at every rate and block size, while things stand
    // still and while they move, and after what a user does while playing:
    // the shortcuts come back once the change has come to rest.
    using Path = RoomModelProbe::Path;
    struct Ends
    {
        Path path;
        bool open;
    };
    struct Phase
    {
        const char* what;
        double seconds;
        // The snapshot at time t (0 to 1) through the phase.
        void (*set) (RoomSnapshot&, float t);
        bool clearFirst = false;
        // The way the phase's last block ends, where it matters.
        std::optional<Ends> ends = {};
    };
    // The phases run in order on the same pair of models, so each later one starts from the sound
    // and the glides the one before left behind. Moving or removing one changes what the next
    // tests.
    const Phase phases[] = {
        { "defaults, at rest", 0.8, [] (RoomSnapshot&, float) {} },
        { "listener walking", 0.5, [] (RoomSnapshot& s, float t) { s.listenerX = 0.2f + 0.6f * t; } },
        { "another room, door open", 0.8,
          [] (RoomSnapshot& s, float) { s.room = 3, s.size = 1.5f, s.door = 0.7f, s.width = 0.35f, s.listenerX = 0.8f; } },
        { "source walking through the open door", 0.5,
          [] (RoomSnapshot& s, float t) {
              s.room = 3, s.size = 1.5f, s.door = 0.7f, s.width = 0.35f, s.listenerX = 0.8f, s.sourceX = 0.2f + 0.5f * t;
          } },
        { "listener jumping through the open door, then gliding", 0.4,
          [] (RoomSnapshot& s, float t) {
              s.room = 3, s.size = 1.5f, s.door = 0.7f, s.width = 0.35f, s.listenerX = t < 0.5f ? 0.05f : 0.95f, s.sourceY = 0.9f;
          } },
        { "width, clutter and reflection gliding as the source walks", 0.4,
          [] (RoomSnapshot& s, float t) {
              s.room = 3, s.size = 1.5f, s.door = 0.7f, s.width = 1.0f - t, s.clutter = t, s.reflection = 0.2f + 0.8f * t,
              s.sourceX = 0.8f - 0.5f * t;
          } },
        { "door closing, source walking", 0.4,
          [] (RoomSnapshot& s, float t) {
              s.room = 3, s.size = 1.5f, s.door = 0.7f * (1.0f - t), s.width = 0.35f, s.sourceY = 0.3f + 0.4f * t;
          } },
        { "shut on a ringing room", 0.6, [] (RoomSnapshot& s, float) { s.room = 3, s.size = 1.5f, s.width = 0.35f; } },
        { "reflection swelling, nothing else moving", 0.3,
          [] (RoomSnapshot& s, float t) { s.room = 3, s.size = 1.5f, s.width = 0.35f, s.reflection = 0.5f + 0.5f * t; } },
        { "shut, both jumping, then gliding", 0.5,
          [] (RoomSnapshot& s, float t) {
              s.room = 3, s.size = 1.5f, s.width = 0.35f, s.listenerY = t < 0.3f ? 0.9f : 0.1f, s.sourceX = t < 0.3f ? 0.1f : 0.9f;
          } },
        { "frozen, door ajar", 0.4, [] (RoomSnapshot& s, float) { s.room = 2, s.size = 2.0f, s.door = 0.3f, s.freeze = true; } },
        { "thawed and bloomed", 0.6, [] (RoomSnapshot& s, float) { s.room = 2, s.size = 2.0f, s.door = 0.3f, s.bloom = true; } },
        { "cleared, bloom let go", 0.8, [] (RoomSnapshot& s, float) { s.room = 5, s.size = 0.6f; }, true },
        // Histories: a change while playing, then motion. A short decay lets
        // the adjacent room die away within the phase.
        { "opened while playing", 0.5, [] (RoomSnapshot& s, float) { s.room = 1, s.decay = 0.3f, s.door = 0.8f; }, false,
          Ends { Path::steady, true } },
        { "the listener walks by the open door", 0.3,
          [] (RoomSnapshot& s, float t) { s.room = 1, s.decay = 0.3f, s.door = 0.8f, s.listenerX = 0.3f + 0.5f * t; }, false,
          Ends { Path::moving, true } },
        { "shut, and the adjacent room dies away", 2.0, [] (RoomSnapshot& s, float) { s.room = 1, s.decay = 0.3f; }, false,
          Ends { Path::steady, false } },
        { "the listener walks by the shut door", 0.3,
          [] (RoomSnapshot& s, float t) { s.room = 1, s.decay = 0.3f, s.listenerX = 0.8f - 0.5f * t; }, false,
          Ends { Path::moving, false } },
        { "Bloom pressed and let go, then the source walks", 1.2,
          [] (RoomSnapshot& s, float t) {
              // Bloom is let go at 0.3, then the controls rest until 0.75 so the glides can settle
              // before the walk. The source ends near 0.24 + 2 * 0.25 = 0.74, which the next phase
              // keeps so that it does not jump.
              s.room = 1, s.decay = 0.3f, s.listenerX = 0.3f, s.bloom = t < 0.3f,
              s.sourceX = t < 0.75f ? 0.24f : 0.24f + 2.0f * (t - 0.75f);
          },
          false, Ends { Path::moving, false } },
        { "Freeze on and off, then the listener walks", 1.0,
          [] (RoomSnapshot& s, float t) {
              s.room = 1, s.decay = 0.3f, s.sourceX = 0.74f, s.freeze = t < 0.3f,
              s.listenerX = t < 0.75f ? 0.3f : 0.3f + 2.0f * (t - 0.75f);
          },
          false, Ends { Path::moving, false } },
        { "another room, then nothing moves", 1.0,
          [] (RoomSnapshot& s, float) { s.room = 5, s.decay = 0.3f, s.sourceX = 0.74f, s.listenerX = 0.8f; }, false,
          Ends { Path::steady, false } },
    };
    struct Run
    {
        double rate;
        int block;
    };
    // Every rate and every block size, without running every pair.
    for (const auto run :
         { Run { 44100.0, 128 }, Run { 44100.0, 1 }, Run { 48000.0, 3 }, Run { 48000.0, 511 }, Run { 96000.0, 64 }, Run { 96000.0, 128 } })
    {
        auto fast = preparedModel (run.rate);
        auto twin = preparedModel (run.rate);
        RoomModelProbe::denyShortcuts (*twin);
        const auto input = noise (44100, 17);
        std::vector<float> left ((size_t) run.block), right ((size_t) run.block), fastL (left), fastR (left), twinL (left), twinR (left);
        size_t sample = 0;
        int steadyBlocks = 0, movingBlocks = 0;
        for (const auto& phase : phases)
        {
            if (phase.clearFirst)
            {
                fast->clear();
                twin->clear();
            }
            const auto blocks = (int) (phase.seconds * run.rate) / run.block;
            for (int k = 0; k < blocks; ++k)
            {
                // Starts from the defaults for each block, so a phase must repeat every setting it
                // wants to keep. A phase that leaves out door shuts it, as the ringing room phase
                // does.
                RoomSnapshot s;
                phase.set (s, (float) k / (float) blocks);
                fast->update (s);
                twin->update (s);
                // The input loops over the noise and runs on across phases instead of starting
                // again. The right channel is 0.3 of the left, so swapped channels or a mono
                // shortcut would show.
                for (size_t i = 0; i < left.size(); ++i)
                {
                    left[i] = input[(sample + i) % input.size()];
                    right[i] = 0.3f * left[i];
                }
                const float fastPeak = fast->processBlock (left.data(), right.data(), fastL.data(), fastR.data(), run.block);
                // A block that ends steady ran its end on a steady path.
                steadyBlocks += RoomModelProbe::way (*fast).path == RoomModelProbe::Path::steady ? 1 : 0;
                // A block that ends gliding outside the rooms ends on a moving run.
                movingBlocks += RoomModelProbe::way (*fast).path == RoomModelProbe::Path::moving ? 1 : 0;
                const float twinPeak = twin->processBlock (left.data(), right.data(), twinL.data(), twinR.data(), run.block);
                const auto where = [&] {
                    return std::string (phase.what) + " at " + std::to_string ((int) run.rate) + " Hz in blocks of "
                        + std::to_string (run.block) + ", sample " + std::to_string (sample);
                };
                // Compared with no tolerance, and stopped at the first difference: after one wrong
                // sample the feedback would spread it, and later reports would say little.
                ASSERT_EQ (fastL, twinL) << where();
                ASSERT_EQ (fastR, twinR) << where();
                ASSERT_EQ (fastPeak, twinPeak) << where();
                sample += left.size();
                // Only the phase's last block is checked, since earlier ones may still be gliding
                // or ringing from the change.
                if (k == blocks - 1 && phase.ends)
                {
                    const auto way = RoomModelProbe::way (*fast);
                    EXPECT_EQ (way.path, phase.ends->path) << where();
                    EXPECT_EQ (way.open, phase.ends->open) << where();
                }
            }
        }
        // The shortcuts were taken, in the still phases.
        EXPECT_GT (steadyBlocks, 0) << run.rate << " Hz, blocks of " << run.block;
        // Equal output alone would also come from a model that takes no shortcut, so the count
        // must show that moving runs happened.
        EXPECT_GT (movingBlocks, 0) << run.rate << " Hz, blocks of " << run.block;
        std::printf ("%6.0f Hz, blocks of %3d: %d blocks ended steady, %d moving\n", run.rate, run.block, steadyBlocks, movingBlocks);
    }
}

TEST (RoomModel, NonFiniteSnapshotFieldsAreTreatedAsValid)
{
    // Below the parameter layer: whatever a snapshot carries, no delay line is
    // read out of range and nothing comes out that is not finite.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Pointers to the snapshot's float members, so one loop can damage each in turn. A float field
    // added to the snapshot is tested here only if it is listed too.
    float RoomSnapshot::*fields[] = { &RoomSnapshot::sourceX, &RoomSnapshot::sourceY, &RoomSnapshot::listenerX, &RoomSnapshot::listenerY,
                                      &RoomSnapshot::size,    &RoomSnapshot::clutter, &RoomSnapshot::crooked,   &RoomSnapshot::reflection,
                                      &RoomSnapshot::damp,    &RoomSnapshot::decay,   &RoomSnapshot::width,     &RoomSnapshot::door };
    const auto n = noise (4800, 3);
    for (auto field : fields)
        for (float bad : { nan, inf, -inf, 3.0e38f, -3.0e38f })
        {
            RoomSnapshot s;
            s.*field = bad;
            // NaN compares false, so it takes the same branch as the negative values: room -7 and
            // adjacent 99, while +inf and 3.0e38 give 1 << 30 and -1. Each index is thus tried
            // beyond both ends of the table.
            s.room = bad > 0.0f ? 1 << 30 : -7;
            s.adjacent = bad > 0.0f ? -1 : 99;
            auto m = preparedModel (48000.0, s);
            auto out = render (*m, n, n, 4800);
            RoomSnapshot all;
            for (auto f : fields)
                all.*f = bad;
            // The first render covers prepare() with one bad field; this one covers update() on a
            // running model with every listed field bad at once, so the glides must not take in a
            // value they can never leave.
            m->update (all);
            auto more = render (*m, n, n, 4800);
            for (const auto* v : { &out.left, &out.right, &out.adjacent, &more.left, &more.right, &more.adjacent })
                for (float x : *v)
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 60.0f) << bad;
        }
}
