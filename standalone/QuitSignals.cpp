#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <signal.h>
 #include <unistd.h>

 #include <atomic>
 #include <cerrno>
#endif

namespace hearthvane
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
constexpr int quitSignals[] { SIGTERM, SIGINT, SIGHUP };

// The handler may only do what is async-signal-safe: it wakes the message
// loop through a pipe, and the loop does the rest.
int wakeWrite = -1, wakeRead = -1;
std::atomic<int> signalsSeen { 0 };

extern "C" void onQuitSignal (int sig)
{
    if (signalsSeen.fetch_add (1) > 0)
        ::_exit (128 + sig);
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
}

QuitSignals::~QuitSignals()
{
    if (wakeRead < 0)
        return;
    // Back to the default: a signal during the rest of shutdown ends the process.
    for (const int sig : quitSignals)
        ::signal (sig, SIG_DFL);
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
