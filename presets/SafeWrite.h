#pragma once

#include <juce_core/juce_core.h>

namespace hearthvane
{

enum class WriteResult
{
    written,
    failed,
    // The target's own name is longer than its file system allows.
    nameTooLong,
    // The target exists and its owner has taken away its write permission.
    readOnly
};

// Replaces the target's contents with these bytes, or leaves the target
// exactly as it was. The bytes go to a temporary file beside the target,
// whose short name fits wherever the target's does; every write and the
// close are checked, and only then is it renamed over the target. Whatever
// fails (a full disk, a short write, a read-only folder), the temporary file
// is removed again.
//
// Only a regular file is replaced: a target that exists as anything else (a
// FIFO, a device, a socket, a folder), named or reached through a link, fails
// and nothing is written. A target that is a symbolic link is written
// through: the file it points to gets the new contents and the link stays a
// link. A new file gets the
// permissions the user's umask allows; an existing one keeps its mode, and
// its owner and group where the process may set them. A rename gives the name
// a new file, so a hard link to the old file keeps the old contents.
WriteResult replaceFileContents (const juce::File& target, const void* data, size_t size);

// Removes temporary files of replaceFileContents that a write which never
// finished (a crash, a kill) left in the folder. Only the user's own, whose
// names are of the form this writer makes and no person would choose, and
// untouched for longer than a write could take, are removed: another
// instance's write in progress, another user's files and a user's own
// look-alikes are left alone.
void removeStaleTemporaries (const juce::File& folder);

// How old an unfinished temporary file must be before it counts as stale.
inline constexpr int staleTemporarySeconds = 5 * 60;

} // namespace hearthvane
