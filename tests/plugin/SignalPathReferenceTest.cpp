/*
 * Guards the processor's sound against unintended change: fixed noise runs through a fresh
 * Processor for each setting, and a thinned-out copy of the output is compared with a stored text
 * file. The noise seeds, the settings and the thinning all shape those numbers, so altering one of
 * them calls for new reference files.
 */
#include "support/ProcessorHelpers.h"
#include "support/ReferenceFile.h"

#include <gtest/gtest.h>

using namespace hearthvane;
using namespace testing_support;

namespace
{
struct Setting
{
    const char* name;
    int blockSize;
    void (*apply) (Processor&);
    // Applied halfway through, so that the smoothers and glides move.
    void (*change) (Processor&);
};

std::vector<float> renderSetting (const Setting& setting)
{
    Processor p;
    setting.apply (p);
    p.prepareToPlay (48000.0, setting.blockSize);
    constexpr int total = 96000;
    const auto left = fixedNoise (total, 5), right = fixedNoise (total, 6);
    juce::AudioBuffer<float> buffer (2, setting.blockSize);
    juce::MidiBuffer midi;
    std::vector<float> kept;
    // A last partial block is dropped: 96000 samples hold 187 blocks of 512, leaving 256
    // unrendered, but exactly 1500 blocks of 64.
    for (int start = 0; start + setting.blockSize <= total; start += setting.blockSize)
    {
        // Needs a block size that divides 48000. 64 gets here at block 750, while 512 steps from
        // 47616 to 48128 and would never trigger a change.
        if (start == total / 2 && setting.change != nullptr)
            setting.change (p);
        for (int i = 0; i < setting.blockSize; ++i)
        {
            buffer.setSample (0, i, left[(size_t) (start + i)]);
            buffer.setSample (1, i, right[(size_t) (start + i)]);
        }
        p.processBlock (buffer, midi);
        // 97 shares no factor with the block sizes, so the kept frames fall at shifting places
        // within a block. At 64 samples that makes 990 frames, each stored left then right.
        for (int i = 0; i < setting.blockSize; ++i)
            if ((start + i) % 97 == 0)
                kept.insert (kept.end(), { buffer.getSample (0, i), buffer.getSample (1, i) });
    }
    return kept;
}

const Setting settings[] = {
    { "defaults", 512, [] (Processor&) {}, nullptr },
    { "heavy", 512,
      [] (Processor& p) {
          set (p, Param::bloom, 1);
          set (p, Param::door, 100);
          set (p, Param::decay, 8);
          set (p, Param::autoGain, 1);
      },
      nullptr },
    { "moving", 64,
      [] (Processor& p) {
          set (p, Param::autoGain, 1);
          set (p, Param::room, 4);
          set (p, Param::mix, 70);
      },
      [] (Processor& p) {
          set (p, Param::mix, 20);
          set (p, Param::output, -6);
          set (p, Param::highPass, 300);
          set (p, Param::lowPass, 3000);
          set (p, Param::autoGain, 0);
          set (p, Param::sourceX, 80);
      } },
};
} // namespace

TEST (SignalPathReference, SettingsSoundAsTheyAlwaysHave)
{
    // Within a millionth of full scale of the output kept in the files.
    for (const auto& setting : settings)
    {
        const auto path = std::string (HEARTHVANE_TEST_DATA) + "/signal-path-" + setting.name + ".txt";
        expectMatchesReference (path, renderSetting (setting));
    }
}
