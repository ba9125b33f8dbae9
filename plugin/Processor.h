#pragma once

#include "engine/RoomModel.h"
#include "plugin/HostRunLoopHold.h"
#include "plugin/OutputStage.h"
#include "plugin/Parameters.h"
#include "plugin/StoredValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace hearthvane
{

// Levels for the editor, written once per block by the audio thread.
struct MeterLevels
{
    std::atomic<float> inputLeft { 0.0f };
    std::atomic<float> inputRight { 0.0f };
    std::atomic<float> outputLeft { 0.0f };
    std::atomic<float> outputRight { 0.0f };
    std::atomic<float> adjacentLevel { 0.0f };

    std::atomic<float>& operator[] (size_t i) noexcept
    {
        std::atomic<float>* all[] { &inputLeft, &inputRight, &outputLeft, &outputRight, &adjacentLevel };
        return *all[i];
    }
};

// Saved state and threads. Hosts may call getStateInformation and
// setStateInformation from any thread, with the window open or closed, and
// may hold locks of their own meanwhile (one that their parameter callback
// takes too, say).
//
// Bulk changes are ordered, never interleaved. A restore (any thread) and the
// window's preset, slot, "A > B", Undo and Redo (message thread) each register
// under `handOver.lock` before writing anything: registering takes the values
// in force (the newest registered change's, while one is still being
// written, else the parameters'), composes what the change ends in from them
// (a preset reads Lock Mix and Lock Output there), and makes that the newest.
// The values are then written with no lock held, since every write calls the
// host and the parameters' listeners. A writer that a newer change overtook
// writes the newest change's values again before it leaves, so the last value
// written to every parameter is the newest change's, and the whole is what
// the two changes make in the order they registered.
//  - getStateInformation reads under the lock: the newest change's values
//    while one is being written, else the parameters' atomics. Either way it
//    is one state that existed, and a host reads back the state it has just
//    set. It never reads the tree, and writes the children in the order a
//    fresh instance does.
//  - setStateInformation reads and checks the host's data on the calling
//    thread, then registers and writes there, so that the next audio block
//    plays the restored values.
//  - The tree and the undo history follow on the message thread: at once
//    when the restore ran there, else through a posted message. Following
//    writes the values as they stand into the tree and empties the undo
//    history; it never writes a parameter, so a value set after the restore
//    (automation, a knob) is never taken back. Undo and Redo pressed after a
//    restore registered but before its message ran follow it there and then,
//    so they find nothing to undo.
//  - `handOver.lock` guards the registrations, the values in force and a few
//    counters: nothing is called while it is held, and the audio thread never
//    takes it. The one wait, in the destructor, is for a posted message that
//    is bringing the tree up to date right then, which calls neither the
//    host nor a listener.
//
// A parameter's current value has one owner: the framework's parameter
// object, with its atomic (`parameterValues`). Every reader outside the audio
// thread asks `value()` (bounded) or `isOn()`; the bulk changes ask
// `valuesInForce()`. Writes go through the parameter object alone: the host,
// the window's attachments and gestures, and the bulk changes above. The
// other copies each exist for one purpose and nobody else writes them:
//  - the tree's properties: what the framework's attachments and undo
//    history read; written only by the framework and `treeFollowsValues`;
//  - `handOver->newestValues` (while a bulk change is written): the values a
//    change ends in; written under its lock by the registering change;
//  - the smoothers and the engine's snapshot: what the audio thread plays,
//    glided towards the value; written only by the audio thread;
//  - the undo history, the A/B slots and the preset baseline (editor/
//    PresetRow): values chosen earlier, for going back to or comparing with;
//    written by the window on the message thread;
//  - a slider's or a button's position: what the window shows; written
//    by its attachment when the value changes.
class Processor : public juce::AudioProcessor
{
public:
    Processor();
    ~Processor() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    // Ends every gesture begun and not yet ended: a window closed during a
    // drag calls it, so that no host is left with a gesture that never ends.
    // Message thread.
    void endOpenGestures();
    juce::VST3ClientExtensions* getVST3ClientExtensions() override { return &hostRunLoopHold; }
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation, saying whether the data was a state and set any
    // value; data that is not changes nothing (for hosts that ask, as CLAP's do).
    bool restoreState (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    RoomSnapshot makeRoomSnapshot() const noexcept;
    void requestClear() noexcept;
    void releaseFreeze();

    // Every parameter's plain value, in the table's order; and a set of parameters.
    using Values = std::array<float, numParameters>;
    using Which = std::bitset<numParameters>;

    // Applies a stored settings tree as one undoable step, ordered against a
    // host's restore (see above). Momentary switches, Bypass and the locks
    // are never applied; with honourLocks, Freeze is released and locked Mix
    // and Output stay where they are in the state in force. Returns the
    // values in force it was applied to. Message thread.
    Values applyPreset (const juce::ValueTree& tree, bool honourLocks);
    // The same for values already read from a tree or a preset file.
    Values applyStoredValues (const StoredValues& stored, bool honourLocks);
    // Undo or Redo in the history, ordered against a host's restore like a
    // preset; after a restore there is nothing to undo. Message thread.
    void undo() { stepHistory (false); }
    void redo() { stepHistory (true); }
    // The values in force: one state that existed, whatever other threads
    // are restoring (what getStateInformation saves).
    Values valuesInForce() const;
    // A complete state tree of these values, one child per parameter in a
    // fresh instance's order.
    juce::ValueTree stateTreeOf (const Values& values) const;

    // What the window keeps beside the parameters for the session, so that
    // closing and reopening it forgets nothing: the A and B slots (unset until
    // a window first opens), which is active, and the current preset with
    // the values it was chosen with and where the menu found it. Never in the
    // saved state. Message thread only.
    struct PresetSession
    {
        std::array<juce::ValueTree, 2> slots;
        int activeSlot = 0;
        juce::String presetName;
        std::array<float, numParameters> presetBaseline {};
        int factoryIndex = -1;
        juce::File presetFile;
    };
    PresetSession& presetSession() noexcept { return session; }
    // A host applied one of the factory presets by itself (LV2's presets are
    // port values the host sets, with the preset's name), for the window to
    // name. Any thread; an index out of range is ignored.
    void hostChoseFactoryPreset (int index) noexcept;
    // The factory preset a host chose since the last call. Message thread.
    std::optional<int> takeHostPresetChoice() noexcept;

    // A parameter's plain value, always finite and inside its range, whatever a
    // host or a file managed to store.
    float value (Param p) const noexcept { return boundedValue (defOf (p), parameterValues[(size_t) p]->load (std::memory_order_relaxed)); }
    bool isOn (Param p) const noexcept { return value (p) > 0.5f; }

    // A host's modulation of a continuous parameter (CLAP): an offset in the
    // parameter's own unit that the audio path adds to what it plays, held
    // within the range, never to the parameter's value, its automation or a
    // control's position. Audio thread only; reset and prepareToPlay end it.
    void modulate (Param, float offset) noexcept;
    void endModulation() noexcept;
    juce::RangedAudioParameter& parameter (Param p) const { return *parameterObjects[(size_t) p]; }

    // A silent instance stops running its engine (see renderBlock); tests and
    // benchmarks turn that off to compare against full processing.
    void allowSleep (bool allowed) noexcept { sleepAllowed = allowed; }
    bool isAsleep() const noexcept { return asleep; }

    // The levels the audio thread leaves for the window, once per block.
    MeterLevels& meterLevels() noexcept { return meters; }
    bool clearIsRequested() const noexcept { return clearRequested.load(); }
    // True until a state is restored or a window names a preset: a window
    // then shows the first factory preset's name.
    bool isFreshInstance() const noexcept { return freshInstance.load(); }
    void endFreshInstance() noexcept { freshInstance.store (false); }
    // The undo history of every edit, kept for the processor's life.
    juce::UndoManager& undoHistory() noexcept { return undoManager; }
    // The parameters and their tree, for the window's attachments and presets.
    juce::AudioProcessorValueTreeState& parameterTree() noexcept { return parameters; }
    // The parameters' atomics, unbounded: for the tests that check the
    // framework's copies agree. Everything else asks value().
    const std::array<std::atomic<float>*, numParameters>& rawValues() const noexcept { return parameterValues; }

private:
    MeterLevels meters;
    std::atomic<bool> clearRequested { false };
    std::atomic<bool> freshInstance { true };
    // The factory preset a host chose last, and how many choices there were
    // in all and had been taken by the session.
    std::atomic<int> hostPreset { -1 };
    std::atomic<std::uint32_t> hostPresetChoices { 0 };
    std::uint32_t hostPresetsTaken = 0;
    // The saved state's root type; fixed, so that any thread may read it.
    const juce::Identifier stateType { "HearthvaneState" };
    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>*, numParameters> parameterValues {};
    std::array<juce::RangedAudioParameter*, numParameters> parameterObjects {};

    // The parameters in the order a fresh instance's tree holds them (the framework's, by id).
    std::array<size_t, numParameters> treeOrder {};
    // The newest bulk change and who is still writing one, shared with the
    // messages posted to the message thread; `owner` is null once the
    // processor is gone.
    struct StateHandOver
    {
        std::mutex lock;
        std::condition_variable idle;
        Processor* owner = nullptr;
        // The newest bulk change, the values it ends in, and which of them it sets.
        std::uint64_t newest = 0;
        Values newestValues {};
        Which newestSets {};
        // Bulk changes registered and not yet done writing.
        int writers = 0;
        // The newest restore, and the newest the message thread has followed.
        std::uint64_t newestRestore = 0;
        std::uint64_t followedRestore = 0;
        int following = 0;
    };
    std::shared_ptr<StateHandOver> handOver = std::make_shared<StateHandOver>();
    // The parameters' values as they stand (readers hold handOver.lock).
    Values currentValues() const noexcept;
    // A bulk change being written: what it ends in, and which parameters it
    // (and any newer change it writes again) sets; the others are left alone.
    struct Change
    {
        std::uint64_t generation = 0;
        Values values {};
        Which sets {};
    };
    // Registers a bulk change: compose (values, sets) turns the values in
    // force into the change's and says which it sets. It runs under
    // handOver.lock and so must call nothing. `from` receives the values in force.
    template <typename Compose>
    Change registerChange (bool isRestore, Values& from, Compose&& compose);
    // The same, and the values in force, with handOver.lock held by the caller.
    template <typename Compose>
    Change registerLocked (bool isRestore, Values& from, Compose&& compose);
    Values valuesInForceLocked() const noexcept;
    // Writes a registered change's values, and the newest's again while
    // newer changes overtook it, then marks it done.
    void writeChange (Change, bool asGestures);
    // True, with the newest change's values, when a newer change registered
    // since the one in hand; else marks the writer done.
    bool overtaken (Change&);
    void writeValues (const Change&, bool asGestures);
    void stepHistory (bool redo);
    // Writes the values into the tree and empties the undo history, and so
    // follows every restore registered so far (message thread).
    void treeFollowsValues();
    static void followOnMessageThread (const std::shared_ptr<StateHandOver>&);
    HostRunLoopHold hostRunLoopHold;
    PresetSession session;

    // The gestures begun on each parameter and not yet ended.
    struct OpenGestures final : juce::AudioProcessorParameter::Listener
    {
        std::array<std::atomic<int>, numParameters> open {};
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int index, bool starting) override
        {
            if (index >= 0 && index < numParameters)
                open[(size_t) index].fetch_add (starting ? 1 : -1);
        }
    } openGestures;

    // Input left and right, output left and right, and the adjacent room.
    using Peaks = float[5];
    void renderBlock (juce::AudioBuffer<float>& buffer, bool forcedBypass) noexcept;
    void setSmootherTargets (const RoomSnapshot&, bool forcedBypass) noexcept;
    // One stretch in place; returns 0, or NaN when an output sample is not finite.
    float renderStretch (float* left, float* right, int count, int channels, bool autoGainOn, Peaks&) noexcept;
    static void boundInput (const float* left, const float* right, int count, OutputStage::Signals&, Peaks&) noexcept;
    void sleepIfQuiet (const Peaks&, int numSamples, bool autoGainOn, bool forcedBypass) noexcept;
    void updateMeters (const Peaks&, int numSamples) noexcept;
    bool staysAsleep (const juce::AudioBuffer<float>& buffer, bool forcedBypass) noexcept;
    void sleepThrough (juce::AudioBuffer<float>& buffer) noexcept;
    void recoverFromNonFinite (float* left, float* right, int numSamples) noexcept;
    // Empties both rooms and the room sound's filters.
    void clearRooms() noexcept;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    RoomModel roomModel;
    OutputStage outputStage;
    double sampleRate = 48000.0;
    bool clearWasOn = false;
    Smoother mixSmoother;
    Smoother outputGainSmoother;
    Smoother bypassSmoother;
    Smoother highPassCoefSmoother;
    Smoother lowPassCoefSmoother;
    Smoother directGainSmoother;
    std::array<Smoother*, 6> smoothers() noexcept
    {
        return { &mixSmoother, &outputGainSmoother, &bypassSmoother, &highPassCoefSmoother, &lowPassCoefSmoother, &directGainSmoother };
    }

    bool sleepAllowed = true;
    bool asleep = false;
    // Samples in a row after which nothing above the silence threshold
    // remains anywhere in the engine; and how many have passed so far.
    std::int64_t samplesToSleep = 0;
    std::int64_t quietSamples = 0;
    // The raw parameter values when the instance fell asleep: any change wakes it.
    std::array<std::uint32_t, numParameters> valueBitsAtSleep {};
    // The audio thread's modulation offsets, and how often they changed (a
    // change wakes a sleeping instance, as a value's does).
    std::array<float, numParameters> modulation {};
    std::uint32_t modulationChanges = 0, modulationChangesAtSleep = 0;
    // What the audio path plays: the value with its modulation (adding no
    // modulation leaves every value, even one that is not a number, as it was).
    float played (Param p) const noexcept
    {
        const auto i = (size_t) p;
        return boundedValue (defOf (p), parameterValues[i]->load (std::memory_order_relaxed) + modulation[i]);
    }
    std::array<std::uint32_t, numParameters> valueBitsAtBlockStart {};
    bool bypassForcedAtSleep = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

// One-pole coefficient for a cutoff, capped at 0.45 of the rate.
float onePoleCoefficient (double cutoffHz, double rate) noexcept;
// An input sample as the signal path takes it: anything not finite is
// silence, and anything beyond +-1000 (+60 dBFS) is held there.
float boundedInput (float x) noexcept;
// Decibels to linear gain, with -100 dB and below as silence.
float outputGainFor (float db) noexcept;

// The window that createEditor opens. This layer only declares it: a program
// links the plug-in's own window (hearthvane_window) or the framework's
// generic one (hearthvane_generic_window).
juce::AudioProcessorEditor* createWindow (Processor&);

} // namespace hearthvane
