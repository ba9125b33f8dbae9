// The built CLAP module in a small CLAP host of our own, beside the built
// VST3 in the framework's host: what a CLAP host learns and hears.

#include "plugin/Parameters.h"
#include "presets/FactoryPresets.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <clap/clap.h>
#include <clap/factory/preset-discovery.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

using hearthvane::Param;

namespace
{
const std::string clapModule = juce::SystemStats::getEnvironmentVariable ("HEARTHVANE_CLAP_BINARY", HEARTHVANE_CLAP_BINARY).toStdString();
const juce::File vst3Bundle { juce::SystemStats::getEnvironmentVariable ("HEARTHVANE_VST3_BUNDLE", HEARTHVANE_VST3_BUNDLE) };
constexpr double rate = 48000.0;
constexpr int block = 512;

thread_local bool onAudioThread = false;

// Events for the plug-in, in time order, and what it sends back.
struct InEvents
{
    std::vector<const clap_event_header_t*> list;
    clap_input_events_t clap { this, [] (const clap_input_events_t* l) { return (uint32_t) self (l).list.size(); },
                               [] (const clap_input_events_t* l, uint32_t i) { return self (l).list[i]; } };
    static InEvents& self (const clap_input_events_t* l) { return *static_cast<InEvents*> (l->ctx); }
};

struct OutEvents
{
    std::vector<std::vector<std::uint8_t>> got;
    clap_output_events_t clap { this, [] (const clap_output_events_t* l, const clap_event_header_t* e) {
                                   const auto* bytes = reinterpret_cast<const std::uint8_t*> (e);
                                   static_cast<OutEvents*> (l->ctx)->got.emplace_back (bytes, bytes + e->size);
                                   return true;
                               } };
};

// A parameter's event for the plug-in: its value, or its modulation's amount.
template <typename Event>
Event parameterEvent (Param p, double x)
{
    constexpr bool isValue = std::is_same_v<Event, clap_event_param_value_t>;
    Event e {};
    e.header = { sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, isValue ? CLAP_EVENT_PARAM_VALUE : CLAP_EVENT_PARAM_MOD, 0 };
    e.param_id = (clap_id) p;
    e.note_id = e.port_index = e.channel = e.key = -1;
    if constexpr (isValue)
        e.value = x;
    else
        e.amount = x;
    return e;
}

// How a host serves the plug-in's event loop: both timers and fds, one of
// them, neither (it offers no such extension), or both offered and every
// request refused, as a host does that answers them before it has read the
// plug-in's extensions.
enum class Loop
{
    timersAndFds,
    timersOnly,
    fdsOnly,
    neither,
    refusesBoth
};

// The calls a host hands to its audio thread, run there one at a time while
// the main thread waits, as a host's engine runs them.
class AudioThread
{
public:
    AudioThread()
        : thread ([this] {
              onAudioThread = true;
              std::unique_lock l (lock);
              for (;;)
              {
                  wake.wait (l, [this] { return quit || job != nullptr; });
                  if (quit)
                      return;
                  (*job)();
                  job = nullptr;
                  done.notify_all();
              }
          })
    {}
    ~AudioThread()
    {
        {
            const std::scoped_lock l (lock);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }
    template <typename Job>
    void run (Job&& j)
    {
        std::function<void()> f (std::forward<Job> (j));
        std::unique_lock l (lock);
        job = &f;
        wake.notify_all();
        done.wait (l, [this] { return job == nullptr; });
    }

private:
    std::mutex lock;
    std::condition_variable wake, done;
    std::function<void()>* job = nullptr;
    bool quit = false;
    std::thread thread;
};

// A host: loads the module, makes one plug-in, serves its timers and fds as
// the Loop says, runs the audio calls on a thread of their own, and keeps the
// rules a strict host keeps: the plug-in's extensions are read once init has
// returned, and a timer or an fd asked for before the plug-in offered the
// callback that serves it, one given back that was never taken, or one taken
// twice is a broken rule.
class Host
{
public:
    explicit Host (Loop l = Loop::timersAndFds) : loop (l)
    {
        handle = ::dlopen (clapModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        entry = static_cast<const clap_plugin_entry_t*> (::dlsym (handle, "clap_entry"));
        if (entry == nullptr || ! entry->init (clapModule.c_str()))
            return;
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        host.host_data = this;
        host.get_extension = [] (const clap_host_t* h, const char* id) { return self (h).extension (id); };
        host.request_restart = host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t* h) { self (h).callbackRequested = true; };
        if (factory != nullptr && factory->get_plugin_count (factory) == 1)
            plugin = factory->create_plugin (factory, &host, factory->get_plugin_descriptor (factory, 0)->id);
        if (plugin != nullptr && ! plugin->init (plugin))
        {
            plugin->destroy (plugin);
            plugin = nullptr;
        }
        if (plugin != nullptr)
        {
            pluginTimers = ext<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
            pluginFds = ext<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
        }
    }

    ~Host()
    {
        destroy();
        if (entry != nullptr)
            entry->deinit();
        if (handle != nullptr)
            ::dlclose (handle);
    }

    void destroy()
    {
        if (plugin == nullptr)
            return;
        if (processing)
            audio.run ([this] { plugin->stop_processing (plugin); });
        if (active)
            plugin->deactivate (plugin);
        plugin->destroy (plugin);
        plugin = nullptr;
    }

    template <typename T>
    const T* ext (const char* id) const
    {
        return static_cast<const T*> (plugin->get_extension (plugin, id));
    }

    void activate()
    {
        ASSERT_TRUE (plugin->activate (plugin, rate, 1, block));
        active = true;
        bool started = false;
        audio.run ([&] { started = plugin->start_processing (plugin); });
        ASSERT_TRUE (started);
        processing = true;
    }

    void deactivate()
    {
        if (processing)
            audio.run ([this] { plugin->stop_processing (plugin); });
        processing = false;
        plugin->deactivate (plugin);
        active = false;
    }

    // One block through the plug-in on the audio thread.
    clap_process_status process (float* const* in, float* const* out, uint32_t channels, uint32_t frames,
                                 const std::vector<const clap_event_header_t*>& events)
    {
        InEvents inEvents;
        inEvents.list = events;
        clap_audio_buffer_t input { const_cast<float**> (in), nullptr, channels, 0, 0 };
        clap_audio_buffer_t output { const_cast<float**> (out), nullptr, channels, 0, 0 };
        clap_process_t p {};
        p.steady_time = -1;
        p.frames_count = frames;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = &inEvents.clap;
        p.out_events = &outEvents.clap;
        return processCall (p);
    }

    clap_process_status processCall (const clap_process_t& p)
    {
        clap_process_status status = CLAP_PROCESS_ERROR;
        audio.run ([&] {
#if HEARTHVANE_COUNTS_ALLOCATIONS
            if (countAllocations)
                allocation_counter::arm();
#endif
            status = plugin->process (plugin, &p);
#if HEARTHVANE_COUNTS_ALLOCATIONS
            if (countAllocations)
                allocations += allocation_counter::disarm();
#endif
        });
        return status;
    }

    // The host's flush, on the thread CLAP gives it: the audio thread while
    // active, else the main thread.
    void flush (const std::vector<const clap_event_header_t*>& events = {})
    {
        InEvents inEvents;
        inEvents.list = events;
        const auto* params = ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        if (active)
            audio.run ([&] { params->flush (plugin, &inEvents.clap, &outEvents.clap); });
        else
            params->flush (plugin, &inEvents.clap, &outEvents.clap);
    }

