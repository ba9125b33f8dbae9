#include "presets/SafeWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

namespace hearthvane
{
namespace
{
// A temporary file's name: the prefix, random letters, then letters that
// follow from those and from the user's id. A person does not choose such a
// name, so only a file whose name checks out (and that is the user's own, and
// old) is ever cleaned away.
constexpr char temporaryPrefix[] = ".hv-";
constexpr size_t randomLength = 8;
constexpr size_t checkLength = 4;
constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t numLetters = sizeof (letters) - 1;

std::string checkLettersFor (const char* random)
{
    // FNV-1a over the random letters and the user's id.
    std::uint32_t h = 2166136261u;
    const auto mix = [&h] (unsigned char c) {
        h ^= c;
        h *= 16777619u;
    };
    for (size_t i = 0; i < randomLength; ++i)
        mix ((unsigned char) random[i]);
    for (auto uid = (std::uint32_t)::geteuid(), k = 0u; k < 4; ++k, uid >>= 8)
        mix ((unsigned char) (uid & 0xff));
    std::string check;
    for (size_t i = 0; i < checkLength; ++i, h /= numLetters)
        check += letters[h % numLetters];
    return check;
}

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

std::string folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr (0, slash);
}

// The file a path finally names: symbolic links followed, even to a file that
// does not exist yet (a dangling link is written through, making its target).
// Empty when the links go round in a loop or nest too deep.
std::string resolvedPath (std::string path)
{
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat st
        {};
        if (::lstat (path.c_str(), &st) != 0 || ! S_ISLNK (st.st_mode))
            return path;
        char buffer[PATH_MAX];
        const auto length = ::readlink (path.c_str(), buffer, sizeof (buffer) - 1);
        if (length <= 0)
            return {};
        const std::string link (buffer, (size_t) length);
        path = link.front() == '/' ? link : folderOf (path) + "/" + link;
    }
    return {};
}

// A new temporary file beside the target, made with the permissions a new
// file gets (the kernel applies the umask and any default ACL, which mkstemp's
// fixed 0600 would not).
int createTemporary (const std::string& folder, std::string& name)
{
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        auto seed = (unsigned long long) std::chrono::steady_clock::now().time_since_epoch().count()
            ^ ((unsigned long long) ::getpid() << 32) ^ ((unsigned long long) counter.fetch_add (1) * 0x9e3779b97f4a7c15ull);
        char random[randomLength];
        for (auto& c : random)
        {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            c = letters[(seed >> 33) % numLetters];
        }
        name = folder + "/" + temporaryPrefix + std::string (random, randomLength) + checkLettersFor (random);
        const int fd = ::open (name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool isTemporaryName (const char* name)
{
    constexpr size_t prefixLength = sizeof (temporaryPrefix) - 1;
    if (std::strncmp (name, temporaryPrefix, prefixLength) != 0 || std::strlen (name) != prefixLength + randomLength + checkLength)
        return false;
    const char* random = name + prefixLength;
    for (size_t i = 0; i < randomLength; ++i)
        if (std::strchr (letters, random[i]) == nullptr)
            return false;
    return checkLettersFor (random) == random + randomLength;
}

// Whether the owner has taken away the file's write permission. Checked on
// the mode bits, not with access(), which says yes to root for any file.
bool isReadOnly (const struct stat& st)
{
    if (st.st_uid == ::geteuid())
        return (st.st_mode & S_IWUSR) == 0;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// fsync can be refused by a file system that has nothing to flush or no way
// to (EINVAL, ENOTSUP, EROFS on some network and FUSE mounts); only errors
// that say the bytes may not be on the disk make the write fail.
bool syncedOrUnsupported (int fd)
{
    if (::fsync (fd) == 0)
        return true;
    return errno != EIO && errno != ENOSPC && errno != EDQUOT;
}
} // namespace

WriteResult replaceFileContents (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || (data == nullptr && size > 0))
        return WriteResult::failed;
    const auto path = resolvedPath (target.getFullPathName().toStdString());
    if (path.empty())
        return WriteResult::failed;
    const auto folder = folderOf (path);
    const auto nameMax = ::pathconf (folder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && (long) (path.size() - folder.size() - 1) > nameMax)
        return WriteResult::nameTooLong;

    // Only a regular file is ever replaced: a FIFO, a device, a socket or a
    // folder behind the name (or behind a link) is left as it is.
    struct stat existing
    {};
    const bool exists = ::stat (path.c_str(), &existing) == 0;
    if (exists && ! S_ISREG (existing.st_mode))
        return WriteResult::failed;
    if (exists && isReadOnly (existing))
        return WriteResult::readOnly;

    removeStaleTemporaries (juce::File (folder));
    std::string temporary;
    const int fd = createTemporary (folder, temporary);
    if (fd < 0)
        return WriteResult::failed;

    // An existing file keeps its mode, owner and group. A file system without
    // Unix permissions (vfat, some network mounts) refuses fchmod and fchown
    // with EPERM or ENOTSUP; the contents matter more, so that is no failure.
    if (exists)
    {
        [[maybe_unused]] const auto owned = ::fchown (fd, existing.st_uid, existing.st_gid);
        ::fchmod (fd, existing.st_mode & 07777);
    }
    bool ok = writeAll (fd, static_cast<const char*> (data), size) && syncedOrUnsupported (fd);
    ok = (::close (fd) == 0) && ok;
    if (ok)
        ok = ::rename (temporary.c_str(), path.c_str()) == 0;
    if (! ok)
    {
        const auto error = errno;
        ::unlink (temporary.c_str());
        return error == ENAMETOOLONG ? WriteResult::nameTooLong : WriteResult::failed;
    }

    // The rename itself reaches the disk with the folder, where the folder
    // can be synced at all.
    if (const int dir = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
    return WriteResult::written;
}

void removeStaleTemporaries (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    DIR* dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return;
    const auto now = std::time (nullptr);
    const int fd = ::dirfd (dir);
    while (const auto* entry = ::readdir (dir))
    {
        if (! isTemporaryName (entry->d_name))
            continue;
        struct stat st
        {};
        if (::fstatat (fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (st.st_mode) && st.st_uid == ::geteuid()
            && now - st.st_mtime > staleTemporarySeconds)
            ::unlinkat (fd, entry->d_name, 0);
    }
    ::closedir (dir);
}

} // namespace hearthvane
