#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <signal.h>
 #include <sys/time.h>
 #include <unistd.h>

 #include <algorithm>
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
// SIGTERM and SIGHUP at once); one after that quits at once. A settings
// write still under way when the grace ends is waited for, up to the limit.
constexpr long long graceNanoseconds = 5'000'000'000LL;
constexpr long long limitNanoseconds = 9'000'000'000LL;
constexpr long long pollNanoseconds = 50'000'000LL;

// The handlers may only do what is async-signal-safe: the first signal wakes
// the message loop through a pipe, and the loop does the rest.
int wakeWrite = -1, wakeRead = -1;
std::atomic<int> signalsSeen { 0 };
std::atomic<int> lastSignal { 0 };
std::atomic<long long> firstSignalAt { 0 };
std::atomic<int> savesUnderWay { 0 };

long long monotonicNanoseconds() noexcept
{
    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return (long long) now.tv_sec * 1'000'000'000LL + (long long) now.tv_nsec;
}

void wakeAfter (long long nanoseconds) noexcept
{
    itimerval timer {};
    nanoseconds = nanoseconds < 1000 ? 1000 : nanoseconds;
    timer.it_value.tv_sec = (time_t) (nanoseconds / 1'000'000'000LL);
    timer.it_value.tv_usec = (suseconds_t) ((nanoseconds % 1'000'000'000LL) / 1000);
    ::setitimer (ITIMER_REAL, &timer, nullptr);
}

// Past the grace: at once, unless the settings are being written, which may
// take until the limit.
void graceOver (int sig) noexcept
{
    const long long first = firstSignalAt.load();
    const long long waited = first == 0 ? 0 : monotonicNanoseconds() - first;
    if (savesUnderWay.load() > 0 && waited < limitNanoseconds)
    {
        wakeAfter (std::min (pollNanoseconds, limitNanoseconds - waited));
        return;
    }
    // A quit asked for by the window rather than a signal ends as a quit does.
    ::_exit (sig > 0 ? 128 + sig : 0);
}

// The grace ran out while the save still ran.
extern "C" void onGraceOver (int) { graceOver (lastSignal.load()); }

extern "C" void onQuitSignal (int sig)
{
    lastSignal = sig;
    if (signalsSeen.fetch_add (1) > 0)
    {
        // Two signals sent at once may run on two threads at once: the
        // first one's time may not be stored yet, and then none has passed.
        const long long first = firstSignalAt.load();
        const long long waited = first == 0 ? 0 : monotonicNanoseconds() - first;
        if (waited >= graceNanoseconds)
            graceOver (sig);
        else
            // The first signal's save is under way: let it finish, within the grace.
            wakeAfter (graceNanoseconds - waited);
        return;
    }
    const auto saved = errno;
    QuitSignals::boundFromNow();
    const char byte = (char) sig;
    [[maybe_unused]] const auto written = ::write (wakeWrite, &byte, 1);
    errno = saved;
}
} // namespace

// From the first time a quit is asked for, the process ends within the limit
// whatever it waits on (a JACK join under way on the message thread, a slow
// disk): the alarm's handler ends it then, a save under way or not.
void QuitSignals::boundFromNow() noexcept
{
    long long none = 0;
    if (wakeRead >= 0 && firstSignalAt.compare_exchange_strong (none, monotonicNanoseconds()))
        wakeAfter (limitNanoseconds);
}

QuitSignals::SavingNow::SavingNow() noexcept { ++savesUnderWay; }
QuitSignals::SavingNow::~SavingNow() { --savesUnderWay; }

QuitSignals::QuitSignals (std::function<void()> q) : quit (std::move (q))
{
    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    signalsSeen = 0;
    firstSignalAt = 0;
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
    const itimerval stopped {};
    ::setitimer (ITIMER_REAL, &stopped, nullptr);
    ::signal (SIGALRM, SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback (wakeRead);
    ::close (wakeRead);
    ::close (wakeWrite);
    wakeRead = wakeWrite = -1;
}
#else
QuitSignals::QuitSignals (std::function<void()> q) : quit (std::move (q)) {}
QuitSignals::~QuitSignals() = default;
QuitSignals::SavingNow::SavingNow() noexcept = default;
QuitSignals::SavingNow::~SavingNow() = default;
void QuitSignals::boundFromNow() noexcept {}
#endif

} // namespace hearthvane
