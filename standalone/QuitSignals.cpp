#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <signal.h>
 #include <unistd.h>

 #include <atomic>
 #include <cerrno>
 #include <ctime>
#endif

namespace hearthvane
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
constexpr int quitSignals[] { SIGTERM, SIGINT, SIGHUP };
// How long a second signal waits for the first one's save (a logout sends
// SIGTERM and SIGHUP at once); one after that quits at once.
constexpr int graceSeconds = 5;

// The handlers may only do what is async-signal-safe: the first signal wakes
// the message loop through a pipe, and the loop does the rest.
int wakeWrite = -1, wakeRead = -1;
std::atomic<int> signalsSeen { 0 };
std::atomic<int> lastSignal { 0 };
std::atomic<long long> firstSignalAt { 0 };

long long monotonicSeconds() noexcept
{
    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return (long long) now.tv_sec;
}

// The grace ran out while the save still ran.
extern "C" void onGraceOver (int) { ::_exit (128 + lastSignal.load()); }

extern "C" void onQuitSignal (int sig)
{
    lastSignal = sig;
    if (signalsSeen.fetch_add (1) > 0)
    {
        const long long waited = monotonicSeconds() - firstSignalAt.load();
        if (waited >= graceSeconds)
            ::_exit (128 + sig);
        // The first signal's save is under way: let it finish, within the grace.
        ::alarm ((unsigned) (graceSeconds - waited));
        return;
    }
    firstSignalAt = monotonicSeconds();
    const auto saved = errno;
    const char byte = (char) sig;
    [[maybe_unused]] const auto written = ::write (wakeWrite, &byte, 1);
    errno = saved;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> q) : quit (std::move (q))
{
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    signalsSeen = 0;
    juce::LinuxEventLoop::registerFdCallback (wakeRead, [this] (int fd) {
        char byte;
        while (::read (fd, &byte, 1) > 0)
        {}
        if (quit)
            quit();
    });

    struct sigaction action
    {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : quitSignals)
        ::sigaction (sig, &action, nullptr);
    action.sa_handler = onGraceOver;
    ::sigaction (SIGALRM, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (wakeRead < 0)
        return;
    // Back to the default: a signal during the rest of shutdown ends the process.
    for (const int sig : quitSignals)
        ::signal (sig, SIG_DFL);
    ::alarm (0);
    ::signal (SIGALRM, SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback (wakeRead);
    ::close (wakeRead);
    ::close (wakeWrite);
    wakeRead = wakeWrite = -1;
}
#else
QuitSignals::QuitSignals (std::function<void()> q) : quit (std::move (q)) {}
QuitSignals::~QuitSignals() = default;
#endif

} // namespace hearthvane
