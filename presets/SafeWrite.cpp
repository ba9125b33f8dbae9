#include "presets/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace hearthvane
{
namespace
{
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto done = ::write (fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        // A short write is followed by the error that caused it on the next
        // call; a write that makes no progress at all is an error too.
        if (done <= 0)
            return false;
        data += done;
        size -= (size_t) done;
    }
    return true;
}
} // namespace

WriteResult replaceFileContents (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || (data == nullptr && size > 0))
        return WriteResult::failed;
    const auto folder = target.getParentDirectory().getFullPathName();
    const auto name = target.getFileName();
    const auto nameMax = ::pathconf (folder.toRawUTF8(), _PC_NAME_MAX);
    if (nameMax > 0 && (long) name.getNumBytesAsUTF8() > nameMax)
        return WriteResult::nameTooLong;

    // Hidden, and no longer than the target's name needs to be.
    auto temporary = (folder + "/.hv-XXXXXX").toStdString();
    const int fd = ::mkstemp (temporary.data());
    if (fd < 0)
        return WriteResult::failed;

    // The file keeps the target's permissions, or gets a new file's usual ones.
    struct stat existing {};
    const auto mode = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    bool ok = ::fchmod (fd, (mode_t) mode) == 0 && writeAll (fd, static_cast<const char*> (data), size) && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    if (ok)
        ok = ::rename (temporary.c_str(), target.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
    {
        const auto error = errno;
        ::unlink (temporary.c_str());
        return error == ENAMETOOLONG ? WriteResult::nameTooLong : WriteResult::failed;
    }

    // The rename itself reaches the disk with the folder.
    if (const int dir = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
    return WriteResult::written;
}

} // namespace hearthvane
