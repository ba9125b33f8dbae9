#pragma once

#include <cstdint>

namespace hearthvane
{

// Measures how much the dry/wet blend changes the loudness of the dry input and
// returns the gain (within +-12 dB) that undoes it while Auto Gain is on.
struct AutoGainStage
{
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

    void prepare (double sampleRate, bool on) noexcept;

    float process (const float (&dry)[2], const float (&processed)[2], int channels, float blend, bool on) noexcept;

private:
    // The blend cap depends only on the blend, which mostly stands still.
    double capBlend = -1.0;
    double capDb = 0.0;
};

} // namespace hearthvane
