#pragma once

// Shared set-up for the fuzz harnesses: the framework initialised once, and a
// scratch home so that nothing a harness writes touches the user's files.
#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzz_support
{
inline juce::File scratchHome()
{
    static const juce::File home = [] {
        char path[] = "/tmp/hearthvane-fuzz-home-XXXXXX";
        if (mkdtemp (path) == nullptr)
            std::abort();
        setenv ("HOME", path, 1);
        unsetenv ("XDG_CONFIG_HOME");
        return juce::File (path);
    }();
    return home;
}

inline void initialise()
{
    scratchHome();
    // Never shut down: the framework's own statics may be gone by the time a
    // static initialiser's destructor would run at exit.
    static const bool initialised = [] {
        juce::initialiseJuce_GUI();
        return true;
    }();
    (void) initialised;
}

// Reads fuzz bytes in order; past the end everything reads as zero.
struct ByteReader
{
    const unsigned char* data;
    size_t size;
    size_t position = 0;

    bool done() const { return position >= size; }
    unsigned char byte() { return position < size ? data[position++] : 0; }
    template <typename T>
    T value()
    {
        T v {};
        unsigned char raw[sizeof (T)] {};
        for (auto& b : raw)
            b = byte();
        std::memcpy (&v, raw, sizeof (T));
        return v;
    }
};
} // namespace fuzz_support
