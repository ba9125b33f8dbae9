#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hearthvane
{

// Circular delay line. Only prepare allocates; clear forgets in constant time
// because a read never reaches past what was written since the last clear.
// Every sample is stored twice, at writePos and writePos + N, so that a read
// of any delay below N is one contiguous index with no wrap to test.
struct DelayLine
{
    std::vector<float> buffer; // 2 N floats: the line and its mirror
    std::uint64_t size = 0;    // N
    std::uint64_t writePos = 0;
    std::uint64_t filled = 0;

    // Cached at prepare: the largest delays an interpolated and a whole-sample read may use.
    float interpolatedLimit = 0.0f;
    float wholeLimit = 0.0f;

    DelayLine() = default;
    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    void prepare (std::size_t length)
    {
        buffer.assign (2 * length, 0.0f);
        size = length;
        writePos = 0;
        filled = 0;
        interpolatedLimit = static_cast<float> (length) - 2.0f;
        wholeLimit = static_cast<float> (length) - 1.0f;
    }

    void clear() noexcept
    {
        writePos = 0;
        filled = 0;
    }

    std::uint64_t length() const noexcept { return size; }

    void write (float v) noexcept
    {
        const auto n = length();
        buffer[writePos] = v;
        buffer[writePos + n] = v;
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
        return readWritten (m);
    }

    // Once the line is full every delay below its length has been written.
    bool isFull() const noexcept { return filled == length(); }

    // A read that the caller knows reaches only written samples.
    float readWritten (std::uint64_t m) const noexcept { return buffer[writePos + size - m]; }

    // Where delay 0 would be: newest()[-m] is the sample of delay m (1 <= m < N).
    const float* newest() const noexcept { return buffer.data() + writePos + size; }

    // A fractional delay split for linear interpolation. Worth keeping while
    // the delay stands still.
    struct Tap
    {
        std::uint64_t whole = 1;
        float fraction = 0.0f;
        float rest = 1.0f; // 1 - fraction
    };

    Tap tapAt (float d) const noexcept
    {
        // Written so that a delay that is not a number ends at 1, not at an
        // undefined conversion.
        d = d >= 1.0f ? (d <= interpolatedLimit ? d : interpolatedLimit) : 1.0f;
        // Delays are far below 2^31 samples, so a 32-bit truncation gives the
        // same whole part as a 64-bit one, and is much cheaper.
        const auto whole = static_cast<std::int32_t> (d);
        const float f = d - static_cast<float> (whole);
        return { static_cast<std::uint64_t> (whole), f, 1.0f - f };
    }

    float read (const Tap& t) const noexcept { return t.rest * read (t.whole) + t.fraction * read (t.whole + 1); }
    float readWritten (const Tap& t) const noexcept { return t.rest * readWritten (t.whole) + t.fraction * readWritten (t.whole + 1); }

    float readInterpolated (float d) const noexcept { return read (tapAt (d)); }

    // The whole delay nearest to a fractional one.
    std::uint64_t nearestWhole (float d) const noexcept
    {
        const float r = d + 0.5f;
        return static_cast<std::uint64_t> (static_cast<std::int32_t> (r >= 1.0f ? (r <= wholeLimit ? r : wholeLimit) : 1.0f));
    }
};

} // namespace hearthvane
