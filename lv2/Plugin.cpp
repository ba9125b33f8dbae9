// The instance's life, the audio, and the state.

#include "lv2/Plugin.h"
#include "lv2/Features.h"
#include "lv2/MessageLoop.h"
#include "lv2/Ui.h"
#include "presets/FactoryPresets.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace hearthvane::lv2_layer
{
namespace
{
// The rates an audio interface runs at, with room on either side; outside
// them the delay lines would be absurd or empty.
constexpr double lowestRate = 1000.0, highestRate = 1536000.0;
// Without a bound from the host, the audio is processed in blocks of this.
constexpr int defaultBlock = 4096, largestBlock = 1 << 16;
// A state is a few kilobytes; anything past 4 MB is not one.
constexpr size_t largestState = 4u << 20;

// The host's largest block, when its options say it as an integer.
int maxBlockOf (const LV2_Options_Option* options, const LV2_URID_Map& map)
{
    const auto maxKey = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map.map (map.handle, LV2_ATOM__Int);
    for (auto* o = options; o != nullptr && o->key != 0; ++o)
        if (o->key == maxKey && o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
        {
            int32_t v = 0;
            std::memcpy (&v, o->value, sizeof v);
            if (v > 0)
                return std::min (v, (int32_t) largestBlock);
        }
    return defaultBlock;
}

} // namespace

Plugin::Plugin (double sampleRate, const LV2_URID_Map* map, std::uint32_t maxBlock)
    : loop (MessageLoop::shared()), rate (sampleRate), blockSize ((int) maxBlock)
{
    processor.reset (dynamic_cast<Processor*> (createPluginFilter()));
    if (processor == nullptr)
        return;
    const std::string uri = HEARTHVANE_LV2_URI;
    stateKey = map->map (map->handle, (uri + stateKeySuffix).c_str());
    presetKey = map->map (map->handle, (uri + presetKeySuffix).c_str());
    atomString = map->map (map->handle, LV2_ATOM__String);
    for (size_t k = 0; k < controlPortParams.size(); ++k)
        portSeen[k].store (defOf (controlPortParams[k]).defaultValue);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor->setBusesLayout (layout);
}

Plugin::~Plugin()
{
    if (window != nullptr)
        window->pluginGone();
    if (active.load())
        processor->releaseResources();
    processor.reset();
}

// Any thread the host instantiates on. A rate no interface runs at, or a
// host without URID mapping (the state needs it), gets no instance.
LV2_Handle Plugin::instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    if (map == nullptr || map->map == nullptr || ! (std::isfinite (rate) && rate >= lowestRate && rate <= highestRate))
        return nullptr;
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    auto plugin = std::make_unique<Plugin> (rate, map, (std::uint32_t) maxBlockOf (options, *map));
    if (plugin->processor == nullptr)
        return nullptr;
    return plugin.release();
}

void Plugin::connect (std::uint32_t port, void* data) noexcept
{
    if (port == audioInLeft || port == audioInRight)
        audioIn[port - audioInLeft] = static_cast<const float*> (data);
    else if (port == audioOutLeft || port == audioOutRight)
        audioOut[port - audioOutLeft] = static_cast<float*> (data);
    else if (const int k = controlIndexOf (port); k >= 0)
        controls[(size_t) k] = static_cast<const float*> (data);
    else if (port == freeWheelingPort)
        freeWheeling = static_cast<const float*> (data);
}

void Plugin::activate()
{
    if (active.load())
        return;
    buffer.setSize (2, blockSize);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    active.store (true);
}

void Plugin::deactivate()
{
    if (active.exchange (false))
        processor->releaseResources();
}

// Audio thread. Ports changed since they were last read are applied first;
// a missing input plays as silence and a missing output is left alone.
void Plugin::run (std::uint32_t frames) noexcept
{
    if (! active.load (std::memory_order_acquire))
    {
        for (auto* out : audioOut)
            if (out != nullptr)
                std::fill (out, out + frames, 0.0f);
        return;
    }
    applyPortValues();
    if (freeWheeling != nullptr && (*freeWheeling > 0.5f) != wasFreeWheeling)
    {
        wasFreeWheeling = ! wasFreeWheeling;
        processor->setNonRealtime (wasFreeWheeling);
    }
    for (std::uint32_t start = 0; start < frames;)
    {
        const int n = (int) std::min<std::uint32_t> (frames - start, (std::uint32_t) blockSize);
        for (int c = 0; c < 2; ++c)
        {
            if (const auto* from = audioIn[(size_t) c])
                buffer.copyFrom (c, 0, from + start, n);
            else
                buffer.clear (c, 0, n);
        }
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, n);
        processor->processBlock (view, midi);
        for (int c = 0; c < 2; ++c)
            if (auto* to = audioOut[(size_t) c])
                std::memcpy (to + start, view.getReadPointer (c), sizeof (float) * (size_t) n);
        start += (std::uint32_t) n;
    }
}

