#include "plugin/OutputStage.h"

#include "engine/Float4.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{
namespace
{
// How much of the dry signal the filtered room sound takes back out: more as
// the blend leans dry and the direct sound is faint.
constexpr float dryCorrection = 0.72f;

inline float correctionOf (float mix, float directGain) noexcept { return (1.0f - mix) * dryCorrection * (1.0f - directGain); }

// One sample of the room sound (T: one channel, or both side by side in
// lanes) through the high- and the low-pass, less the dry correction k.
template <typename T>
inline T filtered (T wet, T dry, T& hpState, T& lpState, T hpCoef, T lpCoef, T k) noexcept
{
    hpState += (wet - hpState) * hpCoef;
    const T hp = wet - hpState;
    lpState += (hp - lpState) * lpCoef;
    return lpState - k * dry;
}

// The blend of dry x and processed w at the level, then the bypass crossfade.
template <typename T>
inline T blended (T x, T w, T mix, T level, T bypass) noexcept
{
    const T y = (x + (w - x) * mix) * level;
    return y + (x - y) * bypass;
}
} // namespace

void OutputStage::prepare (double sampleRate, bool autoGainOn) noexcept
{
    autoGain.prepare (sampleRate, autoGainOn);
    clear();
}

void OutputStage::clear() noexcept
{
    highPassState[0] = highPassState[1] = 0.0f;
    lowPassState[0] = lowPassState[1] = 0.0f;
}

// The filters and the dry correction. While none of their controls moves
// (most of the time), their values are the same for every sample and stay in
// registers, and both channels run side by side in two lanes, each as the
// one-channel form.
void OutputStage::filter (const Signals& in, const Controls& c, int count) noexcept
{
    if (c.steady)
    {
        const Float4 k = Float4::fill (correctionOf (c.mix[0], c.directGain[0]));
        const Float4 hpCoef = Float4::fill (c.highPassCoef[0]), lpCoef = Float4::fill (c.lowPassCoef[0]);
        Float4 hpState = Float4::of (highPassState[0], highPassState[1], 0.0f, 0.0f);
        Float4 lpState = Float4::of (lowPassState[0], lowPassState[1], 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            const Float4 out = filtered (Float4::of (in.wet[0][i], in.wet[1][i], 0.0f, 0.0f),
                                         Float4::of (in.dry[0][i], in.dry[1][i], 0.0f, 0.0f), hpState, lpState, hpCoef, lpCoef, k);
            processed[0][i] = out.lane<0>();
            processed[1][i] = out.lane<1>();
        }
        highPassState[0] = hpState.lane<0>(), highPassState[1] = hpState.lane<1>();
        lowPassState[0] = lpState.lane<0>(), lowPassState[1] = lpState.lane<1>();
        return;
    }
    for (int s = 0; s < 2; ++s)
    {
        float hpState = highPassState[s], lpState = lowPassState[s];
        for (int i = 0; i < count; ++i)
        {
            processed[s][i] = filtered (in.wet[s][i], in.dry[s][i], hpState, lpState, c.highPassCoef[i], c.lowPassCoef[i],
                                        correctionOf (c.mix[i], c.directGain[i]));
        }
        highPassState[s] = hpState;
        lowPassState[s] = lpState;
    }
}

// The blend, the gains and the bypass crossfade into one output channel, four
// samples at a time (each lane as the one-sample form). Returns 0, or NaN
// when an output sample is not finite.
float OutputStage::blend (const float* dry, const float* wet, const Controls& c, int count, float* out, float& peak) const noexcept
{
    Float4 peak4 = Float4::zero(), guard4 = Float4::zero();
    float guard = 0.0f;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const Float4 o = blended (Float4::load (dry + i), Float4::load (wet + i), Float4::load (c.mix + i), Float4::load (level + i),
                                  Float4::load (c.bypass + i));
        o.store (out + i);
        guard4 += o * Float4::zero();
        peak4 = max (o.abs(), peak4);
    }
    for (; i < count; ++i)
    {
        out[i] = blended (dry[i], wet[i], c.mix[i], level[i], c.bypass[i]);
        guard += out[i] * 0.0f;
        peak = std::max (peak, std::abs (out[i]));
    }
    peak = std::max (peak, peak4.largest());
    return guard + (guard4.lane<0>() + guard4.lane<1>() + guard4.lane<2>() + guard4.lane<3>());
}

float OutputStage::process (const Signals& in, const Controls& controls, int count, int channels, bool autoGainOn, float* outLeft,
                            float* outRight, float (&peaks)[2]) noexcept
{
    filter (in, controls, count);
    if (channels == 1)
        for (int i = 0; i < count; ++i)
            processed[0][i] = (processed[0][i] + processed[1][i]) * 0.5f;

    autoGain.processBlock (in.dry[0], in.dry[1], processed[0], processed[1], controls.mix, count, channels, autoGainOn, level);
    for (int i = 0; i < count; ++i)
        level[i] *= controls.outputGain[i];

    float guard = blend (in.dry[0], processed[0], controls, count, outLeft, peaks[0]);
    if (outRight != nullptr)
        guard += blend (in.dry[1], processed[1], controls, count, outRight, peaks[1]);
    else
        peaks[1] = peaks[0];
    return guard;
}

} // namespace hearthvane
