#include "plugin/Processor.h"
#include "plugin/SafeXml.h"

#include <benchmark/benchmark.h>

using namespace hearthvane;

namespace
{
// A saved state of n elements in all: the root and n - 1 children, every
// one of them read and checked, none of them a parameter the plug-in knows.
juce::MemoryBlock stateOfElements (int n)
{
    juce::XmlElement root ("HearthvaneState");
    for (int i = 1; i < n; ++i)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", "unknown" + juce::String (i));
        child->setAttribute ("value", 0.5);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

// Restoring a state, from the host's bytes to the parameters.
void BM_RestoreState (benchmark::State& state)
{
    const auto elements = static_cast<int> (state.range (0));
    const auto block = stateOfElements (elements);
    Processor processor;
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
    state.counters["ns_per_element"] =
        benchmark::Counter (static_cast<double> (elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reading the same text as a preset or settings file is read.
void BM_ParseUntrustedXml (benchmark::State& state)
{
    const auto elements = static_cast<int> (state.range (0));
    const auto block = stateOfElements (elements);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    const auto text = xml->toString().toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize (parseUntrustedXml (text.data(), text.size()));
    state.counters["ns_per_element"] =
        benchmark::Counter (static_cast<double> (elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The framework's own reader on the same text, for comparison: it trusts what
// it reads, so it is not used for anything from outside.
void BM_ParseWithFrameworkReader (benchmark::State& state)
{
    const auto elements = static_cast<int> (state.range (0));
    const auto block = stateOfElements (elements);
    const auto text = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
    state.counters["ns_per_element"] =
        benchmark::Counter (static_cast<double> (elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_RestoreState)->Arg (2500)->Arg (5000)->Arg (10000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ParseUntrustedXml)->Arg (2500)->Arg (5000)->Arg (10000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ParseWithFrameworkReader)->Arg (2500)->Arg (5000)->Arg (10000)->Arg (20000)->Unit (benchmark::kMillisecond);

// Text typed into a knob's box or a host's text field, of the given length,
// made of "1." again and again: every shorter prefix of it is a number, the
// case a prefix-by-prefix reading took quadratic time on. The reading stays
// linear, and long text is refused at once.
static void BM_TypedValue (benchmark::State& state)
{
    const auto text = juce::String::repeatedString ("1.", (int) state.range (0) / 2);
    const auto& decay = hearthvane::defOf (hearthvane::Param::decay);
    for (auto _ : state)
        benchmark::DoNotOptimize (hearthvane::typedValue (decay, text));
}
BENCHMARK (BM_TypedValue)->Arg (16)->Arg (60)->Arg (10000)->Arg (30000)->Arg (100000)->Unit (benchmark::kMicrosecond);
