#include "standalone/JackAudio.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace
{
// A JACK server of the test's own (the dummy driver, no sound card), started
// and stopped by the test, under a name no other server has.
class JackServer
{
public:
    JackServer()
    {
        static int count = 0;
        name = "hearthvane-standalone-" + juce::String ((int) ::getpid()) + "-" + juce::String (++count);
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~JackServer() { stop(); }

    static bool available() { return juce::File ("/usr/bin/jackd").existsAsFile(); }

    bool start()
    {
        if (! process.start (juce::StringArray { "/usr/bin/jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256" }, 0))
            return false;
        for (int i = 0; i < 100; ++i)
        {
            if (hearthvane::jackSetupIfServerRunning() != nullptr)
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    void stop()
    {
        if (process.isRunning())
            process.kill();
    }

private:
    juce::String name;
    juce::ChildProcess process;
};

struct CountingCallback : juce::AudioIODeviceCallback
{
    std::atomic<int> calls { 0 };
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* out, int numOut, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                juce::FloatVectorOperations::clear (out[c], numSamples);
        ++calls;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

void expectRunningOnSystem (juce::AudioDeviceManager& devices)
{
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, "system");
    EXPECT_EQ (devices.getAudioDeviceSetup().inputDeviceName, "system");
    CountingCallback callback;
    devices.addAudioCallback (&callback);
    for (int i = 0; i < 100 && callback.calls.load() < 10; ++i)
        juce::Thread::sleep (20);
    devices.removeAudioCallback (&callback);
    EXPECT_GE (callback.calls.load(), 10);
}
} // namespace

TEST (JackAudio, AFirstLaunchStartsOnJackWhenAServerRuns)
{
    if (! JackServer::available())
        GTEST_SKIP() << "no jackd";
    JackServer server;
    EXPECT_EQ (hearthvane::jackSetupIfServerRunning(), nullptr) << "no server yet: the framework's default stays";
    ASSERT_TRUE (server.start());

    // The setup the application saves before its device manager starts.
    const auto setup = hearthvane::jackSetupIfServerRunning();
    ASSERT_NE (setup, nullptr);
    juce::AudioDeviceManager devices;
    EXPECT_EQ (devices.initialise (2, 2, setup.get(), false), juce::String());
    expectRunningOnSystem (devices);
    devices.closeAudioDevice();
}

TEST (JackAudio, AServerStartedAfterTheAppConnectsOnceJackIsChosen)
{
    if (! JackServer::available())
        GTEST_SKIP() << "no jackd";
    JackServer server;
    // The app starts with no server: its device manager finds no JACK device.
    juce::AudioDeviceManager devices;
    devices.initialise (2, 2, nullptr, true);
    const hearthvane::JackWhenChosen jackWhenChosen (devices);

    ASSERT_TRUE (server.start());
    // The settings' device type menu, choosing JACK: nothing else is chosen.
    devices.setCurrentAudioDeviceType ("JACK", true);
    for (int i = 0; i < 200 && devices.getCurrentAudioDevice() == nullptr; ++i)
        testing_support::runMessagesFor (10);
    expectRunningOnSystem (devices);
    devices.closeAudioDevice();
}
