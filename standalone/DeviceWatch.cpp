#include "standalone/DeviceWatch.h"

#include "standalone/JackAudio.h"

namespace hearthvane
{

DeviceWatch::DeviceWatch (juce::AudioDeviceManager& d, int checkIntervalMs) : devices (d)
{
    devices.addChangeListener (this);
    current = devices.getCurrentAudioDevice() == nullptr ? State::noDevice : State::running;
    startTimer (checkIntervalMs);
    check();
}

DeviceWatch::~DeviceWatch() { devices.removeChangeListener (this); }

juce::String DeviceWatch::message() const
{
    switch (current)
    {
        case State::stopped:
            return "The audio device has stopped. Hearthvane reconnects when it is back.";
        case State::noDevice:
            return "No audio device was found.";
        case State::joinedJack:
            return "A JACK server started: Hearthvane plays through it now.";
        case State::rejoined:
            return "The audio device is back: Hearthvane plays through it again.";
        case State::running:
            break;
    }
    return {};
}

void DeviceWatch::check()
{
    const auto now = stateNow();
    if (now != current)
    {
        current = now;
        if (onChange)
            onChange();
    }
}

DeviceWatch::State DeviceWatch::stateNow()
{
    // The device manager keeps a device that closed under it (JACK's
    // shutdown callback closes it from JACK's own thread) until told. It is
    // let go at once: a JACK client the server shut down is closed only with
    // its device, and libjack must not meet it still open at the next open.
    if (auto* device = devices.getCurrentAudioDevice(); device != nullptr && ! device->isOpen())
    {
        devices.closeAudioDevice();
        lost = true;
    }
    if (devices.getCurrentAudioDevice() != nullptr)
        return (current == State::joinedJack || current == State::rejoined) && --joinedChecksLeft > 0 ? current : State::running;
    if (lost)
    {
        if (! reopen())
            return State::stopped;
        lost = false;
        joinedChecksLeft = 3;
        return State::rejoined;
    }
    if (! openJackOnSystemPorts (devices))
        return State::noDevice;
    joinedChecksLeft = 8;
    return State::joinedJack;
}

// The same device, channels, rate and block size as before, once the device
// type lists the device again. The processor is prepared afresh on start,
// so the sound starts from silence rather than from where it stopped.
bool DeviceWatch::reopen()
{
    auto* type = devices.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return false;
    const auto setup = devices.getAudioDeviceSetup();
    type->scanForDevices();
    if (setup.outputDeviceName.isNotEmpty() && ! type->getDeviceNames (false).contains (setup.outputDeviceName))
        return false;
    if (setup.inputDeviceName.isNotEmpty() && ! type->getDeviceNames (true).contains (setup.inputDeviceName))
        return false;
    devices.restartLastAudioDevice();
    auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

} // namespace hearthvane
