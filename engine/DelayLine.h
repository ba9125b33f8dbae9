#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hearthvane
{

// Circular delay line. Only prepare allocates; clear forgets in constant time
// because a read never reaches past what was written since the last clear.
struct DelayLine
{
    std::vector<float> buffer;
    std::uint64_t writePos = 0;
    std::uint64_t filled = 0;

    DelayLine() = default;
    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    void prepare (std::size_t length)
    {
        buffer.assign (length, 0.0f);
        writePos = 0;
        filled = 0;
    }

    void clear() noexcept
    {
        writePos = 0;
        filled = 0;
    }

    std::uint64_t length() const noexcept { return buffer.size(); }

    void write (float v) noexcept
    {
        const auto n = length();
        buffer[writePos] = v;
        if (++writePos == n)
            writePos = 0;
        if (filled != n)
            ++filled;
    }

    // Delay 1 is the most recent sample.
    float read (std::uint64_t m) const noexcept
    {
        if (m > filled)
            return 0.0f;
        const auto index = writePos >= m ? writePos - m : writePos + length() - m;
        return buffer[index];
    }

    float readInterpolated (float d) const noexcept
    {
        d = std::clamp (d, 1.0f, static_cast<float> (length() - 2));
        const auto m = static_cast<std::uint64_t> (d);
        const float f = d - static_cast<float> (m);
        return (1.0f - f) * read (m) + f * read (m + 1);
    }
};

} // namespace hearthvane
