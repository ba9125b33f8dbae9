#include "plugin/Processor.h"

#include "editor/Editor.h"

#include <cmath>

namespace hearthvane
{

float onePoleCoefficient (double cutoffHz, double rate) noexcept
{
    const double f = std::min (0.45 * rate, cutoffHz);
    return static_cast<float> (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * f / rate));
}

float outputGainFor (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "HearthvaneState", createParameterLayout())
{
    for (size_t i = 0; i < parameterIds.size(); ++i)
        parameterValues[i] = parameters.getRawParameterValue (parameterIds[i]);
}

const juce::String Processor::getName() const { return "Hearthvane"; }

void Processor::prepareToPlay (double newSampleRate, int)
{
    if (! (newSampleRate > 0.0 && std::isfinite (newSampleRate)))
        newSampleRate = 48000.0;
    sampleRate = newSampleRate;
    roomModel.prepare (newSampleRate, makeRoomSnapshot());
    autoGainStage.prepare (newSampleRate, isOn (Param::autoGain));
    highPassState[0] = highPassState[1] = 0.0f;
    lowPassState[0] = lowPassState[1] = 0.0f;
    clearWasOn = isOn (Param::clear);

    const auto rampLength = static_cast<int> (std::floor (0.035 * newSampleRate));
    const auto bypassRampLength = static_cast<int> (std::floor (0.025 * newSampleRate));
    for (auto* s : { &mixSmoother, &outputGainSmoother, &highPassCoefSmoother, &lowPassCoefSmoother, &directGainSmoother })
        s->reset (rampLength);
    bypassSmoother.reset (bypassRampLength);

    mixSmoother.setCurrentAndTargetValue (value (Param::mix) * 0.01f);
    outputGainSmoother.setCurrentAndTargetValue (outputGainFor (value (Param::output)));
    bypassSmoother.setCurrentAndTargetValue (value (Param::bypass));
    highPassCoefSmoother.setCurrentAndTargetValue (onePoleCoefficient (value (Param::highPass), sampleRate));
    lowPassCoefSmoother.setCurrentAndTargetValue (onePoleCoefficient (value (Param::lowPass), sampleRate));
    directGainSmoother.setCurrentAndTargetValue (directGainFor (makeRoomSnapshot()));
}

void Processor::releaseResources() {}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    renderBlock (buffer, false);
}

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    renderBlock (buffer, true);
}

double Processor::getTailLengthSeconds() const { return 22.0; }
bool Processor::acceptsMidi() const { return false; }
bool Processor::producesMidi() const { return false; }
bool Processor::isMidiEffect() const { return false; }

void Processor::reset()
{
    roomModel.clear();
    highPassState[0] = highPassState[1] = 0.0f;
    lowPassState[0] = lowPassState[1] = 0.0f;
}

juce::AudioProcessorParameter* Processor::getBypassParameter() const { return &parameter (Param::bypass); }

juce::AudioProcessorEditor* Processor::createEditor() { return new Editor (*this); }
bool Processor::hasEditor() const { return true; }

int Processor::getNumPrograms() { return 1; }
int Processor::getCurrentProgram() { return 0; }
void Processor::setCurrentProgram (int) {}
const juce::String Processor::getProgramName (int) { return {}; }
void Processor::changeProgramName (int, const juce::String&) {}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (id == idOf (Param::freeze) || id == idOf (Param::bloom))
            child.setProperty ("value", 0.0, nullptr);
    }
    // A value that is not a finite number must never reach a parameter.
    dropNonFiniteValues (tree);
    // The framework would reset a parameter without a child to its default.
    addMissingValues (tree, parameters);

    freshInstance.store (false);
    parameters.replaceState (tree);
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

RoomSnapshot Processor::makeRoomSnapshot() const noexcept
{
    RoomSnapshot s;
    s.room = static_cast<std::int32_t> (value (Param::room));
    s.adjacent = static_cast<std::int32_t> (value (Param::adjacent));
    s.sourceX = value (Param::sourceX) * 0.01f;
    s.sourceY = value (Param::sourceY) * 0.01f;
    s.listenerX = value (Param::listenerX) * 0.01f;
    s.listenerY = value (Param::listenerY) * 0.01f;
    s.size = value (Param::size) * 0.01f;
    s.clutter = value (Param::clutter) * 0.01f;
    s.crooked = value (Param::crooked) * 0.01f;
    s.reflection = value (Param::reflection) * 0.01f;
    s.damp = value (Param::damp) * 0.01f;
    s.decay = value (Param::decay);
    s.width = value (Param::width) * 0.01f;
    s.door = value (Param::door) * 0.01f;
    s.freeze = isOn (Param::freeze);
    s.bloom = isOn (Param::bloom);
    return s;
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

void Processor::applyPreset (const juce::ValueTree& tree, bool honourLocks)
{
    if (! tree.hasType (parameters.state.getType()))
        return;

    undoManager.beginNewTransaction ("Change preset");

    bool keepMix = false, keepOutput = false;
    if (honourLocks)
    {
        releaseFreeze();
        keepMix = isOn (Param::lockMix);
        keepOutput = isOn (Param::lockOutput);
    }

    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (id == idOf (Param::lockMix) || id == idOf (Param::lockOutput) || id == idOf (Param::bypass)
            || id == idOf (Param::clear) || id == idOf (Param::bloom) || id == idOf (Param::freeze)
            || (keepMix && id == idOf (Param::mix)) || (keepOutput && id == idOf (Param::output)))
            continue;
        auto* p = parameters.getParameter (id);
        double value = 0.0;
        // A value that is not a finite number never reaches a parameter.
        if (p == nullptr || ! child.hasProperty ("value") || ! readFiniteValue (child.getProperty ("value"), value))
            continue;
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (static_cast<float> (value)));
        p->endChangeGesture();
    }

    // Copying the state writes the new values into the tree, inside the transaction.
    parameters.copyState();
}

