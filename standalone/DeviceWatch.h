#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace hearthvane
{

// Keeps the standalone's audio device in view while the app runs. A device
// that stops under the app (a JACK server that quits, a sound card unplugged)
// is let go at once and reopened with the same setup as soon as it can be,
// checked once a second; the app says meanwhile that it is gone, and for a
// while once it is back. With no device open at all, it says so, and joins a
// JACK server as soon as one runs, on the system's ports as on a first
// launch, saying so for a while.
class DeviceWatch : private juce::Timer, private juce::ChangeListener
{
public:
    enum class State
    {
        running,
        stopped,
        noDevice,
        // Running on a JACK server that started after the app had none.
        joinedJack,
        // Running again on the device that had stopped.
        rejoined
    };

    explicit DeviceWatch (juce::AudioDeviceManager&, int checkIntervalMs = 1000);
    ~DeviceWatch() override;

    State state() const noexcept { return current; }
    // The one line the window shows for the state; empty while running.
    juce::String message() const;

    // Called on the message thread whenever the state changes.
    std::function<void()> onChange;

    // Looks at the device now rather than at the next check.
    void check();

private:
    void timerCallback() override { check(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { check(); }
    bool reopen();
    State stateNow();

    juce::AudioDeviceManager& devices;
    State current = State::running;
    // A device stopped under the app and was let go; its setup is kept.
    bool lost = false;
    // Checks left to say that a device was joined or is back.
    int joinedChecksLeft = 0;
};

} // namespace hearthvane
