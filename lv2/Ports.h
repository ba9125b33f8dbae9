#pragma once

// The LV2 plug-in's ports, in index order: the stereo audio, one input
// control per automatable parameter in the parameter table's order (its
// symbol the parameter's id), and the host's free-wheeling flag. The plug-in,
// its window and the bundle's description all read this one list.

#include "plugin/Parameters.h"

#include <array>
#include <cstdint>

namespace hearthvane::lv2_layer
{

inline constexpr std::uint32_t audioInLeft = 0, audioInRight = 1, audioOutLeft = 2, audioOutRight = 3;
inline constexpr std::uint32_t firstControlPort = 4;

namespace detail
{
constexpr int countAutomatable()
{
    int n = 0;
    for (const auto& def : parameterDefs)
        n += def.has (role::automatable) ? 1 : 0;
    return n;
}
} // namespace detail

inline constexpr int numControlPorts = detail::countAutomatable();

// The parameter behind each control port.
inline constexpr std::array<Param, numControlPorts> controlPortParams = [] {
    std::array<Param, numControlPorts> params {};
    size_t k = 0;
    for (size_t i = 0; i < parameterDefs.size(); ++i)
        if (parameterDefs[i].has (role::automatable))
            params[k++] = static_cast<Param> (i);
    return params;
}();

inline constexpr std::uint32_t freeWheelingPort = firstControlPort + (std::uint32_t) numControlPorts;
inline constexpr std::uint32_t numPorts = freeWheelingPort + 1;

// The control port that carries a port index's parameter, or -1.
constexpr int controlIndexOf (std::uint32_t port) noexcept
{
    return port >= firstControlPort && port < freeWheelingPort ? (int) (port - firstControlPort) : -1;
}

// The key of the saved state (the processor's own bytes, as base64 text) and
// of the name a host's preset gives itself.
inline constexpr const char* stateKeySuffix = ":StateString";
inline constexpr const char* presetKeySuffix = ":presetName";

} // namespace hearthvane::lv2_layer
