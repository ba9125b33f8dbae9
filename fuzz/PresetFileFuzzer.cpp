// A preset file as a user might be handed one: any bytes at all.
#include "FuzzSupport.h"
#include "presets/PresetFiles.h"

#include <cmath>

// Writes each input over one scratch file, reads it back as a preset and traps on a value that is
// present yet breaks its parameter's limits.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz_support::scratchHome().getChildFile ("fuzz.hearthvane");
    file.replaceWithData (data, size);
    if (const auto values = hearthvane::readPresetValues (file))
        for (size_t i = 0; i < values->size(); ++i)
            if (const auto& v = (*values)[i])
            {
                const auto& def = hearthvane::parameterDefs[i];
                // NaN would pass both range comparisons, so finiteness is tested on its own.
                if (! std::isfinite (*v) || *v < def.min || *v > def.max)
                    __builtin_trap();
            }
    return 0;
}
