#pragma once

#include "engine/Float4.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hearthvane
{

// A fractional delay split for linear interpolation. Worth keeping while the
// delay stands still.
struct DelayTap
{
    std::uint64_t whole = 1;
    float fraction = 0.0f;
    float rest = 1.0f; // 1 - fraction
};

// The tap for delay d, held within 1 .. limit.
inline DelayTap delayTapAt (float d, float limit) noexcept
{
    // Written so that a delay that is not a number ends at 1, not at an
    // undefined conversion.
    d = d >= 1.0f ? (d <= limit ? d : limit) : 1.0f;
    // Delays are far below 2^31 samples, so a 32-bit truncation gives the
    // same whole part as a 64-bit one, and is much cheaper.
    const auto whole = static_cast<std::int32_t> (d);
    const float f = d - static_cast<float> (whole);
    return { static_cast<std::uint64_t> (whole), f, 1.0f - f };
}

// The whole delay nearest to d, held within 1 .. limit.
inline std::uint64_t nearestWholeDelay (float d, float limit) noexcept
{
    const float r = d + 0.5f;
    return static_cast<std::uint64_t> (static_cast<std::int32_t> (r >= 1.0f ? (r <= limit ? r : limit) : 1.0f));
}

// Circular delay lines of one length, written together: `channels` samples per
// step, each channel in its own place. Only prepare allocates; clear forgets in
// constant time because a read never reaches past what was written since the
// last clear. Every sample is stored twice, at writePos and writePos + N, so
// that a read of any delay below N is one contiguous index with no wrap to test.
class DelayLines
{
public:
    DelayLines() = default;
    DelayLines (const DelayLines&) = delete;
    DelayLines& operator= (const DelayLines&) = delete;

    void prepare (std::size_t length, std::size_t channels)
    {
        buffer.assign (2 * length * channels, 0.0f);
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

    // Zeros in place of everything written, which then reads as zeros for as
    // long as a cleared line would, while the line stays as full as it was.
    void silence() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    std::uint64_t length() const noexcept { return size; }
    // Once the lines are full every delay below their length has been written.
    bool isFull() const noexcept { return filled == size; }
    // Where the next step is written, 0 to N - 1.
    std::uint64_t position() const noexcept { return writePos; }
    // Whether four steps fit before the end, with no wrap inside them.
    // How many runs of four frames fit before the write position wraps.
    int foursLeft() const noexcept { return static_cast<int> ((size - writePos) / 4); }
    // From one line or channel to the next.
    std::ptrdiff_t stride() const noexcept { return static_cast<std::ptrdiff_t> (2 * size); }

    DelayTap tapAt (float d) const noexcept { return delayTapAt (d, interpolatedLimit); }
    // The largest delay tapAt reads at.
    float tapLimit() const noexcept { return interpolatedLimit; }
    std::uint64_t nearestWhole (float d) const noexcept { return nearestWholeDelay (d, wholeLimit); }

protected:
    // Where delay 0 of line (or channel) j is while the write position is 0:
    // newest (j) is this plus the write position.
    const float* newestAtStart (std::size_t j) const noexcept { return buffer.data() + j * 2 * size + size; }

    void advance() noexcept
    {
        if (++writePos == size)
            writePos = 0;
        if (filled != size)
            ++filled;
    }

    void advanceFour() noexcept
    {
        writePos += 4;
        if (writePos == size)
            writePos = 0;
    }

    std::vector<float> buffer;
    std::uint64_t size = 0; // N
    std::uint64_t writePos = 0;
    std::uint64_t filled = 0;

    // The largest delays an interpolated and a whole-sample read may use.
    float interpolatedLimit = 0.0f;
    float wholeLimit = 0.0f;
};

// Two channels, each a line of its own, so that neighbouring samples of one
// channel are one contiguous read.
class StereoDelayLine : public DelayLines
{
public:
    using DelayLines::newestAtStart;
    void prepare (std::size_t length) { DelayLines::prepare (length, 2); }

    void write (float left, float right) noexcept
    {
        float* f = buffer.data() + writePos;
        f[0] = f[size] = left;
        f[2 * size] = f[3 * size] = right;
        advance();
    }

    // Four steps at once, frames in lanes, for lines that are full and have
    // at least four places left before their end.
    void writeFour (Float4 left, Float4 right) noexcept
    {
        float* f = buffer.data() + writePos;
        left.store (f);
        left.store (f + size);
        right.store (f + 2 * size);
        right.store (f + 3 * size);
        advanceFour();
    }

    // Where delay 0 of a channel would be: newest (c)[-m] is its sample of delay m (1 <= m < N).
    const float* newest (int channel) const noexcept
    {
        return buffer.data() + static_cast<std::size_t> (channel) * 2 * size + writePos + size;
    }

    // One channel at delay m, zero where nothing was written since the last clear.
    float read (std::uint64_t m, int channel) const noexcept
    {
        return m > filled ? 0.0f : newest (channel)[-static_cast<std::ptrdiff_t> (m)];
    }
};

// Four lines one after another, written with one Float4 per step.
class QuadDelayLine : public DelayLines
{
public:
    using DelayLines::newestAtStart;
    void prepare (std::size_t length) { DelayLines::prepare (length, 4); }

    void write (Float4 v) noexcept
    {
        const auto stride = 2 * size;
        float* a = buffer.data() + writePos;
        v.scatter (a, a + stride, a + 2 * stride, a + 3 * stride);
        a += size;
        v.scatter (a, a + stride, a + 2 * stride, a + 3 * stride);
        advance();
    }

    // Four steps at once, one line per value and frames in lanes, for lines
    // that are full and have at least four places left before their end.
    void writeFour (Float4 v0, Float4 v1, Float4 v2, Float4 v3) noexcept
    {
        const auto n = size;
        float* a = buffer.data() + writePos;
        v0.store (a), v0.store (a + n);
        v1.store (a + 2 * n), v1.store (a + 3 * n);
        v2.store (a + 4 * n), v2.store (a + 5 * n);
        v3.store (a + 6 * n), v3.store (a + 7 * n);
        advanceFour();
    }

    // Where delay 0 of line j would be: newest (j)[-m] is its sample of delay m (1 <= m < N).
    const float* newest (std::size_t j) const noexcept { return buffer.data() + j * 2 * size + writePos + size; }

    // Line j at delay m, zero where nothing was written since the last clear.
    float read (std::size_t j, std::uint64_t m) const noexcept { return m > filled ? 0.0f : newest (j)[-static_cast<std::ptrdiff_t> (m)]; }
};

} // namespace hearthvane
