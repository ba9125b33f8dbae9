#pragma once

#include <juce_core/juce_core.h>

namespace hearthvane
{

enum class WriteResult
{
    written,
    failed,
    // The target's own name is longer than its file system allows.
    nameTooLong
};

// Replaces the target's contents with these bytes, or leaves the target
// exactly as it was. The bytes go to a temporary file beside the target,
// whose short name fits wherever the target's does; every write, the flush
// to the disk and the close are checked, and only then is it renamed over
// the target. Whatever fails (a full disk, a short write, a read-only
// folder), the temporary file is removed again.
WriteResult replaceFileContents (const juce::File& target, const void* data, size_t size);

} // namespace hearthvane
