#pragma once

#include <atomic>
#include <cstddef>

// Counts heap allocations made on the thread that arms the counter.
namespace allocation_counter
{
void arm() noexcept;
std::size_t disarm() noexcept;
} // namespace allocation_counter
