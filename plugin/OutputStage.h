#pragma once

#include "plugin/AutoGainStage.h"

namespace hearthvane
{

// What the signal path does after the rooms, one stretch of samples at a
// time: the high- and low-pass filters on the room sound, the dry correction,
// Auto Gain, the dry/wet blend with the output gain, and the bypass
// crossfade. Plain C++: the smoothers' values come in per sample.
class OutputStage
{
public:
    static constexpr int stretch = 128;

    // The per-sample values of a stretch. steady: the filters', the direct
    // gain's and the blend's stand still, so only their first values count.
    struct Controls
    {
        float highPassCoef[stretch], lowPassCoef[stretch], directGain[stretch], mix[stretch], bypass[stretch], outputGain[stretch];
        bool steady = false;
    };

    // The bounded input and the room sound of a stretch, per channel.
    struct Signals
    {
        float dry[2][stretch], wet[2][stretch];
    };

    void prepare (double sampleRate, bool autoGainOn) noexcept;
    // Forgets the filters' state.
    void clear() noexcept;

    // count <= stretch samples into outLeft and outRight (null for a mono
    // bus, whose channels the dry correction averages); raises peaks[0] and
    // peaks[1] to the outputs' largest magnitudes. Returns 0, or NaN when an
    // output sample is not finite.
    float process (const Signals& in, const Controls& controls, int count, int channels, bool autoGainOn, float* outLeft, float* outRight,
                   float (&peaks)[2]) noexcept;

    // Auto Gain started afresh (after a non-finite sample), told of a run of
    // silence it sleeps through, and whether it rests.
    void restartAutoGain (double sampleRate, bool on) noexcept { autoGain.prepare (sampleRate, on); }
    void skipSilence (int count) noexcept { autoGain.skipSilence (count); }
    bool isResting (bool autoGainOn) const noexcept { return autoGain.isResting (autoGainOn); }

private:
    void filter (const Signals& in, const Controls& controls, int count) noexcept;
    float blend (const float* dry, const float* processed, const Controls& controls, int count, float* out, float& peak) const noexcept;

    AutoGainStage autoGain;
    float highPassState[2] {}, lowPassState[2] {};
    float processed[2][stretch] {};
    float level[stretch] {};
};

} // namespace hearthvane
