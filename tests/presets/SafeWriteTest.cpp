// Writes as a Linux desktop keeps files: the umask, symbolic links, file
// systems without Unix permissions, read-only files and temporaries that a
// killed save left behind.
#include "presets/PresetFiles.h"
#include "support/FailingDisk.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace hearthvane;
using namespace testing_support;

// A file system that refuses fchmod, fchown or fsync, as vfat and some network
// mounts do. These definitions stand in front of the C library's for this
// test program; they pass every call through unless a test arms them.
namespace
{
// Zero lets calls through; any other value is the errno that all three wrappers below fail with.
// It is atomic because the wrappers serve every thread of the program.
std::atomic<int> refusalErrno { 0 };

template <typename Function>
Function realFunction (const char* name)
{
    // RTLD_NEXT looks past this program's own definition to the next one in search order. Calling
    // the function by name from its wrapper would recurse for ever.
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}
} // namespace

// The name of the temporary file the last write synced, to make look-alikes
// of a real one; an fsync on a folder leaves it alone.
std::string syncedTemporaryName;

extern "C" int fsync (int fd)
{
    char path[PATH_MAX];
    const auto length = ::readlink (("/proc/self/fd/" + std::to_string (fd)).c_str(), path, sizeof (path) - 1);
    if (const std::string name (path, length > 0 ? (size_t) length : 0); name.find ("/.hv-") != std::string::npos)
        syncedTemporaryName = name.substr (name.rfind ('/') + 1);
    if (const int e = refusalErrno.load())
        return errno = e, -1;
    static const auto real = realFunction<int (*) (int)> ("fsync");
    return real (fd);
}

// The parameter types and __THROW repeat glibc's own declaration from sys/stat.h; a definition
// that disagreed with it would not compile.
extern "C" int fchmod (int fd, __mode_t mode) __THROW
{
    if (const int e = refusalErrno.load())
        return errno = e, -1;
    static const auto real = realFunction<int (*) (int, __mode_t)> ("fchmod");
    return real (fd, mode);
}

extern "C" int fchown (int fd, __uid_t owner, __gid_t group) __THROW
{
    if (const int e = refusalErrno.load())
        return errno = e, -1;
    static const auto real = realFunction<int (*) (int, __uid_t, __gid_t)> ("fchown");
    return real (fd, owner, group);
}

namespace
{
// A folder that already exists is kept with its contents, not emptied.
juce::File scratchFolder (const juce::String& name)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("scratch").getChildFile (name);
    dir.createDirectory();
    return dir;
}

// A file that cannot be read gives an empty string, so expected texts should not be empty.
std::string contentsOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block.toString().toStdString();
}

WriteResult write (const juce::File& target, const std::string& text) { return replaceFileContents (target, text.data(), text.size()); }

// Uses lstat, so for a link it reports the link's own mode, not its target's. If lstat fails, the
// zeroed struct gives mode 0, which no test here expects.
unsigned modeOf (const juce::File& f)
{
    struct stat st
    {};
    ::lstat (f.getFullPathName().toRawUTF8(), &st);
    // Drops the file type bits and keeps the permissions: 0100644 becomes 0644.
    return st.st_mode & 07777;
}

// stat would follow the link, and would fail outright on a dangling link or a loop, which are
// among the cases tested.
bool isLink (const juce::File& f)
{
    struct stat st
    {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 && S_ISLNK (st.st_mode);
}

// The umask belongs to the whole process, so it is put back even when an assertion returns early.
// umask returns the old mask as it sets the new one.
struct ScopedUmask
{
    explicit ScopedUmask (mode_t mask) : old (::umask (mask)) {}
    ~ScopedUmask() { ::umask (old); }
    mode_t old;
};

// The end of the scope resets to zero, not to an earlier value, so these must not be nested.
struct ScopedRefusal
{
    explicit ScopedRefusal (int e) { refusalErrno = e; }
    ~ScopedRefusal() { refusalErrno = 0; }
};

void setAge (const juce::File& f, int seconds)
{
    timeval times[2] {};
    ::gettimeofday (&times[0], nullptr);
    // Moves both the access and the modification time back from now. lutimes would change a link
    // itself rather than the file it names.
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ::lutimes (f.getFullPathName().toRawUTF8(), times);
}
} // namespace

TEST (SafeWrite, ANewFileFollowsTheUmaskAndAnExistingOneKeepsItsMode)
{
    const auto folder = scratchFolder ("umask");
    struct Case
    {
        mode_t umask;
        unsigned expected;
    };
    // A new file gets 0666 without the bits in the umask: 027 takes write from the group and
    // everything from others, which leaves 0640.
    for (const auto c : { Case { 077, 0600 }, Case { 022, 0644 }, Case { 002, 0664 }, Case { 027, 0640 } })
    {
        const auto target = folder.getChildFile ("new-" + juce::String::toHexString ((int) c.umask) + presetFileExtension);
        {
            const ScopedUmask mask (c.umask);
            ASSERT_EQ (write (target, "<HearthvaneState/>"), WriteResult::written);
        }
        EXPECT_EQ (modeOf (target), c.expected) << "umask 0" << std::oct << c.umask;
    }

    // An existing file keeps its own mode, whatever the umask says now.
    const auto kept = folder.getChildFile ("kept" + presetFileExtension);
    ASSERT_EQ (write (kept, "old"), WriteResult::written);
    ASSERT_EQ (::chmod (kept.getFullPathName().toRawUTF8(), 0640), 0);
    {
        // With a zero umask a newly made file would be 0666, so finding 0640 afterwards shows that
        // the old mode was carried over.
        const ScopedUmask mask (0);
        ASSERT_EQ (write (kept, "new"), WriteResult::written);
    }
    EXPECT_EQ (modeOf (kept), 0640u);
    EXPECT_EQ (contentsOf (kept), "new");
}

