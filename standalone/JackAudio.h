#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace hearthvane
{

// The audio setup to start with when nothing is saved yet: JACK on the system
// ports, when a JACK server is running. Empty when none is (the framework's
// default device is used then). The setup is the device manager's own format.
std::unique_ptr<juce::XmlElement> jackSetupIfServerRunning();

// Opens JACK on the system ports (or the first client there is), looking for
// the server again first. False when no server answers.
bool openJackOnSystemPorts (juce::AudioDeviceManager&);

// Keeps choosing JACK a single choice. The device manager looks for devices
// once, when it starts; a JACK server started later has none to offer, and
// the settings would leave the device blank. When JACK is chosen and nothing
// is open, this looks again and opens the system ports.
class JackWhenChosen : private juce::ChangeListener
{
public:
    explicit JackWhenChosen (juce::AudioDeviceManager&);
    ~JackWhenChosen() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager& devices;
    bool tried = false;
};

} // namespace hearthvane