    // The host's main loop for a while: the plug-in's fds, timers and
    // main-thread callbacks.
    void serve (int milliseconds)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        do
        {
            std::vector<pollfd> polled;
            for (const auto& [fd, flags] : fds)
                polled.push_back ({ fd, POLLIN, 0 });
            ::poll (polled.data(), polled.size(), 5);
            for (const auto& p : polled)
                if ((p.revents & POLLIN) != 0 && pluginFds != nullptr)
                    pluginFds->on_fd (plugin, p.fd, CLAP_POSIX_FD_READ);
            for (const auto& [id, period] : timers)
                if (pluginTimers != nullptr)
                    pluginTimers->on_timer (plugin, id);
            if (callbackRequested.exchange (false))
                plugin->on_main_thread (plugin);
            testing_support::runMessagesFor (1);
        } while (juce::Time::getMillisecondCounter() < until);
    }

    // Serves until done says so, or for at most a few seconds (a loaded
    // machine may take that long to hand on an X event); false if it never did.
    template <typename Done>
    bool serveUntil (Done&& done, int milliseconds = 5000)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > until)
                return false;
            serve (10);
        }
        return true;
    }

    double value (Param p) const
    {
        double v = -1.0;
        ext<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (plugin, (clap_id) p, &v);
        return v;
    }

    // The events the plug-in sent, of one kind, for one parameter.
    int sent (std::uint16_t type, Param p) const
    {
        int n = 0;
        for (const auto& bytes : outEvents.got)
        {
            const auto* e = reinterpret_cast<const clap_event_header_t*> (bytes.data());
            const auto id = e->type == CLAP_EVENT_PARAM_VALUE ? reinterpret_cast<const clap_event_param_value_t*> (e)->param_id
                                                              : reinterpret_cast<const clap_event_param_gesture_t*> (e)->param_id;
            n += e->type == type && id == (clap_id) p ? 1 : 0;
        }
        return n;
    }

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    const clap_plugin_t* plugin = nullptr;
    OutEvents outEvents;
    std::map<int, clap_posix_fd_flags_t> fds;
    std::map<clap_id, uint32_t> timers;
    int timerRequests = 0, fdRequests = 0;
    int flushRequests = 0, rescans = 0, resizeRequests = 0;
    // The preset loads the plug-in reported: the keys loaded, and errors.
    std::vector<std::string> presetsLoaded;
    int presetErrors = 0;
    // Heap allocations inside the plug-in's process calls, while counted.
    bool countAllocations = false;
    std::size_t allocations = 0;
    std::set<std::string> wrongThreadCalls, brokenRules;
    AudioThread audio;

private:
    static Host& self (const clap_host_t* h) { return *static_cast<Host*> (h->host_data); }

    // What the host offers; each function notes a call from a thread the
    // CLAP rules do not allow for it.
    const void* extension (const char* id)
    {
        static const clap_host_params_t params {
            [] (const clap_host_t* h, clap_param_rescan_flags) {
                self (h).mainOnly ("params.rescan");
                ++self (h).rescans;
            },
            [] (const clap_host_t* h, clap_id, clap_param_clear_flags) { self (h).mainOnly ("params.clear"); },
            [] (const clap_host_t* h) {
                if (onAudioThread)
                    self (h).wrongThreadCalls.insert ("params.request_flush");
                ++self (h).flushRequests;
            },
        };
        static const clap_host_timer_support_t timerSupport {
            [] (const clap_host_t* h, uint32_t period, clap_id* id) {
                auto& host = self (h);
                host.mainOnly ("register_timer");
                ++host.timerRequests;
                if (host.pluginTimers == nullptr)
                    host.brokenRules.insert ("register_timer before the plug-in offered on_timer");
                if (host.loop == Loop::refusesBoth)
                    return false;
                *id = host.nextTimer++;
                host.timers[*id] = period;
                return true;
            },
            [] (const clap_host_t* h, clap_id id) {
                self (h).mainOnly ("unregister_timer");
                if (self (h).timers.erase (id) == 1)
                    return true;
                self (h).brokenRules.insert ("unregister_timer for a timer never registered");
                return false;
            },
        };
        static const clap_host_posix_fd_support_t fdSupport {
            [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
                auto& host = self (h);
                host.mainOnly ("register_fd");
                ++host.fdRequests;
                if (host.pluginFds == nullptr)
                    host.brokenRules.insert ("register_fd before the plug-in offered on_fd");
                if (host.fds.count (fd) != 0)
                    host.brokenRules.insert ("register_fd for an fd already registered");
                if (host.loop == Loop::refusesBoth)
                    return false;
                host.fds[fd] = flags;
                return true;
            },
            [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
                if (self (h).fds.count (fd) == 0)
                    self (h).brokenRules.insert ("modify_fd for an fd never registered");
                self (h).fds[fd] = flags;
                return true;
            },
            [] (const clap_host_t* h, int fd) {
                self (h).mainOnly ("unregister_fd");
                if (self (h).fds.erase (fd) == 1)
                    return true;
                self (h).brokenRules.insert ("unregister_fd for an fd never registered");
                return false;
            },
        };
        static const clap_host_thread_check_t threadCheck {
            [] (const clap_host_t*) { return ! onAudioThread; },
            [] (const clap_host_t*) { return onAudioThread; },
        };
        static const clap_host_gui_t gui {
            [] (const clap_host_t*) {},
            [] (const clap_host_t* h, uint32_t, uint32_t) {
                self (h).mainOnly ("gui.request_resize");
                ++self (h).resizeRequests;
                return true;
            },
            [] (const clap_host_t*) { return true; },
            [] (const clap_host_t*) { return true; },
            [] (const clap_host_t*, bool) {},
        };
        static const clap_host_preset_load_t presetLoad {
            [] (const clap_host_t* h, uint32_t, const char*, const char*, int32_t, const char*) {
                self (h).mainOnly ("preset-load.on_error");
                ++self (h).presetErrors;
            },
            [] (const clap_host_t* h, uint32_t, const char*, const char* key) {
                self (h).mainOnly ("preset-load.loaded");
                self (h).presetsLoaded.emplace_back (key != nullptr ? key : "");
            },
        };
        const bool timersOffered = loop != Loop::fdsOnly && loop != Loop::neither;
        const bool fdsOffered = loop != Loop::timersOnly && loop != Loop::neither;
        const std::pair<const char*, const void*> offered[] {
            { CLAP_EXT_PARAMS, &params },
            { CLAP_EXT_TIMER_SUPPORT, timersOffered ? &timerSupport : nullptr },
            { CLAP_EXT_POSIX_FD_SUPPORT, fdsOffered ? &fdSupport : nullptr },
            { CLAP_EXT_THREAD_CHECK, &threadCheck },
            { CLAP_EXT_GUI, &gui },
            { CLAP_EXT_PRESET_LOAD, &presetLoad },
        };
        for (const auto& [name, e] : offered)
            if (std::strcmp (id, name) == 0)
                return e;
        return nullptr;
    }

    void mainOnly (const char* what)
    {
        if (onAudioThread)
            wrongThreadCalls.insert (what);
    }

    Loop loop;
    void* handle = nullptr;
    clap_host_t host { CLAP_VERSION_INIT, nullptr, "Hearthvane tests", "Glasswing Studios", "https://glasswing.example/", "1" };
    const clap_plugin_timer_support_t* pluginTimers = nullptr;
    const clap_plugin_posix_fd_support_t* pluginFds = nullptr;
    std::atomic<bool> callbackRequested { false };
    clap_id nextTimer = 1;
    bool active = false, processing = false;
};