TEST (SafeWrite, ALinkIsWrittenThroughAndStaysALink)
{
    const auto folder = scratchFolder ("links");
    const auto elsewhere = scratchFolder ("links-elsewhere");
    const auto real = elsewhere.getChildFile ("Real" + presetFileExtension);
    ASSERT_EQ (write (real, "old"), WriteResult::written);

    struct Case
    {
        const char* name;
        juce::String pointsTo;
    };
    // The order matters: the chain row points to the link that the absolute row makes. The
    // relative path is resolved from the folder holding the link, not from the working directory.
    const Case table[] {
        { "absolute", real.getFullPathName() },
        { "relative", "../links-elsewhere/Real" + presetFileExtension },
        { "chain", folder.getChildFile ("absolute" + presetFileExtension).getFullPathName() },
    };
    for (const auto& c : table)
    {
        const auto link = folder.getChildFile (c.name + presetFileExtension);
        ASSERT_EQ (::symlink (c.pointsTo.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << c.name;
        // Each row writes its own text, so what an earlier row left in the real file cannot pass
        // for this one's.
        const std::string text = std::string ("through ") + c.name;
        ASSERT_EQ (write (link, text), WriteResult::written) << c.name;
        EXPECT_TRUE (isLink (link)) << c.name;
        EXPECT_EQ (contentsOf (real), text) << c.name;
    }

    // A dangling link makes the file it names; a loop of links is a failed save.
    const auto dangling = folder.getChildFile ("dangling" + presetFileExtension);
    const auto made = elsewhere.getChildFile ("Made" + presetFileExtension);
    ASSERT_EQ (::symlink (made.getFullPathName().toRawUTF8(), dangling.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (write (dangling, "made"), WriteResult::written);
    EXPECT_TRUE (isLink (dangling));
    EXPECT_EQ (contentsOf (made), "made");

    const auto loop = folder.getChildFile ("loop" + presetFileExtension);
    // The link names itself, so following it never reaches a file and the system gives up with an
    // error.
    ASSERT_EQ (::symlink (loop.getFullPathName().toRawUTF8(), loop.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (write (loop, "never"), WriteResult::failed);
    EXPECT_TRUE (isLink (loop));

    // No temporary file is left in either folder.
    for (const auto& f : { folder, elsewhere })
        for (const auto& name : namesIn (f))
            EXPECT_FALSE (name.startsWith (".hv-")) << name;
}

TEST (SafeWrite, AFileSystemThatRefusesPermissionsOrSyncStillSaves)
{
    const auto folder = scratchFolder ("refusals");
    const auto target = folder.getChildFile ("Mine" + presetFileExtension);
    ASSERT_EQ (write (target, "old"), WriteResult::written);
    for (const int e : { EPERM, EINVAL, ENOTSUP, EROFS })
    {
        // All three wrappers fail while this lives, so the save has to get past whichever of them
        // it calls.
        const ScopedRefusal refuse (e);
        // The number makes each round's text different, so a save that reported success without
        // replacing the file would show.
        const std::string text = "refused " + std::to_string (e);
        EXPECT_EQ (write (target, text), WriteResult::written) << std::strerror (e);
        EXPECT_EQ (contentsOf (target), text) << std::strerror (e);
    }
    // An fsync that reports lost data is a failed save, and the old file stays.
    const auto before = contentsOf (target);
    // The file still holds the text of the last refused round, EROFS. These codes go through the
    // same wrappers as the ones above, so only the errno value separates a save that goes on from
    // one that must fail.
    for (const int e : { EIO, ENOSPC, EDQUOT })
    {
        const ScopedRefusal refuse (e);
        EXPECT_EQ (write (target, "lost"), WriteResult::failed) << std::strerror (e);
        EXPECT_EQ (contentsOf (target), before) << std::strerror (e);
    }
    // After all the saves above, both written and failed, the target is the only name left in the
    // folder.
    EXPECT_EQ (namesIn (folder).joinIntoString (" "), "Mine" + presetFileExtension);
}

TEST (SafeWrite, AReadOnlyFileIsKeptAndSaysSo)
{
    const auto folder = scratchFolder ("read-only");
    const auto target = folder.getChildFile ("Keep" + presetFileExtension);
    ASSERT_EQ (write (target, "mine"), WriteResult::written);
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    // Renaming a new file over this one needs write permission on the folder, not on the file, so
    // the system alone would not stop such a replacement; the save has to look at the file's mode.
    EXPECT_EQ (write (target, "replaced"), WriteResult::readOnly);
    EXPECT_EQ (contentsOf (target), "mine");
    EXPECT_EQ (modeOf (target), 0444u);

    // Through a link too.
    const auto link = folder.getChildFile ("Link" + presetFileExtension);
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // A link's own mode says nothing about its target on Linux, so the refusal has to come from
    // the file at the end of the link.
    EXPECT_EQ (write (link, "replaced"), WriteResult::readOnly);
    EXPECT_EQ (contentsOf (target), "mine");
}

TEST (SafeWrite, StaleTemporariesGoWhenTheFolderIsWrittenOrListed)
{
    // A write or a listing removes what a killed save left: a file named as
    // this writer names its temporaries, the user's own, and old. A temporary
    // that another instance is writing now, another user's, and files that
    // only look alike (an older version's names among them) stay.
    std::vector<juce::String> ours;
    const auto probe = scratchFolder ("stale-probe");
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ (write (probe.getChildFile ("Probe" + presetFileExtension), "probe"), WriteResult::written);
        ours.push_back (juce::String (syncedTemporaryName));
        ASSERT_TRUE (ours.back().startsWith (".hv-")) << ours.back();
    }
    const auto oneLetterOff = ours[0].replaceSection (4, 1, ours[0][4] == 'q' ? "r" : "q");

    const auto me = ::geteuid();
    struct Entry
    {
        juce::String name;
        int age;
        bool stays;
        uid_t owner;
    };
    std::vector<Entry> entries {
        { ours[0], staleTemporarySeconds + 60, false, me },
        { ours[1], 5, true, me },
        { oneLetterOff, 24 * 3600, true, me },
        { ".hv-Ab12Cd", 24 * 3600, true, me },
        { ".hv-backup", 24 * 3600, true, me },
        { ".hv-notes.txt", 24 * 3600, true, me },
        { "Old.hearthvane", 24 * 3600, true, me },
    };
    // Another user's, in a shared folder; only root can make one.
    if (me == 0)
        entries.push_back ({ ours[2], 24 * 3600, true, 4242 });

    for (const bool byListing : { false, true })
    {
        const auto folder = scratchFolder (byListing ? "stale-listed" : "stale-written");
        for (const auto& e : entries)
        {
            const auto f = folder.getChildFile (e.name);
            ASSERT_TRUE (f.replaceWithText ("partial"));
            if (e.owner != me)
                ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), e.owner, e.owner), 0);
            setAge (f, e.age);
        }
        if (byListing)
            collectPresetFiles (folder, {});
        else
            ASSERT_EQ (write (folder.getChildFile ("New" + presetFileExtension), "new"), WriteResult::written);

        const auto names = namesIn (folder);
        for (const auto& e : entries)
            EXPECT_EQ (names.contains (e.name), e.stays) << e.name << (byListing ? " (listed)" : " (written)");
    }
}

TEST (SafeWrite, OnlyARegularFileIsEverReplaced)
{
    // A FIFO, a device node, a socket or a folder behind a preset's name, or
    // behind a link it is saved through, is refused, and stays what it was.
    const auto folder = scratchFolder ("not-files");
    const auto path = [&] (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };
    struct Case
    {
        const char* name;
        mode_t type;
        std::function<bool (const std::string&)> make;
    };
    const Case table[] {
        { "fifo", S_IFIFO, [] (const std::string& p) { return ::mkfifo (p.c_str(), 0644) == 0; } },
        // The node /dev/null is; making one needs root.
        { "device", S_IFCHR, [] (const std::string& p) { return ::mknod (p.c_str(), S_IFCHR | 0666, makedev (1, 3)) == 0; } },
        { "socket", S_IFSOCK,
          [] (const std::string& p) {
              sockaddr_un address {};
              address.sun_family = AF_UNIX;
              std::strncpy (address.sun_path, p.c_str(), sizeof (address.sun_path) - 1);
              const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
              const bool bound = fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
              ::close (fd);
              return bound;
          } },
        { "folder", S_IFDIR, [] (const std::string& p) { return ::mkdir (p.c_str(), 0755) == 0; } },
    };
    for (const auto& c : table)
    {
        const auto node = path (c.name);
        if (! c.make (node))
        {
            EXPECT_TRUE (c.type == S_IFCHR && errno == EPERM) << c.name << ": " << std::strerror (errno);
            continue;
        }
        const auto link = path ((std::string (c.name) + "-link").c_str());
        ASSERT_EQ (::symlink (node.c_str(), link.c_str()), 0);
        for (const auto& target : { node, link })
        {
            EXPECT_EQ (write (juce::File (target), "<HearthvaneState/>"), WriteResult::failed) << target;
            struct stat st
            {};
            ASSERT_EQ (::lstat (node.c_str(), &st), 0) << c.name;
            EXPECT_EQ (st.st_mode & S_IFMT, c.type) << target;
        }
        EXPECT_TRUE (isLink (juce::File (link))) << c.name;
    }
    for (const auto& name : namesIn (folder))
        EXPECT_FALSE (name.startsWith (".hv-")) << name;
}
