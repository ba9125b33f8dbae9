#include "editor/Editor.h"
#include "presets/FactoryPresets.h"
#include "support/EditorHelpers.h"
#include "support/MessagePump.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace hearthvane;
using namespace testing_support;

// Everything at once, as a busy session has it: the audio thread processing,
// a host thread saving and restoring the project over and over, and the user
// on the message thread with the window open, choosing presets, switching A
// and B, pressing Undo and Redo and dragging a handle. Built with the thread
// sanitizer, any data race fails the run; here, no crash and a state that
// still saves and reads back.
TEST (Threads, HostUserAndAudioAtOnce)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 256);
    TestDialogs dialogs;
    auto editor = std::make_unique<Editor> (processor, dialogs);

    juce::MemoryBlock stateA, stateB;
    {
        Processor donor;
        set (donor, Param::room, 2);
        set (donor, Param::mix, 61);
        donor.getStateInformation (stateA);
        set (donor, Param::room, 4);
        set (donor, Param::decay, 5.5f);
        donor.getStateInformation (stateB);
    }

    std::atomic<bool> running { true };
    std::atomic<int> audioBlocks { 0 }, hostCalls { 0 };
    std::thread audio ([&] {
        auto buffer = noiseBuffer (2, 256, 7, 0.3f);
        juce::MidiBuffer midi;
        while (running.load())
        {
            processor.processBlock (buffer, midi);
            ++audioBlocks;
        }
    });
    std::thread host ([&] {
        juce::MemoryBlock saved;
        for (int i = 0; running.load(); ++i)
        {
            const auto& next = i % 2 == 0 ? stateA : stateB;
            processor.setStateInformation (next.getData(), (int) next.getSize());
            processor.getStateInformation (saved);
            ++hostCalls;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    auto& e = *editor;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 2000.0;
    for (int i = 0; juce::Time::getMillisecondCounterHiRes() < end; ++i)
    {
        rowOf (e).applyFactoryPreset (i % numFactoryPresets);
        rowOf (e).selectSlot (i % 2);
        buttonTitled (rowOf (e), "Undo").onClick();
        if (i % 3 == 0)
            buttonTitled (rowOf (e), "Redo").onClick();
        const auto from = viewOf (e).handlePoint (processor.value (Param::sourceX) * 0.01f, processor.value (Param::sourceY) * 0.01f);
        WindowMouse mouse (e);
        mouse.down (from);
        mouse.drag (viewOf (e).handlePoint ((float) (i % 10) * 0.1f, 0.5f));
        mouse.up (viewOf (e).handlePoint ((float) (i % 10) * 0.1f, 0.5f));
        e.timerCallback();
        runMessagesFor (1);
    }

    running.store (false);
    audio.join();
    host.join();
    runMessagesFor (20);
    EXPECT_GT (audioBlocks.load(), 0);
    EXPECT_GT (hostCalls.load(), 10);

    // What is left is a whole state: every value finite, and saved and read back alike.
    for (auto* raw : processor.rawValues())
        EXPECT_TRUE (std::isfinite (raw->load()));
    Processor copy;
    const auto saved = stateOf (processor);
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = allValues (copy), held = allValues (processor);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_NEAR (restored[i], held[i], 1.0e-4f * std::max (1.0f, std::abs (held[i]))) << parameterIds[i];
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}
