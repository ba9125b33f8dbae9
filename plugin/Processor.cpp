#include "plugin/Processor.h"

#include "plugin/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hearthvane
{

float onePoleCoefficient (double cutoffHz, double rate) noexcept
{
    const double f = std::min (0.45 * rate, cutoffHz);
    return static_cast<float> (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * f / rate));
}

// +60 dBFS: far above any real signal, far below what overflows the rooms.
constexpr float inputCeiling = 1000.0f;

float boundedInput (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    return x < -inputCeiling ? -inputCeiling : (x > inputCeiling ? inputCeiling : x);
}

namespace
{
// -150 dBFS: input, and everything the rooms hold, below this counts as silence.
constexpr float silenceThreshold = RoomModel::inaudible;

std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}
} // namespace

float outputGainFor (float db) noexcept { return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f; }

Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, stateType, createParameterLayout())
{
    handOver->owner = this;
    for (size_t i = 0; i < parameterIds.size(); ++i)
    {
        parameterValues[i] = parameters.getRawParameterValue (parameterIds[i]);
        parameterObjects[i] = parameters.getParameter (parameterIds[i]);
        parameterObjects[i]->addListener (&openGestures);
    }
    // Whatever order the framework gives a fresh tree, saved states keep it.
    size_t n = 0;
    for (const auto& child : parameters.state)
        for (size_t i = 0; i < parameterIds.size(); ++i)
            if (n < treeOrder.size() && child.getProperty ("id").toString() == parameterIds[i])
                treeOrder[n++] = i;
    jassert (n == treeOrder.size());
    if (n != treeOrder.size())
        for (size_t i = 0; i < treeOrder.size(); ++i)
            treeOrder[i] = i;
}

Processor::~Processor()
{
    for (auto* p : parameterObjects)
        p->removeListener (&openGestures);
    std::unique_lock lock (handOver->lock);
    handOver->owner = nullptr;
    // A message bringing the tree up to date on the message thread right now
    // finishes first; it calls nothing that could wait for the caller.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        handOver->idle.wait (lock, [this] { return handOver->following == 0; });
}

const juce::String Processor::getName() const { return "Hearthvane"; }

void Processor::prepareToPlay (double newSampleRate, int)
{
    if (! (newSampleRate > 0.0 && std::isfinite (newSampleRate)))
        newSampleRate = 48000.0;
    sampleRate = newSampleRate;
    endModulation();
    roomModel.prepare (newSampleRate, makeRoomSnapshot());
    outputStage.prepare (newSampleRate, isOn (Param::autoGain));
    clearWasOn = isOn (Param::clear);
    asleep = false;
    quietSamples = 0;
    samplesToSleep = static_cast<std::int64_t> (RoomModel::earlyLineLength (static_cast<float> (newSampleRate)));

    const auto rampLength = static_cast<int> (std::floor (0.035 * newSampleRate));
    const auto bypassRampLength = static_cast<int> (std::floor (0.025 * newSampleRate));
    for (auto* s : smoothers())
        s->reset (s == &bypassSmoother ? bypassRampLength : rampLength);

    mixSmoother.setCurrentAndTargetValue (value (Param::mix) * 0.01f);
    outputGainSmoother.setCurrentAndTargetValue (outputGainFor (value (Param::output)));
    bypassSmoother.setCurrentAndTargetValue (value (Param::bypass));
    highPassCoefSmoother.setCurrentAndTargetValue (onePoleCoefficient (value (Param::highPass), sampleRate));
    lowPassCoefSmoother.setCurrentAndTargetValue (onePoleCoefficient (value (Param::lowPass), sampleRate));
    directGainSmoother.setCurrentAndTargetValue (directGainFor (makeRoomSnapshot()));
}

void Processor::releaseResources() {}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { renderBlock (buffer, false); }

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { renderBlock (buffer, true); }

double Processor::getTailLengthSeconds() const { return 22.0; }
bool Processor::acceptsMidi() const { return false; }
bool Processor::producesMidi() const { return false; }
bool Processor::isMidiEffect() const { return false; }