// Noise, two channels, the same each time.
juce::AudioBuffer<float> noise (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    juce::Random random (42);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, random.nextFloat() - 0.5f);
    return b;
}

// The automation of the render: Listener X swept on the parameter's own
// steps, the door opened at once at block 30, Bloom held from 50 to 70.
std::vector<std::pair<Param, double>> automationAt (int b)
{
    std::vector<std::pair<Param, double>> changes { { Param::listenerX, 20.0 + 0.1 * ((b * 7) % 600) } };
    if (b == 30)
        changes.push_back ({ Param::door, 60.0 });
    if (b == 50 || b == 70)
        changes.push_back ({ Param::bloom, b == 50 ? 1.0 : 0.0 });
    return changes;
}

// The render through the plug-in, in blocks, with the automation; mod adds
// a modulation of Mix from block modFrom on.
juce::AudioBuffer<float> renderClap (Host& h, const juce::AudioBuffer<float>& input, bool automate, double mixMod = 0.0, int modFrom = 0)
{
    auto output = input;
    for (int start = 0, b = 0; start < input.getNumSamples(); start += block, ++b)
    {
        const int n = std::min (block, input.getNumSamples() - start);
        std::vector<clap_event_param_value_t> values;
        if (automate)
            for (const auto& [p, v] : automationAt (b))
                values.push_back (parameterEvent<clap_event_param_value_t> (p, v));
        std::vector<clap_event_param_mod_t> mods;
        if (mixMod != 0.0 && b == modFrom)
            mods.push_back (parameterEvent<clap_event_param_mod_t> (Param::mix, mixMod));
        std::vector<const clap_event_header_t*> events;
        for (const auto& e : values)
            events.push_back (&e.header);
        for (const auto& e : mods)
            events.push_back (&e.header);
        const float* in[] { input.getReadPointer (0, start), input.getReadPointer (1, start) };
        float* out[] { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        h.process (const_cast<float* const*> (in), out, 2, (uint32_t) n, events);
    }
    return output;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3Bundle.getFullPathName());
    if (types.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, block, error);
}

// The VST3's processor state: its component's part of the framework host's state.
juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock state;
    vst3.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    juce::MemoryBlock component;
    if (xml != nullptr)
        if (auto* c = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (c->getAllSubText());
    return component;
}

struct ClapState
{
    std::vector<char> bytes;
    std::size_t readAt = 0;
    clap_ostream_t out { this, [] (const clap_ostream_t* s, const void* data, uint64_t size) {
                            auto& st = *static_cast<ClapState*> (s->ctx);
                            st.bytes.insert (st.bytes.end(), (const char*) data, (const char*) data + size);
                            return (int64_t) size;
                        } };
    // Hands the bytes back a few at a time, as a host's stream may.
    clap_istream_t in { this, [] (const clap_istream_t* s, void* data, uint64_t size) {
                           auto& st = *static_cast<ClapState*> (s->ctx);
                           const auto n = std::min<std::size_t> ({ (std::size_t) size, st.bytes.size() - st.readAt, (std::size_t) 100 });
                           if (n > 0)
                               std::memcpy (data, st.bytes.data() + st.readAt, n);
                           st.readAt += n;
                           return (int64_t) n;
                       } };
};

int differingSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int n = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            n += a.getSample (c, i) != b.getSample (c, i) ? 1 : 0;
    return n;
}
} // namespace

TEST (ClapHost, TheDescriptorIsTheProducts)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    const auto* d = h.plugin->desc;
    EXPECT_STREQ (d->id, "example.glasswing.hearthvane");
    EXPECT_STREQ (d->name, "Hearthvane");
    EXPECT_STREQ (d->vendor, "Glasswing Studios");
    EXPECT_STREQ (d->version, HEARTHVANE_VERSION);
    std::set<std::string> features;
    for (const char* const* f = d->features; *f != nullptr; ++f)
        features.insert (*f);
    EXPECT_EQ (features, (std::set<std::string> { "audio-effect", "reverb", "stereo", "mono" }));
    EXPECT_EQ (h.factory->create_plugin (h.factory, nullptr, d->id), nullptr);
}

TEST (ClapHost, ParametersAreTheTablesWithTheVst3sFlags)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    const auto* params = h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);
    ASSERT_EQ (params->count (h.plugin), (uint32_t) hearthvane::numParameters);
    for (uint32_t i = 0; i < params->count (h.plugin); ++i)
    {
        const auto& def = hearthvane::parameterDefs[i];
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (h.plugin, i, &info));
        EXPECT_EQ (info.id, i);
        EXPECT_STREQ (info.name, def.name);
        EXPECT_EQ (info.min_value, def.min) << def.id;
        EXPECT_EQ (info.max_value, def.max) << def.id;
        EXPECT_EQ (info.default_value, def.defaultValue) << def.id;
        auto* hosted = vst3->getParameters()[(int) i];
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, hosted->isAutomatable()) << def.id;
        const bool stepped = def.kind == hearthvane::ParamKind::room || def.kind == hearthvane::ParamKind::toggle;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped) << def.id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, ! stepped) << def.id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, hosted == vst3->getBypassParameter()) << def.id;
        double value = -1.0;
        ASSERT_TRUE (params->get_value (h.plugin, i, &value));
        // As the parameter holds it: on its steps, a few ulps from the table's decimal.
        EXPECT_FLOAT_EQ ((float) value, def.defaultValue) << def.id;
        // The text a host shows is the VST3's, with its unit.
        char text[256] {};
        ASSERT_TRUE (params->value_to_text (h.plugin, i, value, text, sizeof text));
        auto expected = hosted->getCurrentValueAsText();
        if (hosted->getLabel().isNotEmpty())
            expected << " " << hosted->getLabel();
        EXPECT_EQ (juce::String (text), expected) << def.id;
        double back = -1.0;
        ASSERT_TRUE (params->text_to_value (h.plugin, i, text, &back)) << text;
        EXPECT_NEAR (back, value, def.interval * 0.5) << def.id << ": " << text;
    }
    clap_param_info_t none {};
    EXPECT_FALSE (params->get_info (h.plugin, (uint32_t) hearthvane::numParameters, &none));
}

TEST (ClapHost, TypedTextIsReadAsTheWindowReadsIt)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    const auto* params = h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    struct Case
    {
        Param p;
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] {
        { Param::highPass, "1k", 1000.0 },
        { Param::highPass, "1,2 kHz", 1200.0 },
        { Param::decay, "250 ms", 0.25 },
        { Param::output, "-3 dB", -3.0 },
        { Param::room, "Attic", 4.0 },
        { Param::freeze, "on", 1.0 },
        { Param::decay, "5 dB", std::nullopt },
        { Param::mix, "loud", std::nullopt },
        { Param::size, "", std::nullopt },
        // Text that is not well-formed UTF-8: an overlong "1", a lone
        // surrogate, a character cut short, a byte that starts nothing.
        { Param::mix,
          "\xC0\xB1"
          "0",
          std::nullopt },
        { Param::mix, "1\xED\xA0\x80", std::nullopt },
        { Param::mix, "12\xE2\x82", std::nullopt },
        { Param::mix,
          "\xFF"
          "12",
          std::nullopt },
    };
    for (const auto& c : cases)
    {
        double v = -99.0;
        const bool read = params->text_to_value (h.plugin, (clap_id) c.p, c.text, &v);
        EXPECT_EQ (read, c.value.has_value()) << c.text;
        if (c.value.has_value())
            EXPECT_NEAR (v, *c.value, 1e-6) << c.text;
    }
}

