#pragma once

// One CLAP plug-in instance: the processor and its window behind CLAP's
// entries. Each entry is a function of its own that names the thread CLAP
// calls it on, checks it where the host can tell (asserting in debug builds),
// and refuses what CLAP does not allow at that point of the instance's life.
// The entries live with their concern: the instance's life and the audio in
// Plugin.cpp, parameters and events in Params.cpp, state in State.cpp, ports
// and the processor's properties in Ports.cpp, the window in Gui.cpp.

#include "clap/EventLoop.h"
#include "clap/WindowChanges.h"
#include "plugin/Processor.h"

#include <clap/clap.h>
#include <clap/factory/preset-discovery.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace hearthvane::clap_layer
{

extern const clap_plugin_descriptor_t descriptor;
// The factory presets for the host's browser (Presets.cpp).
extern const clap_preset_discovery_factory_t presetDiscoveryFactory;

class Plugin final : private juce::AudioProcessorParameter::Listener, private juce::ComponentListener
{
public:
    explicit Plugin (const clap_host_t*);
    ~Plugin() override;

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }

private:
    static Plugin& of (const clap_plugin_t* p) { return *static_cast<Plugin*> (p->plugin_data); }

    // Where the instance is in CLAP's order of calls.
    enum class Stage
    {
        created,
        initialised,
        active,
        processing
    };

    // The thread an entry runs on, asserted in debug builds where the host
    // can tell. Only the entries that run the window or the framework's
    // events refuse another thread (onMainThread is false there); the rest
    // go on, as a host with a wrong thread check would otherwise lose them.
    bool onMainThread (const char* entry) const noexcept;
    void expectMainThread (const char* entry) const noexcept { onMainThread (entry); }
    void expectAudioThread (const char* entry) const noexcept;

    template <typename T>
    const T* hostExtension (const char* id) const
    {
        return static_cast<const T*> (host->get_extension (host, id));
    }

    //==============================================================================
    // The instance's life and the audio (Plugin.cpp).
    bool init(); // main
    bool activate (double rate, uint32_t minFrames, uint32_t maxFrames); // main
    void deactivate(); // main
    bool startProcessing(); // audio
    void stopProcessing(); // audio
    void reset(); // audio
    clap_process_status process (const clap_process_t&) noexcept; // audio
    void mainThreadCallback(); // main
    const void* extension (const char* id) const; // any
    static void silence (const clap_process_t&) noexcept;

    //==============================================================================
    // Parameters and events (Params.cpp).
    static const clap_plugin_params_t params;
    static bool paramInfo (uint32_t index, clap_param_info_t*);
    bool paramValue (clap_id, double*) const; // main
    bool valueToText (clap_id, double, char* text, uint32_t size) const; // main
    static bool textToValue (clap_id, const char* text, double*); // main
    void flush (const clap_input_events_t*, const clap_output_events_t*) noexcept; // active ? audio : main
    void applyHostValue (juce::AudioProcessorParameter&, double plain) noexcept;
    void readEvents (const clap_input_events_t*) noexcept;
    void sendWindowChanges (const clap_output_events_t*) noexcept;
    void parameterValueChanged (int index, float normalised) override;
    void parameterGestureChanged (int index, bool starting) override;
    void windowChanged (const WindowChange&);
    void requestFlush() const;

    //==============================================================================
    // State (State.cpp).
    static const clap_plugin_state_t state;
    bool saveState (const clap_ostream_t*) const; // main
    bool loadState (const clap_istream_t*); // main

    //==============================================================================
    // The factory presets, loaded by the host's browser (Presets.cpp).
    static const clap_plugin_preset_load_t presetLoad;
    bool loadPreset (uint32_t kind, const char* location, const char* key); // main

    //==============================================================================
    // Audio ports and the processor's properties (Ports.cpp).
    static const clap_plugin_audio_ports_t audioPorts;
    static const clap_plugin_audio_ports_config_t audioPortsConfig;
    static const clap_plugin_latency_t latency;
    static const clap_plugin_tail_t tail;
    static const clap_plugin_render_t render;
    bool portInfo (uint32_t index, bool input, clap_audio_port_info_t*) const; // main
    bool selectConfig (clap_id); // main
    uint32_t tailFrames() const; // main or audio
    bool setRenderMode (clap_plugin_render_mode); // main

    //==============================================================================
    // The window and the event loop (Gui.cpp).
    static const clap_plugin_gui_t gui;
    static const clap_plugin_timer_support_t timerSupport;
    static const clap_plugin_posix_fd_support_t fdSupport;
    bool createWindow (const char* api, bool floating);
    void destroyWindow();
    void releaseWindow();
    bool setScale (double);
    bool windowSize (uint32_t* w, uint32_t* h) const;
    bool canResize() const;
    bool resizeHints (clap_gui_resize_hints_t*) const;
    bool adjustSize (uint32_t* w, uint32_t* h) const;
    bool setWindowSize (uint32_t w, uint32_t h);
    bool setParent (const clap_window_t*);
    bool showWindow (bool shown);
    juce::Rectangle<int> physical (int w, int h) const;
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;

    //==============================================================================
    const clap_host_t* host;
    clap_plugin_t plugin {};
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_thread_check_t* hostThreads = nullptr;
    const clap_host_preset_load_t* hostPresetLoad = nullptr;
    std::atomic<Stage> stage { Stage::created };

    struct Framework
    {
        Framework();
        ~Framework();
    };
    juce::SharedResourcePointer<Framework> framework;
    std::unique_ptr<EventLoop> eventLoop;
    std::unique_ptr<Processor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingSize = false;
    // The host's scale for the window, its pixels per the window's own.
    float scale = 1.0f;
    // The channels chosen for the next activation, and those the processor
    // was prepared for.
    int channels = 2;
    int activeChannels = 2;
    int blockSize = 512;
    juce::AudioBuffer<float> buffer;
    WindowChanges windowChanges;
    // Set on the main thread while a host's state is being loaded, whose
    // changes are the host's own and go back to it only as a rescan.
    bool loadingState = false;
    // Set on the thread that hands a host's value to a parameter.
    static thread_local bool fromHost;
};

} // namespace hearthvane::clap_layer
