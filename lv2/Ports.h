#pragma once

// The LV2 plug-in's ports, in index order: the stereo audio, one input
// control per automatable parameter at the port its table row publishes (its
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
constexpr int countPorts()
{
    int n = 0;
    for (const auto& def : parameterDefs)
        n += def.published.lv2Port != noPort ? 1 : 0;
    return n;
}
} // namespace detail

inline constexpr int numControlPorts = detail::countPorts();

// The parameter behind each control port, from the port each row publishes.
inline constexpr std::array<Param, numControlPorts> controlPortParams = [] {
    std::array<Param, numControlPorts> params {};
    for (size_t i = 0; i < parameterDefs.size(); ++i)
        if (const int port = parameterDefs[i].published.lv2Port; port != noPort)
            params[(size_t) port - firstControlPort] = static_cast<Param> (i);
    return params;
}();

// The published ports are the ones after the audio, with no gap: a gap or a
// port before them would leave a port without its parameter.
static_assert (everyRow (parameterDefs,
                         [] (const ParameterDef& d) {
                             return d.published.lv2Port == noPort
                                 || (d.published.lv2Port >= (int) firstControlPort
                                     && d.published.lv2Port < (int) firstControlPort + numControlPorts);
                         }),
               "an LV2 port outside the control ports' run");

inline constexpr std::uint32_t freeWheelingPort = firstControlPort + (std::uint32_t) numControlPorts;
inline constexpr std::uint32_t numPorts = freeWheelingPort + 1;

// The control port that carries a port index's parameter, or -1.
constexpr int controlIndexOf (std::uint32_t port) noexcept
{
    return port >= firstControlPort && port < freeWheelingPort ? (int) (port - firstControlPort) : -1;
}

// The control (0 for the first control port) of the parameter at this index
// of the table, or -1 for a parameter that is no port.
constexpr int controlOfParameter (int index) noexcept
{
    if (index < 0 || index >= numParameters || parameterDefs[(size_t) index].published.lv2Port == noPort)
        return -1;
    return parameterDefs[(size_t) index].published.lv2Port - (int) firstControlPort;
}

// The key of the saved state (the processor's own bytes, as base64 text) and
// of the name a host's preset gives itself.
inline constexpr const char* stateKeySuffix = ":StateString";
inline constexpr const char* presetKeySuffix = ":presetName";

} // namespace hearthvane::lv2_layer
