#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace testing_support
{

// While it lives, no file this process writes can grow past `bytes`: a write
// across the limit is cut short, as on a disk that fills up mid-write.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &old);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, previousHandler);
    }
    rlimit old {};
    void (*previousHandler) (int) = nullptr;
};

// A small file system of its own mounted over a folder for the test's
// lifetime. Mounting needs root and a machine that allows it: `mounted`
// says whether it worked.
struct SmallDisk
{
    SmallDisk (const juce::File& at, int kibibytes) : folder (at)
    {
        folder.createDirectory();
        const auto options = "size=" + std::to_string (kibibytes) + "k";
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    // Takes all the space but about `bytes` (at the file system's block size).
    void fillLeaving (size_t bytes)
    {
        const auto filler = folder.getChildFile ("filler").getFullPathName();
        const int fd = ::open (filler.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char block[4096] {};
        off_t written = 0;
        for (ssize_t n; (n = ::write (fd, block, sizeof block)) > 0;)
            written += n;
        if (::ftruncate (fd, written > (off_t) bytes ? written - (off_t) bytes : 0) != 0)
            ADD_FAILURE() << "could not leave " << bytes << " bytes free on the small disk";
        ::close (fd);
    }

    void makeReadOnly()
    {
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0 && mounted;
    }

    juce::File folder;
    bool mounted = false;
};

// The names of everything in a folder, to see that nothing was left behind.
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

} // namespace testing_support
