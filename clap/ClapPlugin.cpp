// The CLAP plug-in: the processor and its window behind CLAP's entry, as the
// framework's wrappers put them behind VST3 and LV2. Hosts call the main
// thread's functions on their main thread, which this layer makes the
// framework's message thread; the framework's event loop runs on the host's
// fd and timer callbacks. The parameters' ids are their table indices, their
// values plain values in their own units.

#include "plugin/Processor.h"

#include <clap/clap.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace hearthvane::clap_layer
{
namespace
{
// Carries parameter changes, audio, saved state and window calls between a CLAP host and one
// processor per plug-in instance. The host reaches the factory through clap_entry, the factory
// creates a Plugin, and the C function tables find their way back to that object through
// plugin_data. init has to come first, as it fetches the host's extensions, joins the event loop
// and makes the processor; activate then fixes the channel layout and block size that process
// relies on. Host events reach the parameters before the audio is rendered, while the window's
// changes travel the other way through a lock-free ring that process or flush empties.
constexpr const char* features[] { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_REVERB, CLAP_PLUGIN_FEATURE_STEREO,
                                   CLAP_PLUGIN_FEATURE_MONO, nullptr };

// The factory hands out this one descriptor and compares a requested id with its id field, so the
// id must stay the same for hosts to find the plug-in again in saved projects.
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

// A window's change of a parameter, on its way to the host: a gesture's
// begin or end, or a value.
struct Gesture
{
    enum Kind : std::uint8_t
    {
        begin,
        value,
        end
    } kind;
    // The parameter's table index, which is also its CLAP id, so it goes into the event without
    // translation.
    std::uint32_t id;
    // In the parameter's own units, not normalised. It matters for a value; a begin or an end
    // carries 0.
    double plain;
};

// A fixed ring for one writer (the message thread) and one reader (process
// or flush); when full it refuses what comes, and never blocks.
class GestureQueue
{
public:
    // Returns false, leaving the ring untouched, when 1024 entries are waiting. Must be called
    // from the message thread alone, because the write counter has a single owner.
    bool push (const Gesture& g) noexcept
    {
        const auto w = written.load (std::memory_order_relaxed);
        // The counters keep growing and are reduced only when indexing, so their difference is the
        // number of waiting entries. With written at 1030 and read at 6 the difference is 1024:
        // the ring is full, and slot 1030 % 1024 = 6 still holds the oldest unread entry.
        if (w - read.load (std::memory_order_acquire) == ring.size())
            return false;
        ring[w % ring.size()] = g;
        // Published after the slot is filled. The release pairs with the acquire in pop, so a
        // reader that sees the new count also sees the whole entry.
        written.store (w + 1, std::memory_order_release);
        return true;
    }
    // Returns false and leaves g as it was when nothing waits. The counters being equal means
    // empty, which is distinct from full, where they differ by the ring's size.
    bool pop (Gesture& g) noexcept
    {
        const auto r = read.load (std::memory_order_relaxed);
        if (r == written.load (std::memory_order_acquire))
            return false;
        g = ring[r % ring.size()];
        // Moved on after the copy, since this hands the slot back to the writer; done earlier,
        // push could overwrite the entry while it is being read.
        read.store (r + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<Gesture, 1024> ring {};
    // Each counter is stored by one side and merely loaded by the other, which is why plain loads
    // and stores are enough and no compare-and-swap is needed. Unsigned wrap-around does no harm,
    // as 1024 is a power of two.
    std::atomic<std::size_t> written { 0 }, read { 0 };
};

// The framework, kept up while any instance lives.
struct Framework
{
    Framework()
    {
        juce::initialiseJuce_GUI();
        // The thread that creates the first instance becomes the message thread. The thread checks
        // in the parameter callbacks compare against it.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }
    ~Framework() { juce::shutdownJuce_GUI(); }
};

// One instance as the host sees it. The clap_plugin_t the host holds is a member and points back
// here through plugin_data, so the object must stay at its address until the host calls destroy.
// The listener bases bring in the three things that start inside the framework: parameter changes,
// window resizes and changes to the set of file descriptors.
class Plugin final : private juce::AudioProcessorParameter::Listener,
                     private juce::ComponentListener,
                     private juce::LinuxEventLoopInternal::Listener
{
public:
    // Fills in the function table and keeps the host pointer without calling it: CLAP forbids
    // using the host's callbacks before init. The lambdas capture nothing, so they convert to the
    // plain C function pointers the table needs.
    Plugin (const clap_host_t* h) : host (h)
    {
        plugin.desc = &descriptor;
        plugin.plugin_data = this;
        plugin.init = [] (const clap_plugin_t* p) { return self (p).init(); };
        // The matching delete for the factory's new; the host owns the instance in between.
        plugin.destroy = [] (const clap_plugin_t* p) { delete &self (p); };
        plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
            return self (p).activate (rate, minFrames, maxFrames);
        };
        plugin.deactivate = [] (const clap_plugin_t* p) { self (p).deactivate(); };
        plugin.start_processing = [] (const clap_plugin_t*) { return true; };
        plugin.stop_processing = [] (const clap_plugin_t*) {};
        plugin.reset = [] (const clap_plugin_t* p) { self (p).processor->reset(); };
        plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return self (p).process (*process); };
        plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return self (p).extension (id); };
        plugin.on_main_thread = [] (const clap_plugin_t*) {};
    }

    // Order matters here: the window goes before the processor it shows, and the listeners come
    // off before the parameters die with the processor. The event loop is left last, while the
    // framework member is still alive. The null check covers an instance whose init failed or was
    // not called.
    ~Plugin() override
    {
        if (processor != nullptr)
        {
            releaseWindow();
            for (auto* p : processor->getParameters())
                p->removeListener (this);
            processor.reset();
        }
        stopEventLoop();
    }

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }

private:
    // Valid for a clap_plugin_t made by this class, whose constructor sets plugin_data.
    static Plugin& self (const clap_plugin_t* p) { return *static_cast<Plugin*> (p->plugin_data); }

    // Gives null when the host lacks the extension, so the stored pointers are tested before use.
    // T must be the struct that belongs to the id, as the cast checks nothing.
    template <typename T>
    const T* hostExtension (const char* id) const
    {
        return static_cast<const T*> (host->get_extension (host, id));
    }

    bool init()
    {
        hostParams = hostExtension<clap_host_params_t> (CLAP_EXT_PARAMS);
        hostGui = hostExtension<clap_host_gui_t> (CLAP_EXT_GUI);
        hostTimers = hostExtension<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
        hostFds = hostExtension<clap_host_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
        hostThreads = hostExtension<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
        // The loop is joined before the processor is made, so descriptors registered while it is
        // being constructed are passed on to the host as well.
        startEventLoop();
        processor.reset (dynamic_cast<Processor*> (createPluginFilter()));
        if (processor == nullptr)
            return false;
        // After this, a change to a parameter from any source arrives at parameterValueChanged,
        // which decides whether the host is to hear of it.
        for (auto* p : processor->getParameters())
            p->addListener (this);
        return true;
    }

    //==============================================================================
    // The framework's event loop, on the host's main thread.
    void startEventLoop()
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        // A round every 10 ms, which ends in serviceFds. timerRegistered records success, so that
        // stopEventLoop gives back a timer only if there is one.
        if (hostTimers != nullptr && hostTimers->register_timer (host, 10, &timerId))
            timerRegistered = true;
        // Called by hand once, because descriptors that the framework registered before this
        // listener joined would otherwise go unreported.
        fdCallbacksChanged();
    }

    void stopEventLoop()
    {
        // Leaving first means that no later change of the framework's descriptors can register
        // something with the host again during the clean-up.
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        if (hostFds != nullptr)
            for (const int fd : hostFdsRegistered)
                hostFds->unregister_fd (host, fd);
        hostFdsRegistered.clear();
        if (timerRegistered)
            hostTimers->unregister_timer (host, timerId);
        timerRegistered = false;
    }

    // Brings the host's set in line with the framework's by telling it just the differences. If
    // {5, 7} was registered and the framework now has {7, 9}, then 5 is unregistered, 9 is
    // registered and 7 is left alone.
    void fdCallbacksChanged() override
    {
        if (hostFds == nullptr)
            return;
        const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        for (const int fd : hostFdsRegistered)
            if (std::find (fds.begin(), fds.end(), fd) == fds.end())
                hostFds->unregister_fd (host, fd);
        for (const int fd : fds)
            if (std::find (hostFdsRegistered.begin(), hostFdsRegistered.end(), fd) == hostFdsRegistered.end())
                hostFds->register_fd (host, fd, CLAP_POSIX_FD_READ);
        // Remembered for the next comparison and for stopEventLoop, which has to unregister what
        // the host was given.
        hostFdsRegistered = fds;
    }

    // Whatever the framework's fds have to read, read now: the timer's round,
    // for hosts that serve no fds and for what an fd's wake-up left behind.
    void serviceFds()
    {
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        {
            pollfd p { fd, POLLIN, 0 };
            // A timeout of 0 makes this a test that returns at once, so a quiet descriptor does
            // not hold up the host's main thread, and a callback runs only when there is something
            // to read.
            if (::poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0)
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
        }
    }

    //==============================================================================
    bool activate (double rate, uint32_t, uint32_t maxFrames)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        if (! processor->setBusesLayout (layout))
            return false;
        // Kept within 1 to 65536 frames, which bounds the buffer's memory. A host announcing
        // 100000 frames gets a block size of 65536, and process splits such a block into 65536 and
        // 34464. The lower bound of 1 keeps that loop moving forward.
        blockSize = (int) std::max<uint32_t> (1, std::min<uint32_t> (maxFrames, 1u << 16));
        // Allocated here so that process can copy into it without allocating on the audio thread.
        buffer.setSize (channels, blockSize);
        // Stores the rate and block size in the processor base class, from which getSampleRate
        // answers; prepareToPlay does not do that by itself.
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        return true;
    }

    void deactivate() { processor->releaseResources(); }

    // A host's value for a parameter, applied as the VST3 applies one: at the
    // start of the block, through the parameter, whose listeners update the
    // processor's values; never echoed back to the host.
    void applyHostValue (juce::AudioProcessorParameter& p, double plain) noexcept
    {
        const auto normalised = static_cast<juce::RangedAudioParameter&> (p).convertTo0to1 ((float) plain);
        // An unchanged value stops here, so a host that repeats the same value does not set off
        // the listeners.
        if (juce::approximatelyEqual (p.getValue(), normalised))
            return;
        // The message below calls parameterValueChanged directly on this thread. The flag makes it
        // return early, even when the host flushes on the main thread, where the thread check
        // alone would let the value through to the queue.
        fromHost = true;
        p.setValue (normalised);
        p.sendValueChangedMessageToListeners (normalised);
        fromHost = false;
    }

    // Used by process and by flush. Event times are not looked at: the whole list is applied in
    // order before any audio, so of two values for one parameter in a block the later one holds
    // for all of it.
    void readEvents (const clap_input_events_t* in) noexcept
    {
        if (in == nullptr)
            return;
        const auto& parameters = processor->getParameters();
        const auto count = in->size (in);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* e = in->get (in, i);
            // Event type numbers have meaning only within their space, so other spaces are skipped
            // before the type is read and the header is cast to a larger struct.
            if (e == nullptr || e->space_id != CLAP_CORE_EVENT_SPACE_ID)
                continue;
            if (e->type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto* v = reinterpret_cast<const clap_event_param_value_t*> (e);
                // An unknown id or a NaN or infinite value is dropped, and the parameter keeps
                // what it had.
                if (v->param_id < (uint32_t) parameters.size() && std::isfinite (v->value))
                    applyHostValue (*parameters[(int) v->param_id], v->value);
            }
            else if (e->type == CLAP_EVENT_PARAM_MOD)
            {
                const auto* m = reinterpret_cast<const clap_event_param_mod_t*> (e);
                // Modulation goes to the processor apart from the parameter's value, so the
                // parameter and its listeners are not touched by this path. An amount that is not
                // finite counts as 0, meaning no modulation, rather than leaving the previous
                // amount in force.
                if (m->param_id < (uint32_t) numParameters)
                    processor->modulate ((Param) m->param_id, std::isfinite (m->amount) ? (float) m->amount : 0.0f);
            }
        }
    }

    // The window's gestures and values, as the host's events.
    void writeGestures (const clap_output_events_t* out) noexcept
    {
        Gesture g;
        // The null test comes before pop, so without an output list the entries stay queued for
        // the next call.
        while (out != nullptr && gestures.pop (g))
        {
            if (g.kind == Gesture::value)
            {
                clap_event_param_value_t v {};
                v.header = { sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                v.param_id = g.id;
                // In CLAP, -1 is the wildcard for these fields: the value applies to the parameter
                // as a whole, not to a note, port, channel or key.
                v.note_id = v.port_index = v.channel = v.key = -1;
                v.value = g.plain;
                out->try_push (out, &v.header);
            }
            else
            {
                clap_event_param_gesture_t e {};
                e.header = { sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID,
                             (uint16_t) (g.kind == Gesture::begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END), 0 };
                e.param_id = g.id;
                out->try_push (out, &e.header);
            }
        }
    }

    clap_process_status process (const clap_process_t& p) noexcept
    {
        // Parameters are brought up to date and the window's changes sent even when the block
        // turns out to have no audio to process.
        readEvents (p.in_events);
        writeGestures (p.out_events);
        // A block without an input and an output port in 32-bit floats is left alone. Channel
        // pointers are not read before this check.
        if (p.audio_inputs_count < 1 || p.audio_outputs_count < 1 || p.audio_inputs[0].data32 == nullptr
            || p.audio_outputs[0].data32 == nullptr)
            return CLAP_PROCESS_CONTINUE;
        const auto& in = p.audio_inputs[0];
        const auto& out = p.audio_outputs[0];
        // The host's channel count and the activated layout may differ; the smaller number bounds
        // the pointers read from the host. A mono input into a stereo layout gives 1 here, and the
        // second channel is cleared below.
        const int inChannels = (int) std::min<uint32_t> (in.channel_count, (uint32_t) channels);
        const int outChannels = (int) std::min<uint32_t> (out.channel_count, (uint32_t) channels);
        juce::MidiBuffer midi;
        for (uint32_t start = 0; start < p.frames_count;)
        {
            // With a block size of 512, a call of 1200 frames runs as 512, 512 and 176, so the
            // processor is not given more than it was prepared for.
            const int n = (int) std::min<uint32_t> (p.frames_count - start, (uint32_t) blockSize);
            for (int c = 0; c < channels; ++c)
            {
                if (c < inChannels)
                    buffer.copyFrom (c, 0, in.data32[c] + start, n);
                else
                    buffer.clear (c, 0, n);
            }
            // Refers to the first n samples of buffer without copying, so the processor sees the
            // true length of a short last piece. The host's input is not written to, and the
            // result is copied out afterwards.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, n);
            processor->processBlock (view, midi);
            for (int c = 0; c < outChannels; ++c)
                std::memcpy (out.data32[c] + start, view.getReadPointer (c), sizeof (float) * (size_t) n);
            start += (uint32_t) n;
        }
        return CLAP_PROCESS_CONTINUE;
    }

    // The processor's parameters tell of the window's changes here.
    void parameterValueChanged (int index, float normalised) override
    {
        if (fromHost || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
        auto* p = static_cast<juce::RangedAudioParameter*> (processor->getParameters()[index]);
        gestures.push ({ Gesture::value, (std::uint32_t) index, (double) p->convertFrom0to1 (normalised) });
        requestFlush();
    }

    // Brackets a drag in the window, so that the host can tell where the user takes hold of a
    // control and lets go. The queue keeps the order begin, values, end.
    void parameterGestureChanged (int index, bool starting) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
        gestures.push ({ starting ? Gesture::begin : Gesture::end, (std::uint32_t) index, 0.0 });
        requestFlush();
    }

    // Asks the host to call flush or process soon. Without it, a change made while no audio runs
    // would sit in the ring until processing starts. CLAP does not allow this call on the audio
    // thread, which the thread checks in both callers keep to.
    void requestFlush() const
    {
        if (hostParams != nullptr)
            hostParams->request_flush (host);
    }

    //==============================================================================
    const void* extension (const char* wanted)
    {
        // Nothing is offered before init has made the processor.
        if (processor == nullptr || wanted == nullptr)
            return nullptr;
        // The tables are static and shared by the instances; a callback that needs its instance
        // gets it from the plug-in pointer through self.
        static const clap_plugin_params_t params {
            [] (const clap_plugin_t*) { return (uint32_t) numParameters; },
            [] (const clap_plugin_t*, uint32_t index, clap_param_info_t* info) { return paramInfo (index, info); },
            [] (const clap_plugin_t* p, clap_id id, double* v) {
                if (id >= (clap_id) numParameters || v == nullptr)
                    return false;
                *v = self (p).processor->value ((Param) id);
                return true;
            },
            [] (const clap_plugin_t* p, clap_id id, double v, char* text, uint32_t size) {
                return self (p).valueToText (id, v, text, size);
            },
            [] (const clap_plugin_t*, clap_id id, const char* text, double* v) { return textToValue (id, text, v); },
            [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
                self (p).readEvents (in);
                self (p).writeGestures (out);
            },
        };
        static const clap_plugin_state_t state {
            [] (const clap_plugin_t* p, const clap_ostream_t* s) { return self (p).saveState (s); },
            [] (const clap_plugin_t* p, const clap_istream_t* s) { return self (p).loadState (s); },
        };
        static const clap_plugin_audio_ports_t ports {
            [] (const clap_plugin_t*, bool) { return 1u; },
            [] (const clap_plugin_t* p, uint32_t index, bool input, clap_audio_port_info_t* info) {
                if (index != 0 || info == nullptr)
                    return false;
                // Input and output are each a single port at index 0, told apart by their ids, 0
                // and 1.
                info->id = input ? 0 : 1;
                std::snprintf (info->name, sizeof info->name, "%s", input ? "Input" : "Output");
                info->flags = CLAP_AUDIO_PORT_IS_MAIN;
                info->channel_count = (uint32_t) self (p).channels;
                info->port_type = self (p).channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
                info->in_place_pair = CLAP_INVALID_ID;
                return true;
            },
        };
        static const clap_plugin_audio_ports_config_t configs {
            [] (const clap_plugin_t*) { return 2u; },
            [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* c) {
                if (index > 1 || c == nullptr)
                    return false;
                // Index 0 is stereo and index 1 mono. The id equals the index, and the select
                // callback below relies on that when it turns 0 into 2 channels and 1 into 1.
                const uint32_t n = index == 0 ? 2 : 1;
                c->id = index;
                std::snprintf (c->name, sizeof c->name, "%s", n == 2 ? "Stereo" : "Mono");
                c->input_port_count = c->output_port_count = 1;
                c->has_main_input = c->has_main_output = true;
                c->main_input_channel_count = c->main_output_channel_count = n;
                c->main_input_port_type = c->main_output_port_type = n == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
                return true;
            },
            [] (const clap_plugin_t* p, clap_id config) {
                if (config > 1)
                    return false;
                // Takes effect at the next activate, which builds the bus layout and the buffer
                // from it; CLAP allows the choice only while the plug-in is inactive.
                self (p).channels = config == 0 ? 2 : 1;
                return true;
            },
        };
        static const clap_plugin_latency_t latency { [] (const clap_plugin_t* p) {
            return (uint32_t) std::max (0, self (p).processor->getLatencySamples());
        } };
        static const clap_plugin_tail_t tail { [] (const clap_plugin_t* p) {
            const auto& self_ = self (p);
            return (uint32_t) std::lround (self_.processor->getTailLengthSeconds() * self_.processor->getSampleRate());
        } };
        static const clap_plugin_render_t render {
            [] (const clap_plugin_t*) { return false; },
            [] (const clap_plugin_t* p, clap_plugin_render_mode mode) {
                self (p).processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
                return true;
            },
        };
        // The timer id is ignored because startEventLoop registers a single timer.
        static const clap_plugin_timer_support_t timers { [] (const clap_plugin_t* p, clap_id) { self (p).serviceFds(); } };
        static const clap_plugin_posix_fd_support_t fds { [] (const clap_plugin_t*, int fd, clap_posix_fd_flags_t) {
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
        } };
        static const clap_plugin_gui_t gui {
            [] (const clap_plugin_t*, const char* api, bool floating) { return ! floating && std::strcmp (api, CLAP_WINDOW_API_X11) == 0; },
            [] (const clap_plugin_t*, const char** api, bool* floating) {
                *api = CLAP_WINDOW_API_X11;
                *floating = false;
                return true;
            },
            [] (const clap_plugin_t* p, const char* api, bool floating) { return self (p).createWindow (api, floating); },
            [] (const clap_plugin_t* p) { self (p).destroyWindow(); },
            [] (const clap_plugin_t* p, double s) { return self (p).setScale (s); },
            [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return self (p).windowSize (w, h); },
            [] (const clap_plugin_t* p) { return self (p).editor != nullptr && self (p).editor->isResizable(); },
            [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) { return self (p).resizeHints (hints); },
            [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return self (p).adjustSize (w, h); },
            [] (const clap_plugin_t* p, uint32_t w, uint32_t h) { return self (p).setWindowSize (w, h); },
            [] (const clap_plugin_t* p, const clap_window_t* window) { return self (p).setParent (window); },
            [] (const clap_plugin_t*, const clap_window_t*) { return false; },
            [] (const clap_plugin_t*, const char*) {},
            [] (const clap_plugin_t* p) { return self (p).showWindow (true); },
            [] (const clap_plugin_t* p) { return self (p).showWindow (false); },
        };
        const std::pair<const char*, const void*> extensions[] {
            { CLAP_EXT_PARAMS, &params },        { CLAP_EXT_STATE, &state },
            { CLAP_EXT_AUDIO_PORTS, &ports },    { CLAP_EXT_AUDIO_PORTS_CONFIG, &configs },
            { CLAP_EXT_LATENCY, &latency },      { CLAP_EXT_TAIL, &tail },
            { CLAP_EXT_RENDER, &render },        { CLAP_EXT_TIMER_SUPPORT, &timers },
            { CLAP_EXT_POSIX_FD_SUPPORT, &fds }, { CLAP_EXT_GUI, &gui },
        };
        // Ids are compared as text, since the host's string need not be the same pointer as the
        // constant here. An id that is not in the list gives null, CLAP's way of saying not
        // supported.
        for (const auto& [name, ext] : extensions)
            if (std::strcmp (wanted, name) == 0)
                return ext;
        return nullptr;
    }

    // Describes a parameter from its definition in parameterDefs. It needs no instance, so the
    // answer is the same for all of them. The struct is cleared first, which leaves the cookie
    // null and the module path empty.
    static bool paramInfo (uint32_t index, clap_param_info_t* info)
    {
        if (index >= (uint32_t) numParameters || info == nullptr)
            return false;
        const auto& def = parameterDefs[index];
        *info = {};
        info->id = index;
        info->flags = 0;
        if (def.has (role::automatable))
            info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
        // Rooms and toggles take discrete values, so they are marked as stepped; the remaining
        // kinds are offered for modulation instead. No parameter gets both flags.
        if (def.kind == ParamKind::room || def.kind == ParamKind::toggle)
            info->flags |= CLAP_PARAM_IS_STEPPED;
        else
            info->flags |= CLAP_PARAM_IS_MODULATABLE;
        if ((Param) index == Param::bypass)
            info->flags |= CLAP_PARAM_IS_BYPASS;
        std::snprintf (info->name, sizeof info->name, "%s", def.name);
        info->min_value = def.min;
        info->max_value = def.max;
        info->default_value = def.defaultValue;
        return true;
    }

    // The parameter's own text, with its unit, as hosts show the VST3's.
    bool valueToText (clap_id id, double v, char* text, uint32_t size) const
    {
        if (id >= (clap_id) numParameters || text == nullptr || size == 0 || ! std::isfinite (v))
            return false;
        auto& p = processor->parameter ((Param) id);
        // getText expects a normalised value, while CLAP passes a plain one. The label is appended
        // afterwards, with a space, if the parameter has one.
        auto shown = p.getText (p.convertTo0to1 ((float) v), 64);
        if (p.getLabel().isNotEmpty())
            shown << " " << p.getLabel();
        // Cuts text that is too long for the host's buffer and still ends it with a zero; size 0
        // was refused above.
        std::snprintf (text, size, "%s", shown.toRawUTF8());
        return true;
    }

    // Typed text, read as the window and the renderer read it.
    static bool textToValue (clap_id id, const char* text, double* v)
    {
        if (id >= (clap_id) numParameters || text == nullptr || v == nullptr)
            return false;
        const auto value = typedValue (parameterDefs[id], juce::String::fromUTF8 (text));
        // Text that typedValue cannot read leaves the host's number untouched and reports failure.
        if (! value.has_value())
            return false;
        *v = *value;
        return true;
    }

    //==============================================================================
    bool saveState (const clap_ostream_t* stream) const
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        const auto* data = static_cast<const char*> (block.getData());
        // A CLAP stream may take fewer bytes than offered, so writing goes on from where the last
        // call ended. For 5000 bytes of which 4096 are taken, the second call offers the other
        // 904. An answer of 0 or less ends the save as failed, which also rules out an endless
        // loop.
        for (size_t done = 0; done < block.getSize();)
        {
            const auto wrote = stream->write (stream, data + done, block.getSize() - done);
            if (wrote <= 0)
                return false;
            done += (size_t) wrote;
        }
        return true;
    }

    // Gathers the whole stream before the processor sees any of it, so a read error or an
    // oversized state leaves the current settings as they were.
    bool loadState (const clap_istream_t* stream)
    {
        // A state is a few kilobytes; anything past 4 MB is not one.
        juce::MemoryBlock block;
        char chunk[4096];
        for (;;)
        {
            const auto got = stream->read (stream, chunk, sizeof chunk);
            if (got < 0)
                return false;
            // Zero marks the end of the stream. A short read does not, so the loop carries on
            // after one.
            if (got == 0)
                break;
            block.append (chunk, (size_t) got);
            if (block.getSize() > (4u << 20))
                return false;
        }
        processor->setStateInformation (block.getData(), (int) block.getSize());
        // The host may have cached the old values; this makes it read them again.
        if (hostParams != nullptr)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
        return true;
    }

    //==============================================================================
    // Where the host can tell, the window is touched on its main thread alone,
    // which is the framework's message thread.
    bool onMainThread() const { return hostThreads == nullptr || hostThreads->is_main_thread (host); }

    // Accepts an embedded X11 window and refuses a second one while the first is open. The
    // listener added at the end is what lets the host follow the window's own resizing.
    bool createWindow (const char* api, bool floating)
    {
        if (floating || std::strcmp (api, CLAP_WINDOW_API_X11) != 0 || editor != nullptr || ! onMainThread())
            return false;
        editor.reset (processor->createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        editor->addComponentListener (this);
        return true;
    }

    void destroyWindow()
    {
        if (onMainThread())
            releaseWindow();
    }

    void releaseWindow()
    {
        if (editor == nullptr)
            return;
        editor->removeComponentListener (this);
        editor.reset();
    }

    bool setScale (double newScale)
    {
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // along with zero, negative numbers and 16 or more.
        if (editor == nullptr || ! (newScale > 0.0 && newScale < 16.0))
            return false;
        scale = (float) newScale;
        editor->setScaleFactor (scale);
        return true;
    }

    // Turns the window's own units into the host's pixels. At a scale of 1.5, 800 by 600 becomes
    // 1200 by 900.
    juce::Rectangle<int> physical (int w, int h) const
    {
        return { juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale) };
    }

    bool windowSize (uint32_t* w, uint32_t* h) const
    {
        if (editor == nullptr)
            return false;
        const auto size = physical (editor->getWidth(), editor->getHeight());
        *w = (uint32_t) size.getWidth();
        *h = (uint32_t) size.getHeight();
        return true;
    }

    bool resizeHints (clap_gui_resize_hints_t* hints) const
    {
        if (editor == nullptr || hints == nullptr)
            return false;
        hints->can_resize_horizontally = hints->can_resize_vertically = editor->isResizable();
        auto* c = editor->getConstrainer();
        const double ratio = c != nullptr ? c->getFixedAspectRatio() : 0.0;
        hints->preserve_aspect_ratio = ratio > 0.0;
        // CLAP wants the ratio as two whole numbers, so it is given in thousandths: 1.5 becomes
        // 1500 to 1000. Without a constrainer, or with no fixed ratio, both stay 0 and the
        // preserve flag is false.
        hints->aspect_ratio_width = ratio > 0.0 ? (uint32_t) std::lround (ratio * 1000.0) : 0;
        hints->aspect_ratio_height = ratio > 0.0 ? 1000 : 0;
        return true;
    }

    // The nearest size within the window's limits, in the host's pixels.
    bool adjustSize (uint32_t* w, uint32_t* h) const
    {
        if (editor == nullptr || w == nullptr || h == nullptr)
            return false;
        // The limits are in the window's own units, so the size is scaled down, checked and scaled
        // up again. Rounding can shift it even within the limits: at a scale of 1.75, 1000 pixels
        // become 571 units and then 999 pixels.
        auto bounds = juce::Rectangle<int> (juce::roundToInt ((float) *w / scale), juce::roundToInt ((float) *h / scale));
        if (auto* c = editor->getConstrainer())
        {
            const auto old = editor->getLocalBounds();
            // The last four arguments say which edges are being dragged: not the top or left, but
            // the bottom and right. The constrainer therefore changes the size and leaves the
            // origin in place.
            c->checkBounds (bounds, old, { 0, 0, 1 << 15, 1 << 15 }, false, false, true, true);
        }
        const auto size = physical (bounds.getWidth(), bounds.getHeight());
        *w = (uint32_t) size.getWidth();
        *h = (uint32_t) size.getHeight();
        return true;
    }

    bool setWindowSize (uint32_t w, uint32_t h)
    {
        if (editor == nullptr || ! onMainThread())
            return false;
        uint32_t aw = w, ah = h;
        adjustSize (&aw, &ah);
        // setSize calls componentMovedOrResized before it returns. The flag keeps that call from
        // asking the host for a resize that the host itself has just ordered.
        settingSize = true;
        editor->setSize (juce::roundToInt ((float) aw / scale), juce::roundToInt ((float) ah / scale));
        settingSize = false;
        return true;
    }

    bool setParent (const clap_window_t* window)
    {
        if (editor == nullptr || window == nullptr || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || ! onMainThread())
            return false;
        editor->setVisible (false);
        // Makes the window a child of the host's X11 window. It stays hidden until the host calls
        // show.
        editor->addToDesktop (0, reinterpret_cast<void*> (window->x11));
        return true;
    }

    bool showWindow (bool shown)
    {
        if (editor == nullptr || ! onMainThread())
            return false;
        editor->setVisible (shown);
        return true;
    }

    // The window resized itself (its corner, its own size steps): the host
    // follows.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // Moves are ignored, as are sizes set by the host and hosts without the GUI extension.
        // What remains is a resize that started on this side.
        if (! wasResized || settingSize || hostGui == nullptr || editor == nullptr)
            return;
        const auto size = physical (editor->getWidth(), editor->getHeight());
        hostGui->request_resize (host, (uint32_t) size.getWidth(), (uint32_t) size.getHeight());
    }

    //==============================================================================
    const clap_host_t* host;
    clap_plugin_t plugin {};
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_posix_fd_support_t* hostFds = nullptr;
    const clap_host_thread_check_t* hostThreads = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    bool timerRegistered = false;
    // The descriptors the host currently watches for this instance, as last reported by
    // fdCallbacksChanged.
    std::vector<int> hostFdsRegistered;

    // Declared ahead of the processor and the editor on purpose: members are destroyed in reverse
    // order, so the framework is released after both of them.
    juce::SharedResourcePointer<Framework> framework;
    std::unique_ptr<Processor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingSize = false;
    // The host's scale for the window, its pixels per the window's own.
    float scale = 1.0f;
    int channels = 2;
    int blockSize = 512;
    juce::AudioBuffer<float> buffer;
    GestureQueue gestures;
    // Set on the audio thread while it hands a host's value to a parameter.
    static thread_local bool fromHost;
};

thread_local bool Plugin::fromHost = false;

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) { return 1u; },
    [] (const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        // A wrong id or an incompatible CLAP version is turned away before anything is
        // constructed, so a refused request does not start the framework.
        if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        return (new Plugin (host))->clapPlugin();
    },
};
} // namespace
} // namespace hearthvane::clap_layer

// The symbol a CLAP host looks up in the library. Its init and deinit do no work, because the
// framework's lifetime follows the instances and not the loaded library; scanning the descriptor
// therefore starts nothing.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void* {
        return std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &hearthvane::clap_layer::factory : nullptr;
    },
};
