#include "plugin/AutoGainStage.h"

#include "engine/Float4.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{

void AutoGainStage::prepare (double sampleRate, bool on) noexcept
{
    rate = std::max (sampleRate, 8000.0);
    if (! std::isfinite (rate))
        rate = 8000.0;
    energyCoef = 1.0 - std::exp (-1.0 / (0.75 * rate));
    gainCoef = 1.0 - std::exp (-1.0 / (0.12 * rate));
    fadeCoef = 1.0 - std::exp (-1.0 / (0.012 * rate));
    holdDecay = std::exp (-1.0 / (0.025 * rate));
    dryEnergy = wetEnergy = crossEnergy = heldDryEnergy = 0.0;
    gainDb = targetDb = 0.0;
    enable = on ? 1.0 : 0.0;
    lastBlend = 0.0;
    activeCount = silentCount = callCount = 0;
    oneSecond = static_cast<std::int32_t> (rate);
    tenMs = static_cast<std::int32_t> (0.01 * rate);
    eightyMs = static_cast<std::int32_t> (0.08 * rate);
    lastBlendIn = std::nanf ("");
    blendNow = capDb = blendScale = 0.0;
    lastDb = 0.0;
    lastGain = 1.0f;
}

float AutoGainStage::process (const float (&dry)[2], const float (&processed)[2], int channels, float blend, bool on) noexcept
{
    if (blend != lastBlendIn)
    {
        // The blend mostly stands still; what depends on it alone is kept.
        lastBlendIn = blend;
        const double b = std::isfinite (blend) ? static_cast<double> (blend) : 0.0;
        blendNow = std::clamp (b, 0.0, 1.0);
        capDb = -20.0 * std::log10 (std::max (1.0 - blendNow, 1e-5));
        blendScale = std::min (20.0 * blendNow, 1.0);
    }
    const double d = blendNow;

    // Non-finite samples count as 0, the rest are held within +-16.
    const Float4 s = Float4::of (dry[0], dry[1], processed[0], processed[1]).finiteWithin (16.0f);
    const double x0 = s.lane<0>(), x1 = s.lane<1>(), y0 = s.lane<2>(), y1 = s.lane<3>();
    double ed, ew, ec;
    if (channels >= 2)
    {
        // Halving is exact, so this equals dividing by the channel count.
        ed = (x0 * x0 + x1 * x1) * 0.5;
        ew = (y0 * y0 + y1 * y1) * 0.5;
        ec = (x0 * y0 + x1 * y1) * 0.5;
    }
    else
    {
        ed = x0 * x0;
        ew = y0 * y0;
        ec = x0 * y0;
    }

    heldDryEnergy = std::max (heldDryEnergy * holdDecay, ed);

    if (ed > 1e-12)
        silentCount = 0;
    else if (silentCount < oneSecond)
        ++silentCount;

    const bool active = heldDryEnergy > 1e-8 && silentCount < tenMs;
    if (active)
    {
        dryEnergy += (ed - dryEnergy) * energyCoef;
        wetEnergy += (ew - wetEnergy) * energyCoef;
        crossEnergy += (ec - crossEnergy) * energyCoef;
        if (activeCount < oneSecond)
            ++activeCount;
    }

    if ((callCount & 63) == 0 && activeCount >= eightyMs)
    {
        const double u = (1.0 - d) * (1.0 - d) * dryEnergy + d * d * wetEnergy + 2.0 * d * (1.0 - d) * crossEnergy;
        if (dryEnergy > 1e-10 && u > std::max (1e-8 * dryEnergy, 1e-12))
            targetDb = std::clamp (10.0 * std::log10 (dryEnergy / u), -12.0, 12.0);
        else
            targetDb = 0.0;
    }
    // Wraps instead of overflowing after about twelve hours at 48 kHz; only
    // the count modulo 64 matters.
    callCount = static_cast<std::int32_t> ((static_cast<std::uint32_t> (callCount) + 1u) & 0x7fffffffu);

    if (active || std::abs (d - lastBlend) > 1e-7)
        gainDb += (targetDb - gainDb) * gainCoef;
    lastBlend = d;

    // Off and faded out: the gain is exactly 1, and only the measurement runs.
    const double t = on ? 1.0 : 0.0;
    if (enable != t)
    {
        enable += (t - enable) * fadeCoef;
        if (std::abs (enable - t) < 1e-9)
            enable = t;
    }
    if (enable == 0.0)
        return 1.0f;

    double db = std::max (-12.0, std::min ({ 12.0, capDb, gainDb }));
    db = db * blendScale * enable;
    if (db == 0.0)
        return 1.0f;
    if (db != lastDb)
    {
        lastDb = db;
        lastGain = static_cast<float> (std::pow (10.0, 0.05 * db));
    }
    return lastGain;
}

bool AutoGainStage::isResting (bool on) const noexcept
{
    return silentCount >= tenMs && heldDryEnergy <= 1e-12 && enable == (on ? 1.0 : 0.0);
}

void AutoGainStage::skipSilence (int count) noexcept
{
    const auto n = static_cast<std::int64_t> (std::max (count, 0));
    silentCount = static_cast<std::int32_t> (std::min<std::int64_t> (silentCount + n, oneSecond));
    callCount = static_cast<std::int32_t> ((static_cast<std::uint32_t> (callCount) + static_cast<std::uint32_t> (n)) & 0x7fffffffu);
}

#if defined(__GNUC__)
__attribute__ ((flatten))
#endif
void AutoGainStage::processBlock (const float* dryLeft, const float* dryRight, const float* processedLeft, const float* processedRight,
                                  const float* blend, int count, int channels, bool on, float* gain) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float dry[2] { dryLeft[i], dryRight[i] };
        const float processed[2] { processedLeft[i], processedRight[i] };
        gain[i] = process (dry, processed, channels, blend[i], on);
    }
}

} // namespace hearthvane
