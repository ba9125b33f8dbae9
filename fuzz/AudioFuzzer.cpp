// The audio path under a hostile host: fuzz bytes become a sequence of block
// sizes, parameter changes (plain and normalised, NaN, infinities and huge
// values included) and input samples of any bit pattern. After every block the
// output must be finite and bounded.
#include "FuzzSupport.h"
#include "plugin/Processor.h"

#include <cmath>
#include <limits>

namespace
{
// Draws one float, spending one byte on the choice and none, one or four more on the value. Past
// the end of the input the choice reads as 0, so the result is NaN.
float oddValue (fuzz_support::ByteReader& in)
{
    switch (in.byte() % 8)
    {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return -std::numeric_limits<float>::infinity();
        case 3:
            return 3.0e38f;
        case 4:
            return -3.0e38f;
        case 5:
            // An ordinary value from 0 to 1, so byte 51 gives 0.2.
            return (float) in.byte() / 255.0f;
        default:
            return in.value<float>();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::ByteReader in { data, size };
    static const double rates[] { 8000.0, 44100.0, 48000.0, 96000.0, 384000.0 };
    const int maxBlock = 512;
    const int channels = (in.byte() & 1) != 0 ? 1 : 2;

    // A new processor for each input, so no audio state carries over from the one before.
    hearthvane::Processor p;
    p.setPlayConfigDetails (channels, channels, rates[in.byte() % 5], maxBlock);
    p.prepareToPlay (p.getSampleRate(), maxBlock);
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    juce::MidiBuffer midi;

    // Stops at 64 steps even if bytes remain, which bounds the time one input can take.
    for (int step = 0; step < 64 && ! in.done(); ++step)
    {
        const int command = in.byte() % 4;
        if (command == 0)
        {
            // A parameter change, as a host or automation would send it.
            auto& param = p.parameter (static_cast<hearthvane::Param> (in.byte() % hearthvane::numParameters));
            // Drawn before the byte that picks normalised (odd) or plain (even), so the order of
            // these reads is part of the input format.
            const float v = oddValue (in);
            if ((in.byte() & 1) != 0)
                param.setValueNotifyingHost (v);
            else
                param.setValueNotifyingHost (param.convertTo0to1 (v));
            continue;
        }
        if (command == 1)
        {
            p.requestClear();
            continue;
        }

        // From 1 to maxBlock, never empty: 511 gives 512 and 512 gives 1.
        const int n = 1 + (int) (in.value<std::uint16_t>() % maxBlock);
        // The last argument keeps the allocation made for maxBlock when the block shrinks.
        buffer.setSize (channels, n, false, false, true);
        const int pattern = in.byte() % 3;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, pattern == 0 ? in.value<float>() : (pattern == 1 ? oddValue (in) : 0.0f));

        // Command 2 always processes; command 3 spends another byte, and an odd one takes the
        // bypassed path.
        if (command == 3 && (in.byte() & 1) != 0)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float y = buffer.getSample (c, i);
                // NaN compares false with any bound, so finiteness needs its own test. Bypassed
                // blocks are held to the same limit.
                if (! std::isfinite (y) || std::abs (y) > 1.0e6f)
                    __builtin_trap();
            }
        for (size_t k = 0; k < 5; ++k)
            if (! std::isfinite (p.meterLevels()[k].load()))
                __builtin_trap();
    }
    return 0;
}
