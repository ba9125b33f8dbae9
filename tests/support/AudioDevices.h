#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace testing_support
{

// How many audio callbacks the open device makes, waiting up to two seconds
// for `wanted` of them; it plays silence meanwhile.
inline int audioCallbacksOf (juce::AudioDeviceManager& devices, int wanted)
{
    struct Counting : juce::AudioIODeviceCallback
    {
        std::atomic<int> calls { 0 };
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr)
                    juce::FloatVectorOperations::clear (outputs[c], numSamples);
            ++calls;
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    } callback;
    devices.addAudioCallback (&callback);
    for (int i = 0; i < 100 && callback.calls.load() < wanted; ++i)
        juce::Thread::sleep (20);
    devices.removeAudioCallback (&callback);
    return callback.calls.load();
}

} // namespace testing_support
