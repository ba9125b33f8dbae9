// The instance's life and the audio. Hosts call the main thread's entries on
// their main thread, which this layer makes the framework's message thread.

#include "clap/Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace hearthvane::clap_layer
{
namespace
{
constexpr const char* features[] { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_REVERB, CLAP_PLUGIN_FEATURE_STEREO,
                                   CLAP_PLUGIN_FEATURE_MONO, nullptr };

// The rates an audio interface runs at, with room on either side; outside
// them the delay lines would be absurd or empty.
constexpr double lowestRate = 1000.0, highestRate = 1536000.0;
} // namespace

const clap_plugin_descriptor_t descriptor {
    CLAP_VERSION_INIT,
    "example.glasswing.hearthvane",
    "Hearthvane",
    "Glasswing Studios",
    "https://glasswing.example/",
    "",
    "",
    HEARTHVANE_VERSION,
    "A reverb that places a recording inside a domestic room.",
    features,
};

thread_local bool Plugin::fromHost = false;

Plugin::Framework::Framework()
{
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

Plugin::Framework::~Framework() { juce::shutdownJuce_GUI(); }

Plugin::Plugin (const clap_host_t* h) : host (h)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return of (p).init(); };
    plugin.destroy = [] (const clap_plugin_t* p) {
        of (p).expectMainThread ("destroy");
        delete &of (p);
    };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
        return of (p).activate (rate, minFrames, maxFrames);
    };
    plugin.deactivate = [] (const clap_plugin_t* p) { of (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return of (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { of (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { of (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) -> clap_process_status {
        if (process == nullptr)
            return CLAP_PROCESS_ERROR;
        return of (p).process (*process);
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return of (p).extension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { of (p).mainThreadCallback(); };
}

Plugin::~Plugin()
{
    if (stage.load() == Stage::processing || stage.load() == Stage::active)
        processor->releaseResources();
    if (processor != nullptr)
    {
        releaseWindow();
        for (auto* p : processor->getParameters())
            p->removeListener (this);
    }
    // The event loop goes first: nothing of the host's is called after destroy.
    eventLoop.reset();
    processor.reset();
}

bool Plugin::onMainThread (const char* entry) const noexcept
{
    const bool main = hostThreads == nullptr || hostThreads->is_main_thread (host);
    juce::ignoreUnused (entry);
    jassert (main); // entry: a host called a main-thread entry from another thread
    return main;
}

void Plugin::expectAudioThread (const char* entry) const noexcept
{
    juce::ignoreUnused (entry);
    jassert (hostThreads == nullptr || hostThreads->is_audio_thread (host)); // entry: not on the audio thread
}

//==============================================================================
// Main thread. The host's extensions are read here; the event loop asks for
// its timer and fds only once init has returned (see mainThreadCallback).
bool Plugin::init()
{
    expectMainThread ("init");
    if (stage.load() != Stage::created)
        return false;
    hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
    hostGui = hostExtension<clap_host_gui_t> (CLAP_EXT_GUI);
    hostThreads = hostExtension<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
    hostPresetLoad = hostExtension<clap_host_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    if (hostPresetLoad == nullptr)
        hostPresetLoad = hostExtension<clap_host_preset_load_t> (CLAP_EXT_PRESET_LOAD_COMPAT);
    eventLoop = std::make_unique<EventLoop> (*host, hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT),
                                             hostExtension<clap_host_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT));
    processor.reset (dynamic_cast<Processor*> (createPluginFilter()));
    if (processor == nullptr)
        return false;
    for (auto* p : processor->getParameters())
        p->addListener (this);
    stage.store (Stage::initialised);
    host->request_callback (host);
    return true;
}

// Main thread: the host's answer to request_callback, which starts the event
// loop, lets the event loop's watcher hand over what it saw, and moves the
// window's changes on when the ring to the host was full.
void Plugin::mainThreadCallback()
{
    // It runs the framework's events, which belong to the main thread alone.
    if (stage.load() == Stage::created || ! onMainThread ("on_main_thread"))
        return;
    eventLoop->start();
    eventLoop->onMainThread();
    if (windowChanges.backlogWaiting())
    {
        windowChanges.refill();
        requestFlush();
    }
}

// Main thread. A rate outside what any interface runs at, or frame counts
// CLAP does not allow, are refused.
bool Plugin::activate (double rate, uint32_t minFrames, uint32_t maxFrames)
{
    expectMainThread ("activate");
    if (stage.load() != Stage::initialised)
        return false;
    if (! (std::isfinite (rate) && rate >= lowestRate && rate <= highestRate) || maxFrames < 1
        || maxFrames > (uint32_t) std::numeric_limits<int32_t>::max() || minFrames > maxFrames)
        return false;
    eventLoop->start();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor->setBusesLayout (layout))
        return false;
    activeChannels = channels;
    blockSize = (int) std::min<uint32_t> (maxFrames, 1u << 16);
    buffer.setSize (activeChannels, blockSize);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    stage.store (Stage::active);
    return true;
}

// Main thread. Gestures the host was told of and not yet ended are ended at
// the next flush, since no process call follows to end them.
void Plugin::deactivate()
{
    const auto now = stage.load();
    expectMainThread ("deactivate");
    if (now != Stage::active && now != Stage::processing)
        return;
    stage.store (Stage::initialised);
    processor->releaseResources();
    windowChanges.endAllOpen();
    requestFlush();
}

// Audio thread.
bool Plugin::startProcessing()
{
    auto expected = Stage::active;
    expectAudioThread ("start_processing");
    return stage.compare_exchange_strong (expected, Stage::processing);
}

// Audio thread.
void Plugin::stopProcessing()
{
    auto expected = Stage::processing;
    expectAudioThread ("stop_processing");
    stage.compare_exchange_strong (expected, Stage::active);
}

// Audio thread.
void Plugin::reset()
{
    const auto now = stage.load();
    expectAudioThread ("reset");
    if (now == Stage::active || now == Stage::processing)
        processor->reset();
}

// Writes silence into whatever output channels the host handed over.
void Plugin::silence (const clap_process_t& p) noexcept
{
    for (uint32_t b = 0; b < p.audio_outputs_count && p.audio_outputs != nullptr; ++b)
        for (uint32_t c = 0; c < p.audio_outputs[b].channel_count && p.audio_outputs[b].data32 != nullptr; ++c)
            if (auto* out = p.audio_outputs[b].data32[c])
                std::fill (out, out + p.frames_count, 0.0f);
}

// Audio thread. Outside start_processing and stop_processing the host is
// answered with silence and an error. A missing input channel plays as
// silence and a missing output channel is left alone; the host's buffers
// are touched only as far as it said they reach.
clap_process_status Plugin::process (const clap_process_t& p) noexcept
{
    expectAudioThread ("process");
    if (stage.load (std::memory_order_acquire) != Stage::processing)
    {
        silence (p);
        return CLAP_PROCESS_ERROR;
    }
    readEvents (p.in_events);
    sendWindowChanges (p.out_events);

    const clap_audio_buffer_t* in = p.audio_inputs_count > 0 && p.audio_inputs != nullptr ? &p.audio_inputs[0] : nullptr;
    const clap_audio_buffer_t* out = p.audio_outputs_count > 0 && p.audio_outputs != nullptr ? &p.audio_outputs[0] : nullptr;
    const auto channelOf = [] (const clap_audio_buffer_t* b, int c) -> float* {
        if (b == nullptr || b->data32 == nullptr || (uint32_t) c >= b->channel_count)
            return nullptr;
        return b->data32[c];
    };
    juce::MidiBuffer midi;
    for (uint32_t start = 0; start < p.frames_count;)
    {
        const int n = (int) std::min<uint32_t> (p.frames_count - start, (uint32_t) blockSize);
        for (int c = 0; c < activeChannels; ++c)
        {
            if (const auto* from = channelOf (in, c))
                buffer.copyFrom (c, 0, from + start, n);
            else
                buffer.clear (c, 0, n);
        }
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), activeChannels, 0, n);
        processor->processBlock (view, midi);
        for (int c = 0; c < activeChannels; ++c)
            if (auto* to = channelOf (out, c))
                std::memcpy (to + start, view.getReadPointer (c), sizeof (float) * (size_t) n);
        start += (uint32_t) n;
    }
    return CLAP_PROCESS_CONTINUE;
}

//==============================================================================
// Any thread. Everything is offered from init on.
const void* Plugin::extension (const char* wanted) const
{
    if (stage.load() == Stage::created || wanted == nullptr)
        return nullptr;
    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_TAIL, &tail },
        { CLAP_EXT_RENDER, &render },
        { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_PRESET_LOAD, &presetLoad },
        { CLAP_EXT_PRESET_LOAD_COMPAT, &presetLoad },
    };
    for (const auto& [name, ext] : extensions)
        if (std::strcmp (wanted, name) == 0)
            return ext;
    return nullptr;
}

} // namespace hearthvane::clap_layer