void Processor::reset()
{
    endModulation();
    clearRooms();
}

void Processor::clearRooms() noexcept
{
    roomModel.clear();
    outputStage.clear();
}

// Hosts ask for this inside their process call, so it is a kept pointer, not a lookup.
juce::AudioProcessorParameter* Processor::getBypassParameter() const { return parameterObjects[(size_t) Param::bypass]; }

juce::AudioProcessorEditor* Processor::createEditor() { return createWindow (*this); }
bool Processor::hasEditor() const { return true; }

void Processor::endOpenGestures()
{
    for (size_t i = 0; i < parameterObjects.size(); ++i)
        for (int n = openGestures.open[i].load(); n > 0; --n)
            parameterObjects[i]->endChangeGesture();
}

int Processor::getNumPrograms() { return 1; }
int Processor::getCurrentProgram() { return 0; }
void Processor::setCurrentProgram (int) {}
const juce::String Processor::getProgramName (int) { return {}; }
void Processor::changeProgramName (int, const juce::String&) {}

Processor::Values Processor::currentValues() const noexcept
{
    Values v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = value (static_cast<Param> (i));
    return v;
}

Processor::Values Processor::valuesInForceLocked() const noexcept
{
    return handOver->writers > 0 ? handOver->newestValues : currentValues();
}

Processor::Values Processor::valuesInForce() const
{
    const std::scoped_lock lock (handOver->lock);
    return valuesInForceLocked();
}

template <typename Compose>
Processor::Change Processor::registerChange (bool isRestore, Values& from, Compose&& compose)
{
    const std::scoped_lock lock (handOver->lock);
    return registerLocked (isRestore, from, compose);
}

template <typename Compose>
Processor::Change Processor::registerLocked (bool isRestore, Values& from, Compose&& compose)
{
    from = valuesInForceLocked();
    Change change { ++handOver->newest, from, {} };
    compose (change.values, change.sets);
    handOver->newestValues = change.values;
    handOver->newestSets = change.sets;
    ++handOver->writers;
    if (isRestore)
        handOver->newestRestore = change.generation;
    return change;
}

void Processor::writeValues (const Change& change, bool asGestures)
{
    for (size_t i = 0; i < change.values.size(); ++i)
    {
        if (! change.sets[i])
            continue;
        auto& p = *parameterObjects[i];
        const float normalised = p.convertTo0to1 (change.values[i]);
        // A value already in place is not sent again: a host hears of the
        // changes only. The atomic is asked as well as the parameter: two
        // threads writing one parameter at once can leave the framework's
        // copy behind its parameter, and sending the value again mends it.
        if (juce::exactlyEqual (p.getValue(), normalised)
            && juce::approximatelyEqual (parameterValues[i]->load(), p.convertFrom0to1 (normalised)))
            continue;
        if (asGestures)
            p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        if (asGestures)
            p.endChangeGesture();
    }
}

bool Processor::overtaken (Change& change)
{
    const std::scoped_lock lock (handOver->lock);
    if (handOver->newest == change.generation)
    {
        --handOver->writers;
        return false;
    }
    // The newer change was composed on this one's values, so writing its
    // values wherever either sets one ends in the two in their order.
    change.generation = handOver->newest;
    change.values = handOver->newestValues;
    change.sets |= handOver->newestSets;
    return true;
}

void Processor::writeChange (Change change, bool asGestures)
{
    // No lock is held while the values are set: each one calls the host and
    // the parameters' listeners.
    do
        writeValues (change, asGestures);
    while (overtaken (change));
}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = stateTreeOf (valuesInForce()).createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::hostChoseFactoryPreset (int index) noexcept
{
    if (index < 0)
        return;
    hostPreset.store (index);
    hostPresetChoices.fetch_add (1);
    endFreshInstance();
}

std::optional<int> Processor::takeHostPresetChoice() noexcept
{
    const auto choices = hostPresetChoices.load();
    if (choices == hostPresetsTaken)
        return std::nullopt;
    hostPresetsTaken = choices;
    return hostPreset.load();
}

void Processor::setStateInformation (const void* data, int sizeInBytes) { restoreState (data, sizeInBytes); }

