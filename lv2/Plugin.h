#pragma once

// One LV2 plug-in instance: the processor behind LV2's entries, its
// parameters as input control ports (lv2/Ports.h), and its state.
//
// A control port's value is applied when it differs from the value last read
// from that port (the first time, from the parameter's default), at the start
// of run. So a host's restore or preset is never undone by a port value the
// host set earlier, and a value the window set stays until the host changes
// that port. What is read is held to the parameter's range, as a typed value
// is: nothing a host writes makes a parameter non-finite or sets a lock.

#include "lv2/Ports.h"
#include "plugin/Processor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace hearthvane::lv2_layer
{

class Ui;

// The framework's message loop for the plug-in's instances: a thread of its
// own while no window is open, the host's UI thread while one is.
class MessageLoop;

class Plugin final
{
public:
    static const LV2_Descriptor descriptor;

    Plugin (double rate, const LV2_URID_Map*, std::uint32_t maxBlock);
    ~Plugin();

    Processor& getProcessor() noexcept { return *processor; }
    // The value last read from a control port: what the host's value for it
    // was when the audio thread last looked. Any thread.
    float lastPortValue (int control) const noexcept { return portSeen[(size_t) control].load (std::memory_order_acquire); }

    // The one window that may be open on the instance, set and cleared by it
    // on the UI thread.
    Ui* window = nullptr;

private:
    static LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const*);
    void connect (std::uint32_t port, void* data) noexcept;
    void activate();
    void deactivate();
    void run (std::uint32_t frames) noexcept;
    void applyPortValues() noexcept;
    LV2_State_Status save (LV2_State_Store_Function, LV2_State_Handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function, LV2_State_Handle);
    static const void* extension (const char* uri);

    std::shared_ptr<MessageLoop> loop;
    std::unique_ptr<Processor> processor;
    double rate;
    int blockSize;
    LV2_URID stateKey, presetKey, atomString;

    std::array<const float*, 2> audioIn {};
    std::array<float*, 2> audioOut {};
    std::array<const float*, numControlPorts> controls {};
    std::array<std::atomic<float>, numControlPorts> portSeen {};
    const float* freeWheeling = nullptr;
    bool wasFreeWheeling = false;
    std::atomic<bool> active { false };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

} // namespace hearthvane::lv2_layer
