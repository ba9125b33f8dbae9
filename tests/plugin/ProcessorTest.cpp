/*
 * Checks how the processor presents itself to a host and what it passes on to the engine and the
 * window. The cases cover its fixed identity, the channel layouts it accepts, its single program,
 * the scaling of parameters into a room snapshot, and two kinds of request: clearing or releasing
 * held sound, and a preset chosen by the host. Each test builds its own Processor, so freshness,
 * pending requests and parameter values start from their initial state.
 */
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <thread>


using namespace hearthvane;
using namespace testing_support;

TEST (Processor, Identity)
{
    Processor p;
    EXPECT_EQ (p.getName(), "Hearthvane");
    EXPECT_EQ (p.getTailLengthSeconds(), 22.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    // The host must be given the parameter object itself, so that its own bypass control and the
    // plug-in's are one and the same value.
    EXPECT_EQ (p.getBypassParameter(), &p.parameter (Param::bypass));
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (p.isFreshInstance());
    EXPECT_FALSE (p.clearIsRequested());
    EXPECT_EQ (p.parameterTree().state.getType().toString(), "HearthvaneState");
}

TEST (Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Input and output must match, and only mono and stereo pass. Matching alone is not enough, as
    // the surround rows show, nor is a valid output with the input disabled.
    const Case table[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
    };
    Processor p;
    for (const auto& c : table)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // This asks about a layout without applying it, so one processor can serve the whole
        // table.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, OneNamelessProgram)
{
    Processor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    const auto before = allValues (p);
    // 3 is beyond the only program, 0. The call must be ignored, leaving both the index and the
    // parameter values as they were.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (allValues (p), before);
}

TEST (Processor, SnapshotScalesTheParameters)
{
    Processor p;
    set (p, Param::room, 3);
    set (p, Param::adjacent, 5);
    set (p, Param::size, 150);
    set (p, Param::sourceX, 10);
    set (p, Param::decay, 2.5f);
    set (p, Param::door, 40);
    set (p, Param::freeze, 1);
    // Percentages arrive as fractions, so 150 becomes 1.5, while room indices and seconds pass
    // unscaled. Bloom is left untouched to show that turning Freeze on does not set it as well.
    const auto s = p.makeRoomSnapshot();
    EXPECT_EQ (s.room, 3);
    EXPECT_EQ (s.adjacent, 5);
    EXPECT_FLOAT_EQ (s.size, 1.5f);
    EXPECT_FLOAT_EQ (s.sourceX, 0.1f);
    EXPECT_FLOAT_EQ (s.decay, 2.5f);
    EXPECT_FLOAT_EQ (s.door, 0.4f);
    EXPECT_TRUE (s.freeze);
    EXPECT_FALSE (s.bloom);
}

TEST (Processor, ReleaseFreezeIsOneGesture)
{
    struct Listener : juce::AudioProcessorListener
    {
        // Begins and ends are counted apart, so a gesture opened but never closed would show.
        int begins = 0, ends = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    } listener;

    Processor p;
    p.addListener (&listener);
    p.releaseFreeze(); // off already: nothing
    EXPECT_EQ (listener.begins, 0);
    set (p, Param::freeze, 1);
    p.releaseFreeze();
    EXPECT_FALSE (p.isOn (Param::freeze));
    // One begin in total also means that setting Freeze through the helper opened no gesture; the
    // single one belongs to releaseFreeze.
    EXPECT_EQ (listener.begins, 1);
    EXPECT_EQ (listener.ends, 1);
    p.removeListener (&listener);

    p.requestClear();
    EXPECT_TRUE (p.clearIsRequested());
}

TEST (Processor, AHostsPresetChoiceIsHandedToTheWindowOnce)
{
    hearthvane::Processor processor;
    EXPECT_FALSE (processor.takeHostPresetChoice().has_value());
    // A negative index is no choice: nothing is left for the window to take, and the instance
    // still counts as fresh.
    processor.hostChoseFactoryPreset (-1);
    EXPECT_FALSE (processor.takeHostPresetChoice().has_value());
    EXPECT_TRUE (processor.isFreshInstance());

    // Any thread may say it; the window takes it on the message thread.
    std::thread host ([&] { processor.hostChoseFactoryPreset (2); });
    // Joining first makes sure the host's call has finished, and that its effects are visible
    // here, before the choice is read.
    host.join();
    EXPECT_FALSE (processor.isFreshInstance());
    // Taking the choice also empties it, so the next call finds nothing and the window cannot
    // apply one choice twice.
    EXPECT_EQ (processor.takeHostPresetChoice(), std::optional<int> (2));
    EXPECT_FALSE (processor.takeHostPresetChoice().has_value());
    // The same preset chosen again is handed over again.
    processor.hostChoseFactoryPreset (2);
    // A choice equal to the last one still counts, so it must not be dropped by comparing it with
    // what was taken before.
    EXPECT_EQ (processor.takeHostPresetChoice(), std::optional<int> (2));
}
