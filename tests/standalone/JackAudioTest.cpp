/*
 * Checks how the standalone finds, joins and watches audio devices, mostly against a JACK server
 * that the test starts itself. A test that needs the server skips when jackd is absent; the other
 * two ask only which device types exist and what is said when nothing is open.
 * jackSetupIfServerRunning yields a setup for the device manager, JackWhenChosen serves a JACK
 * choice made later, and DeviceWatch reports a device that goes or returns. After a server starts
 * or stops under a live manager, the test pumps the message loop until the change shows or time
 * runs out.
 */
#include "standalone/JackAudio.h"
#include "standalone/DeviceWatch.h"
#include "support/AudioDevices.h"
#include "support/JackServer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using testing_support::JackServer;

namespace
{
void expectRunningOnSystem (juce::AudioDeviceManager& devices)
{
    // A fatal assertion leaves only this helper, so the caller still goes on to close its device.
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, "system");
    EXPECT_EQ (devices.getAudioDeviceSetup().inputDeviceName, "system");
    // An open device may still be silent, so ten real callbacks are the proof that audio runs; the
    // count gives up after about two seconds.
    EXPECT_GE (testing_support::audioCallbacksOf (devices, 10), 10);
}
} // namespace

TEST (JackAudio, AFirstLaunchStartsOnJackWhenAServerRuns)
{
    if (! JackServer::available())
        GTEST_SKIP() << "no jackd";
    JackServer server;
    // This has to come before start(): it fixes the null result that tells the application to save
    // no JACK setup.
    EXPECT_EQ (hearthvane::jackSetupIfServerRunning(), nullptr) << "no server yet: the framework's default stays";
    ASSERT_TRUE (server.start());

    // The setup the application saves before its device manager starts.
    const auto setup = hearthvane::jackSetupIfServerRunning();
    ASSERT_NE (setup, nullptr);
    juce::AudioDeviceManager devices;
    // The empty string is the manager's success value. Passing false forbids a fallback to a
    // default device, which could otherwise hide a JACK setup that failed to open.
    EXPECT_EQ (devices.initialise (2, 2, setup.get(), false), juce::String());
    expectRunningOnSystem (devices);
    devices.closeAudioDevice();
}

TEST (JackAudio, TheAppOffersJackAsWellAsAlsa)
{
    // The standalone's device types come from the same compiled framework.
    juce::AudioDeviceManager devices;
    juce::StringArray names;
    // Listing the types opens no device, so this test needs no server and has no skip.
    for (auto* type : devices.getAvailableDeviceTypes())
        names.add (type->getTypeName());
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    // Sound through it, with a server of the test's own:
    // AFirstLaunchStartsOnJackWhenAServerRuns.
}

TEST (JackAudio, AServerStartedAfterTheAppConnectsOnceJackIsChosen)
{
    if (! JackServer::available())
        GTEST_SKIP() << "no jackd";
    JackServer server;
    // The app starts with no server: its device manager finds no JACK device.
    juce::AudioDeviceManager devices;
    devices.initialise (2, 2, nullptr, true);
    // It has to exist before the type changes below, and it stays in scope until the device has
    // been joined.
    const hearthvane::JackWhenChosen jackWhenChosen (devices);

    ASSERT_TRUE (server.start());
    // The settings' device type menu, choosing JACK: nothing else is chosen.
    devices.setCurrentAudioDeviceType ("JACK", true);
    // At most 200 rounds of 10 ms, about two seconds. Running out is not reported here; the null
    // check in expectRunningOnSystem then fails.
    for (int i = 0; i < 200 && devices.getCurrentAudioDevice() == nullptr; ++i)
        testing_support::runMessagesFor (10);
    expectRunningOnSystem (devices);
    devices.closeAudioDevice();
}

namespace
{
// Runs the message loop until the condition holds or the seconds pass.
template <typename Condition>
bool waitFor (Condition done, double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    // The condition is tested between pumps of 20 ms, so a passing state has to last longer than
    // one pump to be noticed.
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        testing_support::runMessagesFor (20);
    // Asked once more, so a condition that came true during the last pump still counts.
    return done();
}
} // namespace