bool Processor::restoreState (const void* data, int sizeInBytes)
{
    // The host's data is untrusted: a parser made for that reads it, and the
    // tree that replaces the state is rebuilt from the values alone.
    const auto xml = parseUntrustedXmlBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateType))
        return false;

    auto stored = storedValuesIn (*xml);
    if (std::none_of (stored.begin(), stored.end(), [] (const auto& v) { return v.has_value(); }))
        return false;
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i].has_value() && parameterDefs[i].has (role::offAtRestore))
            stored[i] = 0.0f;

    freshInstance.store (false);
    // A parameter the state lacks keeps the value in force.
    Values from {};
    writeChange (registerChange (true, from,
                                 [&stored] (Values& v, Which& sets) {
                                     for (size_t i = 0; i < v.size(); ++i)
                                     {
                                         sets[i] = stored[i].has_value();
                                         v[i] = stored[i].value_or (v[i]);
                                     }
                                 }),
                 false);

    if (juce::MessageManager::existsAndIsCurrentThread())
        treeFollowsValues();
    else
        juce::MessageManager::callAsync ([shared = handOver] { followOnMessageThread (shared); });
    return true;
}

void Processor::treeFollowsValues()
{
    // Flushing writes each changed value into the tree (the framework marks
    // every value its atomic took, and a bulk change mends an atomic left
    // behind); the history then goes, as a restore always empties it. The
    // tree is never written directly: the framework would hand such a value
    // back to its parameter, taking back whatever a host set meanwhile.
    {
        const std::scoped_lock lock (handOver->lock);
        handOver->followedRestore = handOver->newestRestore;
    }
    parameters.copyState();
    undoManager.clearUndoHistory();
}

void Processor::followOnMessageThread (const std::shared_ptr<StateHandOver>& shared)
{
    Processor* owner = nullptr;
    {
        const std::scoped_lock lock (shared->lock);
        owner = shared->owner;
        if (owner == nullptr)
            return;
        ++shared->following;
    }
    owner->treeFollowsValues();
    const std::scoped_lock lock (shared->lock);
    --shared->following;
    shared->idle.notify_all();
}

void Processor::stepHistory (bool redo)
{
    // Undo is a bulk change like a preset: registered first, its values
    // written by the history through the tree, then the newest change's
    // written again should a restore have registered meanwhile.
    bool restorePending = false;
    Change change;
    {
        const std::scoped_lock lock (handOver->lock);
        restorePending = handOver->newestRestore != handOver->followedRestore;
        // The history sets the values itself, through the tree: the change sets none.
        Values from {};
        if (! restorePending)
            change = registerLocked (false, from, [] (Values&, Which&) {});
    }
    // A restore came first: it ends with nothing to undo.
    if (restorePending)
    {
        treeFollowsValues();
        return;
    }
    if (redo)
        undoManager.redo();
    else
        undoManager.undo();
    while (overtaken (change))
        writeValues (change, false);
}

