#pragma once

#include <cstdint>

namespace hearthvane
{

// Measures how much the dry/wet blend changes the loudness of the dry input and
// returns the gain (within +-12 dB) that undoes it while Auto Gain is on.
class AutoGainStage
{
public:
    void prepare (double sampleRate, bool on) noexcept;

    float process (const float (&dry)[2], const float (&processed)[2], int channels, float blend, bool on) noexcept;
    // process for count samples, the gains into gain.
    void processBlock (const float* dryLeft, const float* dryRight, const float* processedLeft, const float* processedRight,
                       const float* blend, int count, int channels, bool on, float* gain) noexcept;

    // True once the input has been silent long enough that nothing but the
    // counts moves while it stays silent: inactive, the held energy spent and
    // the switch fully faded to `on`.
    bool isResting (bool on) const noexcept;
    // count calls of silent input at the same blend, for a resting stage.
    void skipSilence (int count) noexcept;

    // What it measures and aims for, read only: the target in decibels, the
    // samples of activity left, and the dry input's energy.
    double targetDecibels() const noexcept { return targetDb; }
    std::int32_t activeSamples() const noexcept { return activeCount; }
    double dryEnergyNow() const noexcept { return dryEnergy; }

private:
    double rate = 48000.0;
    double energyCoef = 0.0;
    double gainCoef = 0.0;
    double fadeCoef = 0.0;
    double holdDecay = 0.0;
    double dryEnergy = 0.0;
    double wetEnergy = 0.0;
    double crossEnergy = 0.0;
    double heldDryEnergy = 0.0;
    double gainDb = 0.0;
    double targetDb = 0.0;
    double enable = 0.0;
    double lastBlend = 0.0;
    std::int32_t activeCount = 0;
    std::int32_t silentCount = 0;
    std::int32_t callCount = 0;

    // processBlock for one run of samples whose energies are measured.
    void processRun (const double* dryEnergies, const double* wetEnergies, const double* crossEnergies, const float* blend, int count,
                     bool on, float* gain) noexcept;

    // Counts in samples: one second, 10 ms and 80 ms.
    std::int32_t oneSecond = 48000, tenMs = 480, eightyMs = 3840;
    // What depends on the blend alone, for the blend last seen (NaN: none yet).
    float lastBlendIn = 0.0f;
    double blendNow = 0.0, capDb = 0.0, blendScale = 0.0;
    // The last gain returned and its decibels, kept while they stand still.
    double lastDb = 0.0;
    float lastGain = 1.0f;
};

} // namespace hearthvane
