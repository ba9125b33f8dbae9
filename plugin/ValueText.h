#pragma once

#include <charconv>
#include <cmath>
#include <string_view>

namespace hearthvane
{

// Reads a stored number strictly: plain decimal text and nothing else, finite.
// Refuses "nan", "inf", hexadecimal and trailing text. Ignores the locale.
inline bool parseFiniteNumber (std::string_view text, double& result)
{
    while (! text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix (1);
    while (! text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix (1);
    if (text.empty())
        return false;
    for (char c : text)
        if (! ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    if (text.front() == '+')
        text.remove_prefix (1);
    double parsed = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || ! std::isfinite (parsed))
        return false;
    result = parsed;
    return true;
}

} // namespace hearthvane
