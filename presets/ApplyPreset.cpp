// Applying a preset, apart from reading and writing preset files: programs
// that read presets without running a processor (the renderer) need no
// processor code for it.

#include "presets/PresetFiles.h"

namespace hearthvane
{

bool applyFactoryPreset (Processor& processor, int index, bool honourLocks)
{
    const auto tree = makeFactoryPresetTree (processor.parameterTree(), index);
    if (! tree.isValid())
        return false;
    processor.applyPreset (tree, honourLocks);
    return true;
}

} // namespace hearthvane
