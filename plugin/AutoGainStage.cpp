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
    float gain = 1.0f;
    processBlock (&dry[0], &dry[1], &processed[0], &processed[1], &blend, 1, channels, on, &gain);
    return gain;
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

namespace
{
// The mean square of each sample's two channels, of the processed signal, and
// their mean product, with non-finite samples as 0 and the rest held within
// +-16; each a whole run at a time, so the loops need nothing from each other.
struct Energies
{
    static constexpr int most = 64;
    double dry[most], wet[most], cross[most];

    void measure (const float* dryLeft, const float* dryRight, const float* processedLeft, const float* processedRight, int count,
                  bool stereo) noexcept
    {
        float x0[most], x1[most], y0[most], y1[most];
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            Float4::load (dryLeft + i).finiteWithin (16.0f).store (x0 + i);
            Float4::load (dryRight + i).finiteWithin (16.0f).store (x1 + i);
            Float4::load (processedLeft + i).finiteWithin (16.0f).store (y0 + i);
            Float4::load (processedRight + i).finiteWithin (16.0f).store (y1 + i);
        }
        for (; i < count; ++i)
        {
            const Float4 s = Float4::of (dryLeft[i], dryRight[i], processedLeft[i], processedRight[i]).finiteWithin (16.0f);
            x0[i] = s.lane<0>(), x1[i] = s.lane<1>(), y0[i] = s.lane<2>(), y1[i] = s.lane<3>();
        }
        if (stereo)
            for (i = 0; i < count; ++i)
            {
                // Halving is exact, so this equals dividing by the channel count.
                const double a0 = x0[i], a1 = x1[i], b0 = y0[i], b1 = y1[i];
                dry[i] = (a0 * a0 + a1 * a1) * 0.5;
                wet[i] = (b0 * b0 + b1 * b1) * 0.5;
                cross[i] = (a0 * b0 + a1 * b1) * 0.5;
            }
        else
            for (i = 0; i < count; ++i)
            {
                const double a0 = x0[i], b0 = y0[i];
                dry[i] = a0 * a0;
                wet[i] = b0 * b0;
                cross[i] = a0 * b0;
            }
    }
};
} // namespace

void AutoGainStage::processBlock (const float* dryLeft, const float* dryRight, const float* processedLeft, const float* processedRight,
                                  const float* blend, int count, int channels, bool on, float* gain) noexcept
{
    for (int start = 0; start < count; start += Energies::most)
    {
        const int n = std::min (Energies::most, count - start);
        Energies e;
        e.measure (dryLeft + start, dryRight + start, processedLeft + start, processedRight + start, n, channels >= 2);
        processRun (e.dry, e.wet, e.cross, blend + start, n, on, gain + start);
    }
}

namespace
{
// What depends on the blend alone: the blend within 0..1 (not a number as
// 0), the largest correction it allows, and how much of it applies.
inline void blendTerms (float blendIn, double& now, double& capDb, double& scale) noexcept
{
    const double b = std::isfinite (blendIn) ? static_cast<double> (blendIn) : 0.0;
    now = std::clamp (b, 0.0, 1.0);
    capDb = -20.0 * std::log10 (std::max (1.0 - now, 1e-5));
    scale = std::min (20.0 * now, 1.0);
}

// The decibels that bring the blend of d back to the dry signal's loudness.
inline double correctionDb (double d, double dryE, double wetE, double crossE) noexcept
{
    const double u = (1.0 - d) * (1.0 - d) * dryE + d * d * wetE + 2.0 * d * (1.0 - d) * crossE;
    if (dryE > 1e-10 && u > std::max (1e-8 * dryE, 1e-12))
        return std::clamp (10.0 * std::log10 (dryE / u), -12.0, 12.0);
    return 0.0;
}

// The gain for db decibels, 0 dB as exactly 1; the last one is kept while db stands still.
inline float gainFor (double db, double& previousDb, float& previousGain) noexcept
{
    if (db == 0.0)
        return 1.0f;
    if (db != previousDb)
    {
        previousDb = db;
        previousGain = static_cast<float> (std::pow (10.0, 0.05 * db));
    }
    return previousGain;
}
} // namespace

// The state lives in locals for the run, so that it stays in registers
// rather than going through memory for every sample.
void AutoGainStage::processRun (const double* dryEnergies, const double* wetEnergies, const double* crossEnergies, const float* blend,
                                int count, bool on, float* gain) noexcept
{
    double dryE = dryEnergy, wetE = wetEnergy, crossE = crossEnergy, held = heldDryEnergy;
    double gDb = gainDb, tDb = targetDb, en = enable, previousBlend = lastBlend;
    double bNow = blendNow, cap = capDb, bScale = blendScale, previousDb = lastDb;
    float blendIn = lastBlendIn, previousGain = lastGain;
    std::int32_t active = activeCount, silent = silentCount, calls = callCount;
    const double ec0 = energyCoef, gc = gainCoef, fc = fadeCoef, hold = holdDecay;
    const std::int32_t second = oneSecond, shortSilence = tenMs, warmUp = eightyMs;
    const double t = on ? 1.0 : 0.0;

    for (int i = 0; i < count; ++i)
    {
        // The blend mostly stands still; what depends on it alone is kept.
        if (blend[i] != blendIn)
            blendTerms (blendIn = blend[i], bNow, cap, bScale);
        const double d = bNow;
        const double ed = dryEnergies[i], ew = wetEnergies[i], ec = crossEnergies[i];

        held = std::max (held * hold, ed);

        if (ed > 1e-12)
            silent = 0;
        else if (silent < second)
            ++silent;

        const bool isActive = held > 1e-8 && silent < shortSilence;
        if (isActive)
        {
            dryE += (ed - dryE) * ec0;
            wetE += (ew - wetE) * ec0;
            crossE += (ec - crossE) * ec0;
            if (active < second)
                ++active;
        }

        if ((calls & 63) == 0 && active >= warmUp)
            tDb = correctionDb (d, dryE, wetE, crossE);
        // Wraps instead of overflowing after about twelve hours at 48 kHz; only
        // the count modulo 64 matters.
        calls = static_cast<std::int32_t> ((static_cast<std::uint32_t> (calls) + 1u) & 0x7fffffffu);

        if (isActive || std::abs (d - previousBlend) > 1e-7)
            gDb += (tDb - gDb) * gc;
        previousBlend = d;

        // Off and faded out: the gain is exactly 1, and only the measurement runs.
        if (en != t)
        {
            en += (t - en) * fc;
            if (std::abs (en - t) < 1e-9)
                en = t;
        }
        gain[i] = en != 0.0 ? gainFor (std::max (-12.0, std::min ({ 12.0, cap, gDb })) * bScale * en, previousDb, previousGain) : 1.0f;
    }

    dryEnergy = dryE, wetEnergy = wetE, crossEnergy = crossE, heldDryEnergy = held;
    gainDb = gDb, targetDb = tDb, enable = en, lastBlend = previousBlend;
    blendNow = bNow, capDb = cap, blendScale = bScale, lastDb = previousDb;
    lastBlendIn = blendIn, lastGain = previousGain;
    activeCount = active, silentCount = silent, callCount = calls;
}

} // namespace hearthvane
