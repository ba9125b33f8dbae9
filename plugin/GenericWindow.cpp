/*
 * Gives the processor the framework's generic editor as its window.
 */
#include "plugin/Processor.h"

namespace hearthvane
{

juce::AudioProcessorEditor* createWindow (Processor& processor) { return new juce::GenericAudioProcessorEditor (processor); }

} // namespace hearthvane
