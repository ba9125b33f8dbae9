#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace hearthvane
{

// Works around a fault in the framework's own VST3 hosting on Linux (pluginval
// and other hosts built on it). Such a host hands the plug-in its run loop, and
// calls the plug-in's descriptors back through a function that holds a plain
// pointer to that loop's shared state. The state dies with the host's last
// context, when the module is unloaded; a descriptor that was ready in the same
// poll is still called back afterwards, and reads freed memory. It happens when
// the host closes the window and unloads the module in one message.
//
// Such a host, unlike others, also answers for the run loop on its application
// object. Holding one reference to it for the life of the process keeps the
// shared state alive. Other hosts answer no and nothing is held.
class HostRunLoopHold : public juce::VST3ClientExtensions
{
public:
    void setIHostApplication (Steinberg::FUnknown* host) override;
};

} // namespace hearthvane
