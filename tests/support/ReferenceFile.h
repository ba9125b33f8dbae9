#pragma once

// Reference renders kept as text: a few samples out of every stretch of output,
// written with enough digits to read back the same float. A change to the
// arithmetic that moves any later sample shows up in them, because every room
// feeds back into itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support
{
// Uniform noise in -level..level from a fixed integer generator, the same on
// every standard library.
inline std::vector<float> fixedNoise (std::size_t n, std::uint32_t seed, float level = 0.5f)
{
    std::vector<float> v (n);
    std::uint32_t s = seed;
    for (auto& x : v)
    {
        s = s * 1664525u + 1013904223u;
        x = level * (static_cast<float> (s >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// Rewrites the files instead of checking them when this is set, for a
// deliberate change of the sound.
inline bool updatingReferences() { return std::getenv ("HEARTHVANE_UPDATE_REFERENCES") != nullptr; }

inline bool writeReference (const std::string& path, const std::vector<float>& values)
{
    std::ofstream out (path);
    char line[32];
    for (float v : values)
    {
        std::snprintf (line, sizeof line, "%.9g\n", static_cast<double> (v));
        out << line;
    }
    return static_cast<bool> (out);
}

inline std::vector<float> readReference (const std::string& path)
{
    std::vector<float> values;
    std::ifstream in (path);
    std::string line;
    while (std::getline (in, line))
        values.push_back (std::strtof (line.c_str(), nullptr));
    return values;
}
// Checks a render against its file, every value within 1e-6, and says how
// many are the same bits; with HEARTHVANE_UPDATE_REFERENCES set, writes it.
inline void expectMatchesReference (const std::string& path, const std::vector<float>& rendered)
{
    if (updatingReferences())
    {
        ASSERT_TRUE (writeReference (path, rendered));
        return;
    }
    const auto expected = readReference (path);
    ASSERT_EQ (expected.size(), rendered.size()) << path;
    size_t exact = 0;
    double largest = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        largest = std::max (largest, std::abs ((double) rendered[i] - (double) expected[i]));
        ASSERT_NEAR (rendered[i], expected[i], 1.0e-6) << path << " value " << i;
        exact += std::memcmp (&rendered[i], &expected[i], sizeof (float)) == 0 ? 1u : 0u;
    }
    std::printf ("%s: %zu of %zu values bit-identical, largest difference %.3g\n", path.c_str(), exact, expected.size(), largest);
}
} // namespace testing_support
