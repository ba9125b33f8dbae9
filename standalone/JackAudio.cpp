/*
 * Finds a running JACK server and picks its "system" ports, either as XML for a first start or by
 * switching a live device manager over. Two listeners on that manager react to a change of device
 * type. One makes a single attempt to open JACK when it is current with no device open; the other
 * swaps the input mute between the cards' remembered choice and unmuted on JACK.
 */
#include "standalone/JackAudio.h"

namespace hearthvane
{
namespace
{
const juce::String jack ("JACK");

// Needs a non-empty list, which callers check first: "synth, system" gives "system", "synth" alone
// gives "synth".
juce::String systemOr (const juce::StringArray& names) { return names.contains ("system") ? juce::String ("system") : names[0]; }
} // namespace

std::unique_ptr<juce::XmlElement> jackSetupIfServerRunning()
{
    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (type == nullptr)
        return {};
    type->scanForDevices();
    const auto outputs = type->getDeviceNames (false);
    if (outputs.isEmpty())
        return {};
    const auto inputs = type->getDeviceNames (true);
    auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", jack);
    setup->setAttribute ("audioOutputDeviceName", systemOr (outputs));
    if (! inputs.isEmpty())
        setup->setAttribute ("audioInputDeviceName", systemOr (inputs));
    return setup;
}

bool openJackOnSystemPorts (juce::AudioDeviceManager& devices)
{
    juce::AudioIODeviceType* type = nullptr;
    for (auto* t : devices.getAvailableDeviceTypes())
        if (t->getTypeName() == jack)
            type = t;
    if (type == nullptr)
        return false;
    type->scanForDevices();
    const auto outputs = type->getDeviceNames (false);
    if (outputs.isEmpty())
        return false;
    // The type is switched before the setup is read, since the device names set below are looked
    // up in the current type.
    if (devices.getCurrentAudioDeviceType() != jack)
        devices.setCurrentAudioDeviceType (jack, true);

    auto setup = devices.getAudioDeviceSetup();
    const auto inputs = type->getDeviceNames (true);
    setup.outputDeviceName = systemOr (outputs);
    setup.inputDeviceName = inputs.isEmpty() ? juce::String() : systemOr (inputs);
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    // An empty error text alone does not prove that a device is open, so both are checked.
    return devices.setAudioDeviceSetup (setup, true).isEmpty() && devices.getCurrentAudioDevice() != nullptr;
}

JackWhenChosen::JackWhenChosen (juce::AudioDeviceManager& d) : devices (d) { devices.addChangeListener (this); }

JackWhenChosen::~JackWhenChosen() { devices.removeChangeListener (this); }

void JackWhenChosen::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // One attempt each time JACK is chosen: a failed one sends changes too.
    if (devices.getCurrentAudioDeviceType() != jack)
    {
        tried = false;
        return;
    }
    if (tried || devices.getCurrentAudioDevice() != nullptr)
        return;
    tried = true;
    openJackOnSystemPorts (devices);
}

InputMuteForCards::InputMuteForCards (juce::AudioDeviceManager& d, juce::Value& m) : devices (d), onCards ((bool) m.getValue())
{
    mute.referTo (m);
    mute.addListener (this);
    devices.addChangeListener (this);
    // Covers a start already on JACK: the input is unmuted while onCards keeps the value read
    // above.
    changeListenerCallback (nullptr);
}

InputMuteForCards::~InputMuteForCards()
{
    devices.removeChangeListener (this);
    mute.removeListener (this);
}

bool InputMuteForCards::onJack() const { return devices.getCurrentAudioDeviceType() == jack; }

void InputMuteForCards::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const bool jackNow = onJack();
    // Other device changes arrive here too; without this return, each would overwrite a mute
    // chosen while on JACK.
    if (jackNow == wasOnJack)
        return;
    wasOnJack = jackNow;
    // Set before the listener hears of it, so that it is not taken for a card's choice.
    mute.setValue (jackNow ? false : onCards);
}

void InputMuteForCards::valueChanged (juce::Value&)
{
    // With onCards true, going to JACK sets the mute false but leaves onCards true, so returning
    // to a card mutes again.
    if (! onJack())
        onCards = (bool) mute.getValue();
}

} // namespace hearthvane
