#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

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

// The input's safety mute is for a built-in sound card, whose microphone can
// hear its own speakers; JACK's ports are patched by the user on purpose. On
// JACK the input plays, whatever the mute saved from a card said; the mute
// chosen for cards comes back when a card is chosen again, and is what is
// saved. A mute chosen while on JACK lasts as long as JACK does.
class InputMuteForCards : private juce::ChangeListener, private juce::Value::Listener
{
public:
    InputMuteForCards (juce::AudioDeviceManager&, juce::Value& mute);
    ~InputMuteForCards() override;

    // The mute for cards, as the settings keep it.
    bool mutedOnCards() const noexcept { return onCards; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueChanged (juce::Value&) override;
    bool onJack() const;

    juce::AudioDeviceManager& devices;
    juce::Value mute;
    bool onCards;
    bool wasOnJack = false;
};

} // namespace hearthvane