TEST (ClapHost, RendersAsTheVst3WithTheSameAutomation)
{
    const auto input = noise (150 * block);
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    h.activate();
    const auto clap = renderClap (h, input, true);

    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);
    vst3->setPlayConfigDetails (2, 2, rate, block);
    vst3->prepareToPlay (rate, block);
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0, b = 0; start < input.getNumSamples(); start += block, ++b)
    {
        for (const auto& [p, v] : automationAt (b))
        {
            const auto& def = hearthvane::defOf (p);
            vst3->getParameters()[(int) p]->setValueNotifyingHost ((float) ((v - def.min) / (def.max - def.min)));
        }
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, std::min (block, input.getNumSamples() - start));
        vst3->processBlock (view, midi);
    }
    EXPECT_EQ (differingSamples (clap, output), 0);
    EXPECT_GT (clap.getRMSLevel (0, 0, clap.getNumSamples()), 0.01f);
    EXPECT_TRUE (h.wrongThreadCalls.empty());
}

TEST (ClapHost, AStateCrossesBetweenTheFormatsEitherWay)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    const auto* params = h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    const auto* state = h.ext<clap_plugin_state_t> (CLAP_EXT_STATE);
    ASSERT_NE (state, nullptr);
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);

    // Set in the VST3, saved, and loaded into the CLAP plug-in.
    vst3->getParameters()[(int) Param::decay]->setValueNotifyingHost (0.9f);
    vst3->getParameters()[(int) Param::room]->setValueNotifyingHost (0.6f);
    const auto fromVst3 = componentStateOf (*vst3);
    ClapState moved;
    moved.bytes.assign ((const char*) fromVst3.getData(), (const char*) fromVst3.getData() + fromVst3.getSize());
    ASSERT_TRUE (state->load (h.plugin, &moved.in));
    double room = -1.0;
    params->get_value (h.plugin, (clap_id) Param::room, &room);
    EXPECT_EQ (room, 3.0);
    EXPECT_GT (h.rescans, 0);

    // Saved by the CLAP plug-in: the same bytes the VST3's processor keeps.
    ClapState saved;
    ASSERT_TRUE (state->save (h.plugin, &saved.out));
    ASSERT_GE (fromVst3.getSize(), saved.bytes.size());
    EXPECT_EQ (std::memcmp (fromVst3.getData(), saved.bytes.data(), saved.bytes.size()), 0);

    // And back into a fresh VST3, through the framework host's own state.
    auto other = loadVst3();
    juce::XmlElement wrapper ("VST3PluginState");
    juce::MemoryBlock component (saved.bytes.data(), saved.bytes.size());
    wrapper.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (wrapper, block);
    other->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (other->getParameters()[(int) Param::room]->getValue(), 0.6f);
    // On Decay's 0.01 s steps, as the VST3 held it.
    EXPECT_NEAR (other->getParameters()[(int) Param::decay]->getValue(), 0.9f, 0.001f);

    // Damaged bytes change nothing.
    ClapState damaged;
    damaged.bytes = { 'V', 'C', '2', '!', 1, 2 };
    state->load (h.plugin, &damaged.in);
    params->get_value (h.plugin, (clap_id) Param::room, &room);
    EXPECT_EQ (room, 3.0);
}

TEST (ClapHost, ModulationMovesTheSoundButNotTheValueAndEndsAtReset)
{
    const auto input = noise (60 * block);
    Host plain, modulated;
    ASSERT_NE (plain.plugin, nullptr);
    ASSERT_NE (modulated.plugin, nullptr);
    plain.activate();
    modulated.activate();
    const auto a = renderClap (plain, input, false);
    const auto b = renderClap (modulated, input, false, 50.0, 10);
    EXPECT_GT (differingSamples (a, b), input.getNumSamples());
    const auto* params = modulated.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    double mix = -1.0;
    params->get_value (modulated.plugin, (clap_id) Param::mix, &mix);
    EXPECT_EQ (mix, hearthvane::defOf (Param::mix).defaultValue);
    ClapState saved;
    modulated.ext<clap_plugin_state_t> (CLAP_EXT_STATE)->save (modulated.plugin, &saved.out);
    ClapState unmodulated;
    plain.ext<clap_plugin_state_t> (CLAP_EXT_STATE)->save (plain.plugin, &unmodulated.out);
    EXPECT_EQ (saved.bytes, unmodulated.bytes);

    // After a reset both sound alike again, once Mix's 35 ms ramp back is over.
    plain.audio.run ([&] { plain.plugin->reset (plain.plugin); });
    modulated.audio.run ([&] { modulated.plugin->reset (modulated.plugin); });
    auto afterA = renderClap (plain, input, false), afterB = renderClap (modulated, input, false);
    const int ramp = 4 * block;
    for (auto* after : { &afterA, &afterB })
        after->clear (0, ramp);
    EXPECT_EQ (differingSamples (afterA, afterB), 0);
}

TEST (ClapHost, PortsLatencyTailAndOfflineRender)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    const auto* ports = h.ext<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = h.ext<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_TRUE (ports != nullptr && configs != nullptr);
    ASSERT_EQ (configs->count (h.plugin), 2u);
    for (const uint32_t channels : { 2u, 1u })
    {
        ASSERT_TRUE (configs->select (h.plugin, channels == 2 ? 0 : 1));
        for (const bool input : { true, false })
        {
            ASSERT_EQ (ports->count (h.plugin, input), 1u);
            clap_audio_port_info_t info {};
            ASSERT_TRUE (ports->get (h.plugin, 0, input, &info));
            EXPECT_EQ (info.channel_count, channels);
        }
    }
    configs->select (h.plugin, 0);
    h.activate();
    EXPECT_EQ (h.ext<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (h.plugin), 0u);
    EXPECT_EQ (h.ext<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (h.plugin), (uint32_t) (22 * rate));
    const auto* render = h.ext<clap_plugin_render_t> (CLAP_EXT_RENDER);
    EXPECT_FALSE (render->has_hard_realtime_requirement (h.plugin));
    EXPECT_TRUE (render->set (h.plugin, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (render->set (h.plugin, CLAP_RENDER_REALTIME));
}

TEST (ClapHost, ItsWindowOpensResizesWithinItsLimitsAndClosesInAHostThatOwnsTheLoop)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    // Asked for once init has returned, at the host's first callback.
    EXPECT_TRUE (h.timers.empty());
    h.serve (20);
    EXPECT_FALSE (h.timers.empty());
    EXPECT_FALSE (h.fds.empty());
    const auto* gui = h.ext<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (h.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (h.plugin, CLAP_WINDOW_API_X11, true));

    juce::Component parent;
    parent.setSize (1200, 900);
    parent.addToDesktop (0);
    parent.setVisible (true);
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (gui->create (h.plugin, CLAP_WINDOW_API_X11, false));
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = (clap_xwnd) (std::uintptr_t) parent.getWindowHandle();
        ASSERT_TRUE (gui->set_parent (h.plugin, &window));
        ASSERT_TRUE (gui->set_scale (h.plugin, 1.0));
        ASSERT_TRUE (gui->show (h.plugin));
        h.serve (150);
        uint32_t w = 0, ht = 0;
        ASSERT_TRUE (gui->get_size (h.plugin, &w, &ht));
        EXPECT_GT (w, 300u);
        EXPECT_TRUE (gui->can_resize (h.plugin));
        // Too small and too large come back inside the window's limits.
        uint32_t small = 10, smallH = 10, large = 20000, largeH = 20000;
        ASSERT_TRUE (gui->adjust_size (h.plugin, &small, &smallH));
        ASSERT_TRUE (gui->adjust_size (h.plugin, &large, &largeH));
        EXPECT_GT (small, 10u);
        EXPECT_LT (large, 20000u);
        EXPECT_LT (small, large);
        ASSERT_TRUE (gui->set_size (h.plugin, large, largeH));
        h.serve (100);
        uint32_t nowW = 0, nowH = 0;
        gui->get_size (h.plugin, &nowW, &nowH);
        EXPECT_EQ (nowW, large);
        EXPECT_EQ (nowH, largeH);
        ASSERT_TRUE (gui->hide (h.plugin));
        gui->destroy (h.plugin);
        h.serve (50);
    }
    EXPECT_TRUE (h.wrongThreadCalls.empty());
}

