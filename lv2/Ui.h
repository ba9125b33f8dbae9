#pragma once

// The plug-in's window as an LV2 UI: embedded in the host's X11 window, at
// the host's scale, resizable within its limits, and driven by the host's
// idle calls. It opens on the instance itself (instance access), and every
// change it makes reaches the host as the UI's port writes, between touches
// where the host offers them, so that the host's controls and automation
// follow it.
//
// A value goes to the host when the parameter holds something other than
// what the host's port value plays, and the audio thread has already read
// that port value: then the difference is the window's, a preset's, an
// Undo's or a restore's, never a host value that is still on its way.

#include "lv2/Plugin.h"

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace hearthvane::lv2_layer
{

class MessageLoop;

class Ui final : private juce::AudioProcessorParameter::Listener, private juce::ComponentListener
{
public:
    static const LV2UI_Descriptor descriptor;

    Ui (Plugin&, LV2UI_Write_Function, LV2UI_Controller, const LV2_Feature* const*);
    ~Ui() override;

    // The instance is going before its window (a host out of order): the
    // window closes and nothing of the instance is touched again.
    void pluginGone();

private:
    static LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* uri, const char* bundle, LV2UI_Write_Function, LV2UI_Controller,
                                     LV2UI_Widget*, const LV2_Feature* const*);
    static const void* extension (const char* uri);
    bool open (void* parent);
    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    int idle();
    int hostResized (int width, int height);
    void setScale (float);
    void requestHostSize();

    // Tells the host of the parameter behind a control port, if it has changed.
    void tellHost (int control);
    void tellHostAll();
    void parameterValueChanged (int index, float) override;
    void parameterGestureChanged (int index, bool starting) override;
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;

    std::shared_ptr<MessageLoop> loop;
    Plugin* plugin;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize = nullptr;
    const LV2UI_Touch* hostTouch = nullptr;
    const LV2_URID_Map* map = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    float scale = 1.0f;
    bool settingSize = false;
    // The host's value for each control port, as it last said or was told.
    std::array<float, numControlPorts> hostValues {};
    // Whether that value is the window's own last write, which the host has
    // not answered with another value since.
    std::array<bool, numControlPorts> wroteLast {};
    // The window's gestures open on each control port.
    std::array<int, numControlPorts> gestures {};
};

} // namespace hearthvane::lv2_layer
