// Audio ports with a mono layout beside the stereo one, and the processor's
// latency, tail and render mode.

#include "clap/Plugin.h"

#include <cmath>
#include <cstdio>

namespace hearthvane::clap_layer
{

const clap_plugin_audio_ports_t Plugin::audioPorts {
    [] (const clap_plugin_t*, bool) { return 1u; },
    [] (const clap_plugin_t* p, uint32_t index, bool input, clap_audio_port_info_t* info) { return of (p).portInfo (index, input, info); },
};

const clap_plugin_audio_ports_config_t Plugin::audioPortsConfig {
    [] (const clap_plugin_t*) { return 2u; },
    [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* c) {
        if (index > 1 || c == nullptr)
            return false;
        const uint32_t n = index == 0 ? 2 : 1;
        c->id = index;
        std::snprintf (c->name, sizeof c->name, "%s", n == 2 ? "Stereo" : "Mono");
        c->input_port_count = c->output_port_count = 1;
        c->has_main_input = c->has_main_output = true;
        c->main_input_channel_count = c->main_output_channel_count = n;
        c->main_input_port_type = c->main_output_port_type = n == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
        return true;
    },
    [] (const clap_plugin_t* p, clap_id config) { return of (p).selectConfig (config); },
};

const clap_plugin_latency_t Plugin::latency { [] (const clap_plugin_t* p) {
    return (uint32_t) std::max (0, of (p).processor->getLatencySamples());
} };

const clap_plugin_tail_t Plugin::tail { [] (const clap_plugin_t* p) { return of (p).tailFrames(); } };

const clap_plugin_render_t Plugin::render {
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t* p, clap_plugin_render_mode mode) { return of (p).setRenderMode (mode); },
};

// Main thread. The ports report the layout chosen for the next activation,
// which is the one playing while active.
bool Plugin::portInfo (uint32_t index, bool input, clap_audio_port_info_t* info) const
{
    if (index != 0 || info == nullptr)
        return false;
    info->id = input ? 0 : 1;
    std::snprintf (info->name, sizeof info->name, "%s", input ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = (uint32_t) channels;
    info->port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

// Main thread, and only while inactive, as CLAP says.
bool Plugin::selectConfig (clap_id config)
{
    expectMainThread ("audio-ports-config.select");
    if (config > 1 || stage.load() != Stage::initialised)
        return false;
    channels = config == 0 ? 2 : 1;
    return true;
}

// Main or audio thread; 0 until activated at a rate.
uint32_t Plugin::tailFrames() const
{
    if (stage.load() != Stage::active && stage.load() != Stage::processing)
        return 0;
    return (uint32_t) std::lround (processor->getTailLengthSeconds() * processor->getSampleRate());
}

// Main thread.
bool Plugin::setRenderMode (clap_plugin_render_mode mode)
{
    expectMainThread ("render.set");
    if (mode != CLAP_RENDER_OFFLINE && mode != CLAP_RENDER_REALTIME)
        return false;
    processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
    return true;
}

} // namespace hearthvane::clap_layer