juce::ValueTree Processor::stateTreeOf (const Values& values) const
{
    // One "PARAM" child per parameter under the state's own root type, so the
    // framework applies exactly these values and saves them back unchanged.
    static const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");
    juce::ValueTree tree (stateType);
    tree.setProperty (formatVersionAttribute, storedFormatVersion, nullptr);
    for (const auto i : treeOrder)
    {
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, juce::String (parameterIds[i]), nullptr);
        child.setProperty (valueProperty, static_cast<double> (values[i]), nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

namespace
{
// The engine's snapshot from the values valueOf gives.
template <typename ValueOf>
RoomSnapshot snapshotOf (ValueOf&& valueOf) noexcept
{
    RoomSnapshot s;
    s.room = static_cast<std::int32_t> (valueOf (Param::room));
    s.adjacent = static_cast<std::int32_t> (valueOf (Param::adjacent));
    s.sourceX = valueOf (Param::sourceX) * 0.01f;
    s.sourceY = valueOf (Param::sourceY) * 0.01f;
    s.listenerX = valueOf (Param::listenerX) * 0.01f;
    s.listenerY = valueOf (Param::listenerY) * 0.01f;
    s.size = valueOf (Param::size) * 0.01f;
    s.clutter = valueOf (Param::clutter) * 0.01f;
    s.crooked = valueOf (Param::crooked) * 0.01f;
    s.reflection = valueOf (Param::reflection) * 0.01f;
    s.damp = valueOf (Param::damp) * 0.01f;
    s.decay = valueOf (Param::decay);
    s.width = valueOf (Param::width) * 0.01f;
    s.door = valueOf (Param::door) * 0.01f;
    s.freeze = valueOf (Param::freeze) > 0.5f;
    s.bloom = valueOf (Param::bloom) > 0.5f;
    return s;
}
} // namespace

RoomSnapshot Processor::makeRoomSnapshot() const noexcept
{
    return snapshotOf ([this] (Param p) { return value (p); });
}

void Processor::modulate (Param p, float offset) noexcept
{
    auto& m = modulation[(size_t) p];
    if (! std::isfinite (offset) || defOf (p).kind == ParamKind::room || defOf (p).kind == ParamKind::toggle)
        offset = 0.0f;
    if (! juce::exactlyEqual (m, offset))
        ++modulationChanges;
    m = offset;
}

void Processor::endModulation() noexcept
{
    for (size_t i = 0; i < modulation.size(); ++i)
        modulate ((Param) i, 0.0f);
}

void Processor::requestClear() noexcept { clearRequested.store (true); }

void Processor::releaseFreeze()
{
    if (! isOn (Param::freeze))
        return;
    auto& p = parameter (Param::freeze);
    p.beginChangeGesture();
    p.setValueNotifyingHost (0.0f);
    p.endChangeGesture();
}

Processor::Values Processor::applyPreset (const juce::ValueTree& tree, bool honourLocks)
{
    if (! tree.hasType (stateType))
        return valuesInForce();
    return applyStoredValues (storedValuesIn (tree), honourLocks);
}

Processor::Values Processor::applyStoredValues (const StoredValues& stored, bool honourLocks)
{
    undoManager.beginNewTransaction ("Change preset");

    // The locks are read from the values in force, in the same step that
    // composes the preset's.
    Values from {};
    writeChange (registerChange (false, from,
                                 [&stored, honourLocks] (Values& v, Which& sets) {
                                     const auto lockOn = [&v, honourLocks] (Param lock) { return honourLocks && v[(size_t) lock] > 0.5f; };
                                     for (size_t i = 0; i < v.size(); ++i)
                                         if (honourLocks && parameterDefs[i].has (role::offAtPreset))
                                         {
                                             v[i] = 0.0f;
                                             sets[i] = true;
                                         }
                                         else if (stored[i].has_value() && presetApplies (static_cast<Param> (i), lockOn))
                                         {
                                             v[i] = *stored[i];
                                             sets[i] = true;
                                         }
                                 }),
                 true);

    // Copying the state writes the new values into the tree, inside the transaction.
    parameters.copyState();
    return from;
}

void Processor::recoverFromNonFinite (float* left, float* right, int numSamples) noexcept
{
    // Cannot happen with bounded input and parameters; if it ever does, the
    // block is silenced where it broke and every state starts again clean.
    for (int i = 0; i < numSamples; ++i)
    {
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;
        if (right != nullptr && ! std::isfinite (right[i]))
            right[i] = 0.0f;
    }
    clearRooms();
    outputStage.restartAutoGain (sampleRate, isOn (Param::autoGain));
}

bool Processor::staysAsleep (const juce::AudioBuffer<float>& buffer, bool forcedBypass) noexcept
{
    // Any change of a parameter wakes the instance, so that everything that
    // glides or smooths starts from exactly where it rested.
    if (forcedBypass != bypassForcedAtSleep)
        return false;
    for (size_t i = 0; i < parameterValues.size(); ++i)
        if (bitsOf (parameterValues[i]->load (std::memory_order_relaxed)) != valueBitsAtSleep[i])
            return false;
    if (modulationChanges != modulationChangesAtSleep)
        return false;
    // The rooms are empty already.
    clearRequested.store (false);

    // Not finite counts as silence, as the signal path takes it.
    const int channels = std::min (buffer.getNumChannels(), 2);
    for (int c = 0; c < channels; ++c)
    {
        // Counted rather than searched: a loop without an early exit runs four
        // samples to an instruction.
        const float* x = buffer.getReadPointer (c);
        int loud = 0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            loud += std::abs (x[i]) >= silenceThreshold ? 1 : 0;
        if (loud != 0)
            return false;
    }
    return true;
}

void Processor::sleepThrough (juce::AudioBuffer<float>& buffer) noexcept
{
    // Exact zeros where full processing would give values below the threshold,
    // scaled at most by the output and auto gain.
    buffer.clear();
    outputStage.skipSilence (buffer.getNumSamples());
    for (size_t k = 0; k < 5; ++k)
        meters[k].store (0.0f, std::memory_order_relaxed);
}

void Processor::renderBlock (juce::AudioBuffer<float>& buffer, bool forcedBypass) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (asleep)
    {
        if (staysAsleep (buffer, forcedBypass))
        {
            sleepThrough (buffer);
            return;
        }
        asleep = false;
        quietSamples = 0;
    }
    // Read before anything below reads them, so that a change during the block
    // shows as a difference, and wakes the instance, should it fall asleep.
    for (size_t i = 0; i < parameterValues.size(); ++i)
        valueBitsAtBlockStart[i] = bitsOf (parameterValues[i]->load (std::memory_order_relaxed));

    const auto snapshot = snapshotOf ([this] (Param p) { return played (p); });
    roomModel.update (snapshot);

    const bool clearOn = isOn (Param::clear);
    const bool requested = clearRequested.exchange (false);
    if (requested || (clearOn && ! clearWasOn))
        clearRooms();
    clearWasOn = clearOn;
    setSmootherTargets (snapshot, forcedBypass);

    const bool autoGainOn = isOn (Param::autoGain);
    const int n = buffer.getNumChannels();
    if (n < 1)
        return;
    float* left = buffer.getWritePointer (0);
    float* right = n == 2 ? buffer.getWritePointer (1) : nullptr;
    const int numSamples = buffer.getNumSamples();

    // The block runs in short stretches, one stage at a time over each, so
    // that every stage keeps its own state in registers.
    Peaks peaks {};
    // Stays zero unless an output sample is not finite, which makes it NaN.
    float guard = 0.0f;
    for (int start = 0; start < numSamples; start += OutputStage::stretch)
        guard += renderStretch (left + start, right != nullptr ? right + start : nullptr,
                                std::min (OutputStage::stretch, numSamples - start), n, autoGainOn, peaks);

    if (std::isnan (guard))
        recoverFromNonFinite (left, right, numSamples);
    sleepIfQuiet (peaks, numSamples, autoGainOn, forcedBypass);
    updateMeters (peaks, numSamples);
}

void Processor::setSmootherTargets (const RoomSnapshot& snapshot, bool forcedBypass) noexcept
{
    mixSmoother.setTargetValue (played (Param::mix) * 0.01f);
    outputGainSmoother.setTargetValue (outputGainFor (played (Param::output)));
    bypassSmoother.setTargetValue (forcedBypass ? 1.0f : value (Param::bypass));
    highPassCoefSmoother.setTargetValue (onePoleCoefficient (played (Param::highPass), sampleRate));
    lowPassCoefSmoother.setTargetValue (onePoleCoefficient (played (Param::lowPass), sampleRate));
    directGainSmoother.setTargetValue (directGainFor (snapshot));
}

float Processor::renderStretch (float* left, float* right, int count, int channels, bool autoGainOn, Peaks& peaks) noexcept
{
    OutputStage::Signals signals;
    boundInput (left, right, count, signals, peaks);
    peaks[4] = std::max (peaks[4], roomModel.processBlock (signals.dry[0], signals.dry[1], signals.wet[0], signals.wet[1], count));

    OutputStage::Controls controls;
    // Asked before the stretch: a smoother that comes to rest within it
    // still gave it different values.
    controls.steady = ! highPassCoefSmoother.isSmoothing() && ! lowPassCoefSmoother.isSmoothing() && ! directGainSmoother.isSmoothing()
        && ! mixSmoother.isSmoothing();
    const auto smoothed = [count] (Smoother& s, float* out) noexcept {
        if (! s.isSmoothing())
            std::fill (out, out + count, s.getTargetValue());
        else
            for (int i = 0; i < count; ++i)
                out[i] = s.getNextValue();
    };
    smoothed (highPassCoefSmoother, controls.highPassCoef);
    smoothed (lowPassCoefSmoother, controls.lowPassCoef);
    smoothed (directGainSmoother, controls.directGain);
    smoothed (mixSmoother, controls.mix);
    smoothed (bypassSmoother, controls.bypass);
    smoothed (outputGainSmoother, controls.outputGain);

    float outputPeaks[2] = { peaks[2], peaks[3] };
    const float guard = outputStage.process (signals, controls, count, channels, autoGainOn, left, right, outputPeaks);
    peaks[2] = outputPeaks[0];
    peaks[3] = outputPeaks[1];
    return guard;
}

// The input as boundedInput takes it, four samples at a time; a right sample
// that is not finite, or no right channel, takes the left one.
void Processor::boundInput (const float* left, const float* right, int count, OutputStage::Signals& signals, Peaks& peaks) noexcept
{
    Float4 peakLeft = Float4::zero(), peakRight = Float4::zero();
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const Float4 l = Float4::load (left + i).finiteWithin (inputCeiling);
        const Float4 r = right != nullptr ? Float4::load (right + i).finiteWithinOr (inputCeiling, l) : l;
        l.store (signals.dry[0] + i);
        r.store (signals.dry[1] + i);
        peakLeft = max (l.abs(), peakLeft);
        peakRight = max (r.abs(), peakRight);
    }
    for (; i < count; ++i)
    {
        const float l = boundedInput (left[i]);
        const float r = right != nullptr && std::isfinite (right[i]) ? boundedInput (right[i]) : l;
        signals.dry[0][i] = l;
        signals.dry[1][i] = r;
        peaks[0] = std::max (peaks[0], std::abs (l));
        peaks[1] = std::max (peaks[1], std::abs (r));
    }
    peaks[0] = std::max (peaks[0], peakLeft.largest());
    peaks[1] = std::max (peaks[1], peakRight.largest());
}

