#include "plugin/AutoGainStage.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{
namespace
{
double safeSample (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (static_cast<double> (x), -16.0, 16.0) : 0.0;
}
} // namespace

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
    capBlend = -1.0;
    capDb = 0.0;
}

float AutoGainStage::process (const float (&dry)[2], const float (&processed)[2], int channels, float blend, bool on) noexcept
{
    const auto oneSecond = static_cast<std::int32_t> (rate);
    const auto tenMs = static_cast<std::int32_t> (0.01 * rate);
    const auto eightyMs = static_cast<std::int32_t> (0.08 * rate);

    double d = std::isfinite (blend) ? static_cast<double> (blend) : 0.0;
    d = std::clamp (d, 0.0, 1.0);

    const int c = std::clamp (channels, 1, 2);
    double ed = 0.0, ew = 0.0, ec = 0.0;
    for (int k = 0; k < c; ++k)
    {
        const double x = safeSample (dry[k]);
        const double y = safeSample (processed[k]);
        ed += x * x;
        ew += y * y;
        ec += x * y;
    }
    // Halving is exact, so this equals dividing by the channel count.
    const double perChannel = c == 2 ? 0.5 : 1.0;
    ed *= perChannel;
    ew *= perChannel;
    ec *= perChannel;

    heldDryEnergy = std::max (heldDryEnergy * holdDecay, ed);

    if (ed > 1e-12)
        silentCount = 0;
    else
        silentCount = std::min (silentCount + 1, oneSecond);

    const bool active = heldDryEnergy > 1e-8 && silentCount < tenMs;
    if (active)
    {
        dryEnergy += (ed - dryEnergy) * energyCoef;
        wetEnergy += (ew - wetEnergy) * energyCoef;
        crossEnergy += (ec - crossEnergy) * energyCoef;
        activeCount = std::min (activeCount + 1, oneSecond);
    }

    if (callCount % 64 == 0 && activeCount >= eightyMs)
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

    const double t = on ? 1.0 : 0.0;
    enable += (t - enable) * fadeCoef;
    if (std::abs (enable - t) < 1e-9)
        enable = t;

    if (d != capBlend)
    {
        capBlend = d;
        capDb = -20.0 * std::log10 (std::max (1.0 - d, 1e-5));
    }
    double db = std::max (-12.0, std::min ({ 12.0, capDb, gainDb }));
    db = db * std::min (20.0 * d, 1.0) * enable;

    return db == 0.0 ? 1.0f : static_cast<float> (std::pow (10.0, 0.05 * db));
}

} // namespace hearthvane
