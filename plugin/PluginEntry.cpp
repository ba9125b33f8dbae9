#include "plugin/Processor.h"

// What the format wrappers call to make an instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new hearthvane::Processor(); }