namespace
{
// The first mouse button in the X window under parent (the plug-in's window),
// as the X server hands it on; each press a second after the last, in this
// process (the framework inside the module may outlive one host), so that
// no two make a double-click.
class XMouse
{
public:
    XMouse (Host& host, juce::Component& parent) : h (host), display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        Window parentOfParent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, (Window) (std::uintptr_t) parent.getWindowHandle(), &root, &parentOfParent, &children, &count);
        if (count == 1)
            child = children[0];
        XFree (children);
    }
    ~XMouse()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    bool found() const { return child != 0; }
    Window window() const { return child; }

    void press (juce::Point<int> at, int serveFor = 60)
    {
        time += 1000;
        send (ButtonPress, at, 0, serveFor);
    }
    void move (juce::Point<int> at, int serveFor = 60) { send (MotionNotify, at, Button1Mask, serveFor); }
    void release (juce::Point<int> at, int serveFor = 60) { send (ButtonRelease, at, Button1Mask, serveFor); }

    void drag (juce::Point<int> from, juce::Point<int> to, int serveFor = 60)
    {
        press (from, serveFor);
        for (int step = 1; step <= 4; ++step)
            move (from + (to - from) * step / 4, serveFor);
        release (to, serveFor);
    }

    // The plug-in's window as the X server shows it: how many distinct
    // colours a grid of its pixels holds (a black or unpainted window, one).
    int coloursShown (int width, int height)
    {
        std::set<unsigned long> colours;
        if (auto* image = XGetImage (display, child, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
        {
            for (int y = 0; y < height; y += 7)
                for (int x = 0; x < width; x += 7)
                    colours.insert (XGetPixel (image, x, y));
            XDestroyImage (image);
        }
        return (int) colours.size();
    }

private:
    void send (int type, juce::Point<int> at, unsigned int state, int serveFor)
    {
        if (child == 0)
            return;
        XWarpPointer (display, None, child, 0, 0, 0, 0, at.x, at.y);
        XEvent e {};
        if (type == MotionNotify)
        {
            time += 10;
            e.xmotion = { MotionNotify, 0, True, display, child, root, 0, time, at.x, at.y, at.x, at.y, state, NotifyNormal, True };
            XSendEvent (display, child, True, PointerMotionMask | ButtonMotionMask, &e);
        }
        else
        {
            e.xbutton = { type, 0, True, display, child, root, 0, time, at.x, at.y, at.x, at.y, state, Button1, True };
            XSendEvent (display, child, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        }
        XFlush (display);
        if (serveFor > 0)
            h.serve (serveFor);
    }

    Host& h;
    Display* display;
    Window root = 0, child = 0;
    static inline Time time = 1;
};

void dragInChildWindow (Host& h, juce::Component& parent, juce::Point<int> from, juce::Point<int> to)
{
    XMouse mouse (h, parent);
    ASSERT_TRUE (mouse.found()) << "the plug-in's window should be the host window's one child";
    mouse.drag (from, to);
}

// Where the host's window for the plug-in's sits on the screen: away from the
// top left corner, where the other suites' windows open on the display they
// share, so that the pointer these cases move is over this window alone.
juce::Rectangle<int> hostWindowPlace() { return { 820, 480, 1060, 690 }; }

// The door slider, at the top of the door panel at the default size.
const juce::Point<int> doorSlider { 950, 174 };

// The plug-in's window open at the default size inside a window of the host's.
struct OpenWindow
{
    explicit OpenWindow (Host& host) : h (host), gui (h.ext<clap_plugin_gui_t> (CLAP_EXT_GUI))
    {
        parent.setBounds (hostWindowPlace());
        parent.addToDesktop (0);
        parent.setVisible (true);
        if (! gui->create (h.plugin, CLAP_WINDOW_API_X11, false))
            return;
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = (clap_xwnd) (std::uintptr_t) parent.getWindowHandle();
        open = gui->set_parent (h.plugin, &window) && gui->set_size (h.plugin, 1060, 690) && gui->show (h.plugin);
        h.serve (300);
    }
    ~OpenWindow() { close(); }
    void close()
    {
        if (h.plugin != nullptr)
            gui->destroy (h.plugin);
        open = false;
    }

    Host& h;
    const clap_plugin_gui_t* gui;
    juce::Component parent;
    bool open = false;
};
} // namespace

TEST (ClapHost, TheWindowsGesturesReachTheHostAsBeginValuesAndEnd)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    const auto* gui = h.ext<clap_plugin_gui_t> (CLAP_EXT_GUI);
    const auto* params = h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    juce::Component parent;
    parent.setBounds (hostWindowPlace());
    parent.addToDesktop (0);
    parent.setVisible (true);
    ASSERT_TRUE (gui->create (h.plugin, CLAP_WINDOW_API_X11, false));
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = (clap_xwnd) (std::uintptr_t) parent.getWindowHandle();
    ASSERT_TRUE (gui->set_parent (h.plugin, &window));
    ASSERT_TRUE (gui->set_size (h.plugin, 1060, 690));
    ASSERT_TRUE (gui->show (h.plugin));
    h.serve (300);

    // The door slider, at the top of the door panel at the default size:
    // pressed at its middle and dragged right.
    dragInChildWindow (h, parent, { 950, 174 }, { 1010, 174 });
    EXPECT_GT (h.flushRequests, 0);
    // Not processing: the host asks for them by a flush.
    InEvents none;
    h.outEvents.got.clear();
    params->flush (h.plugin, &none.clap, &h.outEvents.clap);
    std::vector<std::uint16_t> kinds;
    double last = -1.0;
    for (const auto& bytes : h.outEvents.got)
    {
        const auto* e = reinterpret_cast<const clap_event_header_t*> (bytes.data());
        if (e->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* v = reinterpret_cast<const clap_event_param_value_t*> (e);
            EXPECT_EQ (v->param_id, (clap_id) Param::door);
            last = v->value;
        }
        else
            EXPECT_EQ (reinterpret_cast<const clap_event_param_gesture_t*> (e)->param_id, (clap_id) Param::door);
        if (kinds.empty() || kinds.back() != e->type)
            kinds.push_back (e->type);
    }
    EXPECT_EQ (kinds,
               (std::vector<std::uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END }));
    double door = -1.0;
    params->get_value (h.plugin, (clap_id) Param::door, &door);
    EXPECT_GT (door, 50.0);
    EXPECT_EQ (last, door);
    gui->destroy (h.plugin);
    EXPECT_TRUE (h.wrongThreadCalls.empty());
}

#if HEARTHVANE_COUNTS_ALLOCATIONS
TEST (ClapHost, ProcessingAllocatesNothing)
{
    // Values, modulation and audio, block after block, as a host's audio
    // thread hands them over; and the window's gestures waiting to go out.
    const auto input = noise (40 * block);
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    h.activate();
    renderClap (h, input, true);
    h.countAllocations = true;
    const auto output = renderClap (h, input, true, 20.0, 5);
    EXPECT_EQ (h.allocations, 0u);
    EXPECT_GT (output.getRMSLevel (0, 0, output.getNumSamples()), 0.01f);
}
#endif

