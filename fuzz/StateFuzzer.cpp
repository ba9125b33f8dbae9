// A host's saved project state, as the host hands it back: any bytes at all.
// The first byte chooses whether the rest is taken raw or as the XML text of
// the framework's data block, so that most inputs reach the XML reader.
#include "FuzzSupport.h"
#include "editor/Editor.h"
#include "plugin/Processor.h"

#include <cmath>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    juce::MemoryBlock block;
    if ((data[0] & 1) != 0)
    {
        const auto length = (juce::uint32) (size - 1);
        block.append ("VC2!", 4);
        const unsigned char le[] { (unsigned char) length, (unsigned char) (length >> 8), (unsigned char) (length >> 16),
                                   (unsigned char) (length >> 24) };
        block.append (le, 4);
        block.append (data + 1, size - 1);
        block.append ("", 1);
    }
    else
    {
        block.append (data + 1, size - 1);
    }

    hearthvane::Processor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    for (auto* raw : p.rawValues())
        if (! std::isfinite (raw->load()))
            __builtin_trap();

    // What was applied is what is saved: a second restore changes nothing
    // beyond the float rounding of the framework's normalised round trip
    // (a skewed value such as 14000 Hz comes back as 14000.001).
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    hearthvane::Processor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    for (size_t i = 0; i < p.rawValues().size(); ++i)
    {
        const float a = p.rawValues()[i]->load(), b = q.rawValues()[i]->load();
        if (hearthvane::differsFromBaseline (b, a))
        {
            std::fprintf (stderr, "%s: restored %.9g, restored again %.9g\n", hearthvane::parameterIds[i], (double) a, (double) b);
            __builtin_trap();
        }
    }

    // And the restored instance plays.
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.setSample (0, 0, 1.0f);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                __builtin_trap();
    return 0;
}
