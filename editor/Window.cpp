/*
 * Creates the editor window for a processor; the caller owns it.
 */
#include "editor/Editor.h"

namespace hearthvane
{

juce::AudioProcessorEditor* createWindow (Processor& processor) { return new Editor (processor); }

} // namespace hearthvane
