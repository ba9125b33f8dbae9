#pragma once

#include <array>
#include <cstddef>

namespace hearthvane
{

// True when filled holds for every row. A table sized by a count (the rooms,
// the parameters) zero-fills a row left out without a word; a static_assert
// over this makes the missing row fail the build.
template <typename Row, std::size_t N, typename Filled>
constexpr bool everyRow (const std::array<Row, N>& rows, Filled filled)
{
    for (const auto& row : rows)
        if (! filled (row))
            return false;
    return true;
}

} // namespace hearthvane