TEST (ClapHost, TheEventLoopFollowsTheHostWhateverItServes)
{
    // Whatever the host serves, the window paints and answers the mouse, no
    // strict host's rule is broken, and destroy gives back all it took.
    const std::pair<Loop, const char*> loops[] {
        { Loop::timersAndFds, "timers and fds" },
        { Loop::timersOnly, "timers only" },
        { Loop::fdsOnly, "fds only" },
        { Loop::neither, "neither" },
        { Loop::refusesBoth, "both refused" },
    };
    for (const auto& [loop, what] : loops)
    {
        Host h (loop);
        ASSERT_NE (h.plugin, nullptr) << what;
        EXPECT_EQ (h.timerRequests + h.fdRequests, 0) << what << ": nothing is asked for inside init";
        {
            OpenWindow w (h);
            ASSERT_TRUE (w.open) << what;
            XMouse mouse (h, w.parent);
            ASSERT_TRUE (mouse.found()) << what;
            EXPECT_TRUE (h.serveUntil ([&] { return mouse.coloursShown (1060, 690) > 8; })) << what << ": the window is painted";
            h.outEvents.got.clear();
            mouse.drag (doorSlider, doorSlider + juce::Point<int> (60, 0));
            h.serveUntil ([&] {
                h.flush();
                return h.sent (CLAP_EVENT_PARAM_GESTURE_END, Param::door) > 0;
            });
            EXPECT_EQ (h.sent (CLAP_EVENT_PARAM_GESTURE_BEGIN, Param::door), 1) << what;
            EXPECT_EQ (h.sent (CLAP_EVENT_PARAM_GESTURE_END, Param::door), 1) << what;
            double door = -1.0;
            h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (h.plugin, (clap_id) Param::door, &door);
            EXPECT_GT (door, 50.0) << what;
        }
        const bool servesSomething = loop == Loop::timersAndFds || loop == Loop::timersOnly || loop == Loop::fdsOnly;
        EXPECT_EQ (h.timerRequests + h.fdRequests > 0, servesSomething || loop == Loop::refusesBoth) << what;
        h.destroy();
        EXPECT_TRUE (h.timers.empty()) << what;
        EXPECT_TRUE (h.fds.empty()) << what;
        EXPECT_TRUE (h.brokenRules.empty()) << what << ": " << *h.brokenRules.begin();
        EXPECT_TRUE (h.wrongThreadCalls.empty()) << what;
    }
}