// Silent input, nothing left in the rooms above the threshold for longer than
// the longest line, nothing gliding, smoothing or fading: what is left of the
// tail is below -150 dBFS, and the instance sleeps until the input or a
// parameter changes.
void Processor::sleepIfQuiet (const Peaks& peaks, int numSamples, bool autoGainOn, bool forcedBypass) noexcept
{
    const float heldPeak = roomModel.takeWrittenPeak();
    const auto all = smoothers();
    const bool quiet = sleepAllowed && peaks[0] < silenceThreshold && peaks[1] < silenceThreshold && heldPeak < silenceThreshold
        && roomModel.isAtRest() && outputStage.isResting (autoGainOn)
        && std::none_of (all.begin(), all.end(), [] (const Smoother* s) { return s->isSmoothing(); });
    // An empty block says nothing either way.
    if (numSamples > 0)
        quietSamples = quiet ? quietSamples + numSamples : 0;
    if (quietSamples >= samplesToSleep)
    {
        clearRooms();
        asleep = true;
        bypassForcedAtSleep = forcedBypass;
        valueBitsAtSleep = valueBitsAtBlockStart;
        modulationChangesAtSleep = modulationChanges;
    }
}

void Processor::updateMeters (const Peaks& peaks, int numSamples) noexcept
{
    const float decay = std::exp (-static_cast<float> (numSamples) / (0.19f * static_cast<float> (sampleRate)));
    for (size_t k = 0; k < 5; ++k)
    {
        auto& meter = meters[k];
        meter.store (std::max (meter.load (std::memory_order_relaxed) * decay, peaks[k]), std::memory_order_relaxed);
    }
}

} // namespace hearthvane
