#include "standalone/DeviceWatch.h"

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
        case State::running:
            break;
    }
    return {};
}

void DeviceWatch::check()
{
    auto* device = devices.getCurrentAudioDevice();
    auto now = State::running;
    if (device == nullptr)
        now = State::noDevice;
    // The device manager keeps a device that closed under it (JACK's
    // shutdown callback closes it from JACK's own thread) until told.
    else if (! device->isOpen() && ! reopen())
        now = State::stopped;

    if (now != current)
    {
        current = now;
        if (onChange)
            onChange();
    }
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
    devices.closeAudioDevice();
    devices.restartLastAudioDevice();
    auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

} // namespace hearthvane