TEST (ClapHost, CallsOutOfOrderAreRefusedAndTouchNothingTheyDoNotOwn)
{
    std::vector<float> left (block, 1.0f), right (block, 1.0f), outLeft (block, 1.0f), outRight (block, 1.0f);
    float* in[] { left.data(), right.data() };
    float* out[] { outLeft.data(), outRight.data() };
    const auto silent = [&] {
        return std::all_of (outLeft.begin(), outLeft.end(), [] (float x) { return x == 0.0f; })
            && std::all_of (outRight.begin(), outRight.end(), [] (float x) { return x == 0.0f; });
    };

    {
        // Audio before activate: refused, and silence.
        Host h;
        ASSERT_NE (h.plugin, nullptr);
        EXPECT_EQ (h.process (in, out, 2, block, {}), CLAP_PROCESS_ERROR);
        EXPECT_TRUE (silent());
        bool started = true;
        h.audio.run ([&] { started = h.plugin->start_processing (h.plugin); });
        EXPECT_FALSE (started);
        h.audio.run ([&] { h.plugin->reset (h.plugin); });
        h.plugin->deactivate (h.plugin);
        // Active but not started: still refused.
        ASSERT_TRUE (h.plugin->activate (h.plugin, rate, 1, block));
        EXPECT_FALSE (h.plugin->activate (h.plugin, rate, 1, block));
        std::fill (outLeft.begin(), outLeft.end(), 1.0f);
        EXPECT_EQ (h.process (in, out, 2, block, {}), CLAP_PROCESS_ERROR);
        EXPECT_TRUE (silent());
        h.plugin->deactivate (h.plugin);
    }
    {
        // Rates and frame counts no interface has.
        Host h;
        ASSERT_NE (h.plugin, nullptr);
        const std::tuple<double, uint32_t, uint32_t> nonsense[] {
            { 0.0, 1, block },      { -48000.0, 1, block }, { std::nan (""), 1, block }, { 1e300, 1, block },
            { INFINITY, 1, block }, { rate, 1, 0 },         { rate, block, 1 },          { rate, 1, 0x80000000u },
        };
        for (const auto& [r, minFrames, maxFrames] : nonsense)
            EXPECT_FALSE (h.plugin->activate (h.plugin, r, minFrames, maxFrames)) << r << " " << minFrames << " " << maxFrames;
        EXPECT_EQ (h.ext<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (h.plugin), 0u);
        h.activate();
        EXPECT_EQ (h.ext<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (h.plugin), (uint32_t) (22 * rate));
    }
    {
        // A layout chosen while active is refused: the ports keep the one playing.
        Host h;
        ASSERT_NE (h.plugin, nullptr);
        const auto* configs = h.ext<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
        const auto* ports = h.ext<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
        ASSERT_TRUE (configs->select (h.plugin, 1));
        h.activate();
        EXPECT_FALSE (configs->select (h.plugin, 0));
        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (h.plugin, 0, false, &info));
        EXPECT_EQ (info.channel_count, 1u);
        std::vector<float> one (block, 0.5f), oneOut (block, 0.0f);
        float* mono[] { one.data() };
        float* monoOut[] { oneOut.data() };
        EXPECT_EQ (h.process (mono, monoOut, 1, block, {}), CLAP_PROCESS_CONTINUE);
        EXPECT_GT (std::abs (oneOut[10]), 0.0f);
    }
    {
        // Channel pointers the host left null, and buffers that are missing:
        // a null input plays as silence, a null output is left alone.
        Host h;
        ASSERT_NE (h.plugin, nullptr);
        h.activate();
        float* halfIn[] { left.data(), nullptr };
        float* halfOut[] { outLeft.data(), nullptr };
        EXPECT_EQ (h.process (halfIn, halfOut, 2, block, {}), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (h.process (nullptr, out, 2, block, {}), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (h.process (in, nullptr, 2, block, {}), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (h.process (in, out, 0, block, {}), CLAP_PROCESS_CONTINUE);
        clap_process_t bare {};
        bare.frames_count = block;
        EXPECT_EQ (h.processCall (bare), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE (std::isfinite (outLeft[100]));
    }
    {
        // The window's calls before there is a window, and a window that is not one.
        Host h;
        ASSERT_NE (h.plugin, nullptr);
        const auto* gui = h.ext<clap_plugin_gui_t> (CLAP_EXT_GUI);
        uint32_t w = 0, ht = 0;
        clap_window_t window { CLAP_WINDOW_API_X11, {} };
        window.x11 = 0x3fffff7;
        EXPECT_FALSE (gui->get_size (h.plugin, &w, &ht));
        EXPECT_FALSE (gui->set_parent (h.plugin, &window));
        EXPECT_FALSE (gui->show (h.plugin));
        EXPECT_FALSE (gui->create (h.plugin, CLAP_WINDOW_API_X11, true));
        ASSERT_TRUE (gui->create (h.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui->create (h.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui->set_parent (h.plugin, &window)) << "no such X window";
        window.x11 = 0;
        EXPECT_FALSE (gui->set_parent (h.plugin, &window));
        ASSERT_TRUE (gui->get_size (h.plugin, &w, &ht));
        EXPECT_FALSE (gui->set_size (h.plugin, 0, 0)) << "the window cannot be that small";
        uint32_t nowW = 0, nowH = 0;
        gui->get_size (h.plugin, &nowW, &nowH);
        EXPECT_GT (nowW, 0u);
        uint32_t fitW = 1200, fitH = 800;
        ASSERT_TRUE (gui->adjust_size (h.plugin, &fitW, &fitH));
        EXPECT_TRUE (gui->set_size (h.plugin, fitW, fitH));
        gui->destroy (h.plugin);
    }
}

TEST (ClapHost, ALoadSaysWhetherItAppliedAndIsNeverEchoed)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    const auto* state = h.ext<clap_plugin_state_t> (CLAP_EXT_STATE);
    const auto* params = h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);

    // A state with many values other than these, from another instance.
    ClapState good;
    {
        Host donor;
        std::vector<clap_event_param_value_t> values;
        for (const auto& [p, v] : { std::pair { Param::room, 4.0 }, { Param::size, 150.0 }, { Param::mix, 70.0 }, { Param::door, 40.0 } })
            values.push_back (parameterEvent<clap_event_param_value_t> (p, v));
        std::vector<const clap_event_header_t*> events;
        for (const auto& e : values)
            events.push_back (&e.header);
        donor.flush (events);
        ASSERT_TRUE (donor.ext<clap_plugin_state_t> (CLAP_EXT_STATE)->save (donor.plugin, &good.out));
    }
    std::vector<char> junk (4 << 20);
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = (char) (i * 7);
    auto bogusLength = good.bytes;
    std::memset (bogusLength.data() + 4, 0x7f, 4);
    const std::pair<const char*, std::vector<char>> refused[] {
        { "nothing", {} },
        { "half a state", std::vector<char> (good.bytes.begin(), good.bytes.begin() + (std::ptrdiff_t) good.bytes.size() / 2) },
        { "4 MB of junk", junk },
        { "a bogus length", bogusLength },
    };
    for (const auto& [what, bytes] : refused)
    {
        ClapState s;
        s.bytes = bytes;
        EXPECT_FALSE (state->load (h.plugin, &s.in)) << what;
        double mix = -1.0;
        params->get_value (h.plugin, (clap_id) Param::mix, &mix);
        EXPECT_FLOAT_EQ ((float) mix, hearthvane::defOf (Param::mix).defaultValue) << what;
    }
    EXPECT_EQ (h.rescans, 0);

    for (const bool windowOpen : { false, true })
    {
        std::optional<OpenWindow> w;
        if (windowOpen)
            w.emplace (h);
        const int flushesBefore = h.flushRequests, rescansBefore = h.rescans;
        h.outEvents.got.clear();
        good.readAt = 0;
        EXPECT_TRUE (state->load (h.plugin, &good.in));
        h.serve (100);
        h.flush();
        EXPECT_TRUE (h.outEvents.got.empty()) << "window open: " << windowOpen;
        EXPECT_EQ (h.flushRequests, flushesBefore) << "window open: " << windowOpen;
        EXPECT_EQ (h.rescans, rescansBefore + 1);
        double room = -1.0;
        params->get_value (h.plugin, (clap_id) Param::room, &room);
        EXPECT_EQ (room, 4.0);
        // The next load's values differ again.
        ClapState fresh;
        Host other;
        other.ext<clap_plugin_state_t> (CLAP_EXT_STATE)->save (other.plugin, &fresh.out);
        EXPECT_TRUE (state->load (h.plugin, &fresh.in));
        h.serve (50);
        h.outEvents.got.clear();
        h.flush();
        EXPECT_TRUE (h.outEvents.got.empty());
    }
}

TEST (ClapHost, EveryGestureBegunIsEnded)
{
    // A drag cut short by the window closing, and one cut short by the host
    // deactivating: the host hears an end for each begin.
    const auto held = [] (Host& h, XMouse& mouse) {
        const double before = h.value (Param::door);
        mouse.press (doorSlider);
        mouse.move (doorSlider + juce::Point<int> (30, 0));
        return h.serveUntil ([&] { return h.value (Param::door) != before; });
    };
    {
        Host h;
        ASSERT_NE (h.plugin, nullptr);
        OpenWindow w (h);
        ASSERT_TRUE (w.open);
        XMouse mouse (h, w.parent);
        ASSERT_TRUE (held (h, mouse));
        h.flush();
        EXPECT_EQ (h.sent (CLAP_EVENT_PARAM_GESTURE_BEGIN, Param::door), 1);
        EXPECT_EQ (h.sent (CLAP_EVENT_PARAM_GESTURE_END, Param::door), 0);
        w.close();
        h.flush();
        EXPECT_EQ (h.sent (CLAP_EVENT_PARAM_GESTURE_END, Param::door), 1);
    }
    {
        Host h;
        ASSERT_NE (h.plugin, nullptr);
        h.activate();
        OpenWindow w (h);
        ASSERT_TRUE (w.open);
        XMouse mouse (h, w.parent);
        ASSERT_TRUE (held (h, mouse));
        std::vector<float> buffer (block, 0.0f);
        float* channels[] { buffer.data(), buffer.data() };
        h.process (channels, channels, 2, block, {});
        EXPECT_EQ (h.sent (CLAP_EVENT_PARAM_GESTURE_BEGIN, Param::door), 1);
        h.deactivate();
        h.flush();
        EXPECT_EQ (h.sent (CLAP_EVENT_PARAM_GESTURE_END, Param::door), 1);
        // The release that follows ends nothing the host still has open.
        mouse.release (doorSlider + juce::Point<int> (30, 0));
        h.serve (100);
        h.flush();
        EXPECT_EQ (h.sent (CLAP_EVENT_PARAM_GESTURE_END, Param::door), 1);
    }
}

TEST (ClapHost, ManyChangesBeforeTheHostFlushesLoseNoEndAndNoLastValue)
{
    // Far more gestures than the ring to the host holds, all made before the
    // host asks for any: every begin has its end, and the last value the host
    // hears is the value the plug-in holds.
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    OpenWindow w (h);
    ASSERT_TRUE (w.open);
    XMouse mouse (h, w.parent);
    for (int i = 0; i < 500; ++i)
    {
        const auto at = doorSlider + juce::Point<int> (-40 + (i * 13) % 90, 0);
        mouse.press (at, 0);
        mouse.move (at + juce::Point<int> (5, 0), 0);
        mouse.release (at + juce::Point<int> (5, 0), i % 50 == 49 ? 20 : 0);
    }
    // Flushed until nothing more comes for a while.
    int quietRounds = 0;
    std::size_t seen = 0;
    h.serveUntil (
        [&] {
            h.flush();
            quietRounds = h.outEvents.got.size() == seen ? quietRounds + 1 : 0;
            seen = h.outEvents.got.size();
            return quietRounds >= 30;
        },
        30000);
    double last = -1.0;
    // The ring carries the first few hundred as they were made; those it
    // could not take reach the host joined into one gesture.
    const int begins = h.sent (CLAP_EVENT_PARAM_GESTURE_BEGIN, Param::door);
    EXPECT_GT (begins, 200);
    EXPECT_LT (begins, 500);
    EXPECT_EQ (begins, h.sent (CLAP_EVENT_PARAM_GESTURE_END, Param::door));
    for (const auto& bytes : h.outEvents.got)
        if (const auto* e = reinterpret_cast<const clap_event_header_t*> (bytes.data()); e->type == CLAP_EVENT_PARAM_VALUE)
            last = reinterpret_cast<const clap_event_param_value_t*> (e)->value;
    double door = -2.0;
    h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (h.plugin, (clap_id) Param::door, &door);
    EXPECT_EQ (last, door);
}

TEST (ClapHost, TheWindowAndTheHostChangingOneParameterAgreeOnTheValue)
{
    // The window's change reported in a block where the host's automation
    // moves the same parameter: it is applied as it is reported, after the
    // host's, and what the host is told is what the plug-in holds. A host
    // value in a later block then holds, as automation does.
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    h.activate();
    OpenWindow w (h);
    ASSERT_TRUE (w.open);
    std::vector<float> buffer (block, 0.0f);
    float* channels[] { buffer.data(), buffer.data() };
    dragInChildWindow (h, w.parent, doorSlider, doorSlider + juce::Point<int> (60, 0));
    h.serveUntil ([&] { return h.value (Param::door) > 50.0; });
    const auto* params = h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    double windowValue = -1.0;
    params->get_value (h.plugin, (clap_id) Param::door, &windowValue);
    ASSERT_GT (windowValue, 50.0);

    h.outEvents.got.clear();
    const auto automation = parameterEvent<clap_event_param_value_t> (Param::door, 10.0);
    h.process (channels, channels, 2, block, { &automation.header });
    double held = -1.0, told = -2.0;
    params->get_value (h.plugin, (clap_id) Param::door, &held);
    for (const auto& bytes : h.outEvents.got)
        if (const auto* e = reinterpret_cast<const clap_event_header_t*> (bytes.data()); e->type == CLAP_EVENT_PARAM_VALUE)
            told = reinterpret_cast<const clap_event_param_value_t*> (e)->value;
    EXPECT_EQ (held, windowValue);
    EXPECT_EQ (told, held);

    h.outEvents.got.clear();
    h.process (channels, channels, 2, block, { &automation.header });
    params->get_value (h.plugin, (clap_id) Param::door, &held);
    EXPECT_EQ (held, 10.0);
    EXPECT_TRUE (h.outEvents.got.empty()) << "the host's own value is not echoed";
    h.serve (100);
    h.process (channels, channels, 2, block, {});
    EXPECT_TRUE (h.outEvents.got.empty());
}

namespace
{
// A host's preset browser indexing the plug-in: the locations it declares and
// every preset's name, load key, plug-in and flags.
struct Indexer
{
    struct Preset
    {
        std::string name, key, pluginAbi, pluginId;
        uint32_t flags = 0;
    };
    std::vector<clap_preset_discovery_location_t> locations;
    std::vector<Preset> presets;
    clap_preset_discovery_indexer_t indexer {
        CLAP_VERSION_INIT,
        "test indexer",
        "",
        "",
        "1",
        this,
        [] (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_filetype_t*) { return true; },
        [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
            static_cast<Indexer*> (i->indexer_data)->locations.push_back (*l);
            return true;
        },
        [] (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) { return true; },
        [] (const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; },
    };
    clap_preset_discovery_metadata_receiver_t receiver {
        this,
        [] (const clap_preset_discovery_metadata_receiver_t*, int32_t, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key) {
            static_cast<Indexer*> (r->receiver_data)->presets.push_back ({ name != nullptr ? name : "", key != nullptr ? key : "" });
            return true;
        },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
            auto& p = static_cast<Indexer*> (r->receiver_data)->presets.back();
            p.pluginAbi = id->abi;
            p.pluginId = id->id;
        },
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
            static_cast<Indexer*> (r->receiver_data)->presets.back().flags = flags;
        },
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t*, clap_timestamp, clap_timestamp) {},
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*) {},
        [] (const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {},
    };
};
} // namespace