void Processor::renderBlock (juce::AudioBuffer<float>& buffer, bool forcedBypass) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const auto snapshot = makeRoomSnapshot();
    roomModel.update (snapshot);

    const bool clearOn = isOn (Param::clear);
    const bool requested = clearRequested.exchange (false);
    if (requested || (clearOn && ! clearWasOn))
    {
        roomModel.clear();
        highPassState[0] = highPassState[1] = 0.0f;
        lowPassState[0] = lowPassState[1] = 0.0f;
    }
    clearWasOn = clearOn;

    mixSmoother.setTargetValue (value (Param::mix) * 0.01f);
    outputGainSmoother.setTargetValue (outputGainFor (value (Param::output)));
    bypassSmoother.setTargetValue (forcedBypass ? 1.0f : value (Param::bypass));
    highPassCoefSmoother.setTargetValue (onePoleCoefficient (value (Param::highPass), sampleRate));
    lowPassCoefSmoother.setTargetValue (onePoleCoefficient (value (Param::lowPass), sampleRate));
    directGainSmoother.setTargetValue (directGainFor (snapshot));

    const bool autoGainOn = isOn (Param::autoGain);

    const int n = buffer.getNumChannels();
    if (n < 1)
        return;
    float* left = buffer.getWritePointer (0);
    float* right = n == 2 ? buffer.getWritePointer (1) : nullptr;
    const int numSamples = buffer.getNumSamples();

    float peaks[5] {};
    for (int i = 0; i < numSamples; ++i)
    {
        float dry[2];
        dry[0] = std::isfinite (left[i]) ? left[i] : 0.0f;
        dry[1] = right != nullptr ? (std::isfinite (right[i]) ? right[i] : dry[0]) : dry[0];

        const auto e = roomModel.processSample (dry[0], dry[1]);

        peaks[0] = std::max (peaks[0], std::abs (dry[0]));
        peaks[1] = std::max (peaks[1], std::abs (dry[1]));
        peaks[4] = std::max (peaks[4], e.adjacentLevel);

        const float h = highPassCoefSmoother.getNextValue();
        const float l = lowPassCoefSmoother.getNextValue();
        const float d = directGainSmoother.getNextValue();
        const float m = mixSmoother.getNextValue();
        const float b = bypassSmoother.getNextValue();

        const float wet[2] { e.wetLeft, e.wetRight };
        const float k = (1.0f - m) * 0.72f * (1.0f - d);
        float processed[2];
        for (int s = 0; s < 2; ++s)
        {
            highPassState[s] += (wet[s] - highPassState[s]) * h;
            const float hp = wet[s] - highPassState[s];
            lowPassState[s] += (hp - lowPassState[s]) * l;
            processed[s] = lowPassState[s] - k * dry[s];
        }
        if (n == 1)
            processed[0] = (processed[0] + processed[1]) * 0.5f;

        const float o = outputGainSmoother.getNextValue();
        const float a = autoGainStage.process (dry, processed, n, m, autoGainOn);
        const float level = a * o;

        const float yL = (dry[0] + (processed[0] - dry[0]) * m) * level;
        left[i] = yL + (dry[0] - yL) * b;
        peaks[2] = std::max (peaks[2], std::abs (left[i]));
        if (right != nullptr)
        {
            const float yR = (dry[1] + (processed[1] - dry[1]) * m) * level;
            right[i] = yR + (dry[1] - yR) * b;
            peaks[3] = std::max (peaks[3], std::abs (right[i]));
        }
        else
        {
            peaks[3] = std::max (peaks[3], std::abs (left[i]));
        }
    }

    const float decay = std::exp (-static_cast<float> (numSamples) / (0.19f * static_cast<float> (sampleRate)));
    for (size_t k = 0; k < 5; ++k)
    {
        auto& meter = meters[k];
        meter.store (std::max (meter.load (std::memory_order_relaxed) * decay, peaks[k]), std::memory_order_relaxed);
    }
}

} // namespace hearthvane

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new hearthvane::Processor();
}