// A port's value is applied as the parameter's own conversion would store
// it: held to the range, rooms rounded, switches snapped, and anything that
// is not a number at the default.
void Plugin::applyPortValues() noexcept
{
    for (size_t k = 0; k < controls.size(); ++k)
    {
        if (controls[k] == nullptr)
            continue;
        const float v = *controls[k];
        if (samePortValue (v, portSeen[k].load (std::memory_order_relaxed)))
            continue;
        auto& p = processor->parameter (controlPortParams[k]);
        const auto normalised = p.convertTo0to1 (snappedValue (defOf (controlPortParams[k]), (double) v));
        if (! juce::approximatelyEqual (p.getValue(), normalised))
        {
            p.setValue (normalised);
            p.sendValueChangedMessageToListeners (normalised);
        }
        portSeen[k].store (v, std::memory_order_release);
    }
}

// Any thread. The processor's state, as base64 text under the key the
// bundle's earlier releases used, so that either reads the other's.
LV2_State_Status Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto text = block.toBase64Encoding();
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// Any thread. A saved state is applied as the processor applies any; a
// host's preset (port values, which the host sets, and its name) names
// itself in the window. Anything else changes nothing.
LV2_State_Status Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    // A property's text: nothing when the host has none, else the text or
    // the reason it is none.
    struct Text
    {
        bool present = false;
        LV2_State_Status refused = LV2_STATE_SUCCESS;
        juce::String text;
    };
    const auto textOf = [&] (LV2_URID key) {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const auto* data = static_cast<const char*> (retrieve (handle, key, &size, &type, &flags));
        Text t;
        t.present = data != nullptr;
        if (! t.present)
            return t;
        if (type != atomString)
            t.refused = LV2_STATE_ERR_BAD_TYPE;
        else if (size == 0 || size > largestState)
            t.refused = LV2_STATE_ERR_UNKNOWN;
        else
            t.text = juce::String::fromUTF8 (data, (int) (data[size - 1] == '\0' ? size - 1 : size));
        return t;
    };
    if (const auto saved = textOf (stateKey); saved.present)
    {
        juce::MemoryBlock block;
        if (saved.refused != LV2_STATE_SUCCESS)
            return saved.refused;
        if (! block.fromBase64Encoding (saved.text) || ! processor->restoreState (block.getData(), (int) block.getSize()))
            return LV2_STATE_ERR_UNKNOWN;
        return LV2_STATE_SUCCESS;
    }
    if (const auto name = textOf (presetKey); name.present)
    {
        if (name.refused != LV2_STATE_SUCCESS)
            return name.refused;
        for (size_t i = 0; i < factoryPresets.size(); ++i)
            if (name.text == juce::String (factoryPresets[i].name))
            {
                processor->hostChoseFactoryPreset ((int) i);
                return LV2_STATE_SUCCESS;
            }
        return LV2_STATE_ERR_UNKNOWN;
    }
    return LV2_STATE_ERR_NO_PROPERTY;
}

const void* Plugin::extension (const char* wanted)
{
    static const LV2_State_Interface state {
        [] (LV2_Handle h, LV2_State_Store_Function s, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return static_cast<Plugin*> (h)->save (s, handle);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function r, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return static_cast<Plugin*> (h)->restore (r, handle);
        },
    };
    return wanted != nullptr && std::strcmp (wanted, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor Plugin::descriptor {
    HEARTHVANE_LV2_URI,
    &Plugin::instantiate,
    [] (LV2_Handle h, uint32_t port, void* data) { static_cast<Plugin*> (h)->connect (port, data); },
    [] (LV2_Handle h) { static_cast<Plugin*> (h)->activate(); },
    [] (LV2_Handle h, uint32_t frames) { static_cast<Plugin*> (h)->run (frames); },
    [] (LV2_Handle h) { static_cast<Plugin*> (h)->deactivate(); },
    [] (LV2_Handle h) { delete static_cast<Plugin*> (h); },
    &Plugin::extension,
};

} // namespace hearthvane::lv2_layer