TEST (ClapHost, TheHostsBrowserListsTheFactoryPresetsAndLoadsThemByKey)
{
    Host h;
    ASSERT_NE (h.plugin, nullptr);
    const auto* discovery = static_cast<const clap_preset_discovery_factory_t*> (h.entry->get_factory (CLAP_PRESET_DISCOVERY_FACTORY_ID));
    ASSERT_NE (discovery, nullptr);
    ASSERT_EQ (discovery->count (discovery), 1u);
    const auto* descriptor = discovery->get_descriptor (discovery, 0);
    ASSERT_NE (descriptor, nullptr);
    Indexer indexer;
    EXPECT_EQ (discovery->create (discovery, &indexer.indexer, "no such provider"), nullptr);
    const auto* provider = discovery->create (discovery, &indexer.indexer, descriptor->id);
    ASSERT_NE (provider, nullptr);
    ASSERT_TRUE (provider->init (provider));
    ASSERT_EQ (indexer.locations.size(), 1u);
    const auto location = indexer.locations[0];
    EXPECT_EQ (location.kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (location.location, nullptr);
    EXPECT_TRUE (location.flags & CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    ASSERT_TRUE (provider->get_metadata (provider, location.kind, location.location, &indexer.receiver));
    EXPECT_FALSE (provider->get_metadata (provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp", &indexer.receiver));
    provider->destroy (provider);

    // The ten, in the menu's order, each for this plug-in.
    ASSERT_EQ (indexer.presets.size(), hearthvane::factoryPresets.size());
    std::set<std::string> keys;
    for (size_t i = 0; i < indexer.presets.size(); ++i)
    {
        const auto& p = indexer.presets[i];
        EXPECT_EQ (p.name, hearthvane::factoryPresets[i].name);
        EXPECT_EQ (p.pluginAbi, "clap");
        EXPECT_EQ (p.pluginId, "example.glasswing.hearthvane");
        EXPECT_TRUE (p.flags & CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        keys.insert (p.key);
    }
    EXPECT_EQ (keys.size(), indexer.presets.size()) << "a load key twice";

    // Each loads by its key and reads back through get_value, as the menu sets it.
    const auto* load = h.ext<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    ASSERT_NE (load, nullptr);
    const auto* params = h.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (size_t i = 0; i < indexer.presets.size(); ++i)
    {
        const int rescansBefore = h.rescans;
        ASSERT_TRUE (load->from_location (h.plugin, location.kind, nullptr, indexer.presets[i].key.c_str())) << indexer.presets[i].name;
        EXPECT_EQ (h.rescans, rescansBefore + 1);
        ASSERT_FALSE (h.presetsLoaded.empty());
        EXPECT_EQ (h.presetsLoaded.back(), indexer.presets[i].key);
        for (const auto& v : hearthvane::factoryPresets[i].values)
        {
            double value = -1.0;
            ASSERT_TRUE (params->get_value (h.plugin, hearthvane::defOf (v.param).published.clap, &value));
            EXPECT_NEAR (value, v.value, 1.0e-3 * std::max (1.0, std::abs ((double) v.value)))
                << indexer.presets[i].name << ": " << hearthvane::idOf (v.param);
        }
    }
    // A key or a location that is no preset's loads nothing and says so.
    EXPECT_FALSE (load->from_location (h.plugin, location.kind, nullptr, "no-such-preset"));
    EXPECT_FALSE (load->from_location (h.plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/etc/passwd", "kitchen-at-night"));
    EXPECT_FALSE (load->from_location (h.plugin, location.kind, nullptr, nullptr));
    EXPECT_EQ (h.presetErrors, 3);
    EXPECT_TRUE (h.wrongThreadCalls.empty());
    EXPECT_TRUE (h.brokenRules.empty());
}