TEST (DeviceWatch, AJackServerThatStopsIsSaidAndReconnectedWhenItReturns)
{
    if (! JackServer::available())
        GTEST_SKIP() << "no jackd";
    JackServer server;
    ASSERT_TRUE (server.start());
    juce::AudioDeviceManager devices;
    const auto setup = hearthvane::jackSetupIfServerRunning();
    ASSERT_NE (setup, nullptr);
    ASSERT_EQ (devices.initialise (2, 2, setup.get(), false), juce::String());
    using State = hearthvane::DeviceWatch::State;
    // Created once the device is open, so the watch begins at running with an empty message rather
    // than reporting a change.
    hearthvane::DeviceWatch watch (devices);
    juce::StringArray said;
    watch.onChange = [&] { said.add (watch.message()); };
    EXPECT_EQ (watch.state(), State::running);
    EXPECT_EQ (watch.message(), juce::String());

    server.stop();
    ASSERT_TRUE (waitFor ([&] { return watch.state() == State::stopped; }, 5.0));
    // Comparing the whole list also shows that the stop was said once, not repeated while the
    // server stayed away.
    EXPECT_EQ (said, juce::StringArray ("The audio device has stopped. Hearthvane reconnects when it is back."));

    ASSERT_TRUE (server.start());
    const auto back = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (waitFor ([&] { return watch.state() == State::rejoined; }, 10.0));
    std::printf ("reconnected %.0f ms after the server answered again\n", juce::Time::getMillisecondCounterHiRes() - back);
    // Said for a while, then the line goes.
    ASSERT_TRUE (waitFor ([&] { return watch.state() == State::running; }, 5.0));
    // The third, empty entry comes from the return to running: onChange fires for the message's
    // removal too, so a display knows when to clear its line.
    EXPECT_EQ (said,
               juce::StringArray ({ "The audio device has stopped. Hearthvane reconnects when it is back.",
                                    "The audio device is back: Hearthvane plays through it again.", "" }));
    // The same device, on the system's ports, with the sound running.
    expectRunningOnSystem (devices);
    devices.closeAudioDevice();
}

TEST (DeviceWatch, AServerStartedWhenThereWasNoDeviceIsJoinedAndSaid)
{
    if (! JackServer::available())
        GTEST_SKIP() << "no jackd";
    juce::AudioDeviceManager devices;
    // The manager is initialised and then closed, so it holds no open device whatever sound cards
    // the machine has.
    ASSERT_EQ (devices.initialise (2, 2, nullptr, false, "none of these"), juce::String());
    devices.closeAudioDevice();
    using State = hearthvane::DeviceWatch::State;
    hearthvane::DeviceWatch watch (devices, 100);
    juce::StringArray said;
    watch.onChange = [&] { said.add (watch.message()); };
    // Checked before the server exists, because joinedJack is the answer to starting from no
    // device; a device that was lost and came back gives rejoined instead.
    ASSERT_EQ (watch.state(), State::noDevice);

    JackServer server;
    ASSERT_TRUE (server.start());
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (waitFor ([&] { return watch.state() == State::joinedJack; }, 10.0));
    std::printf ("joined %.0f ms after the server answered\n", juce::Time::getMillisecondCounterHiRes() - started);
    EXPECT_EQ (said, juce::StringArray ("A JACK server started: Hearthvane plays through it now."));
    expectRunningOnSystem (devices);
    // The word stays a while, then the line goes.
    ASSERT_TRUE (waitFor ([&] { return watch.state() == State::running; }, 5.0));
    // Two changes: the joining message, then its removal.
    EXPECT_EQ (said.size(), 2);
    // The server is declared after the manager here and so is destroyed first; closing now ends
    // the device while its server still exists.
    devices.closeAudioDevice();
}

TEST (DeviceWatch, NoDeviceAtAllIsSaid)
{
    juce::AudioDeviceManager devices; // nothing opened: no server, no card
    hearthvane::DeviceWatch watch (devices);
    // State and message are ready from construction, with no onChange set and no message loop run.
    EXPECT_EQ (watch.state(), hearthvane::DeviceWatch::State::noDevice);
    EXPECT_EQ (watch.message(), "No audio device was found.");
}
