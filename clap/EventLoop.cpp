/*
 * Runs the framework's fd callbacks on the host's main thread, by whichever route the host offers:
 * a timer, its own fd watches, or a watcher thread that requests a callback. All three routes end
 * in serviceFds. The lists of watched fds are rebuilt whenever the framework's set changes, and
 * the watcher shares its list and two flags with the main thread under one lock.
 */
#include "clap/EventLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace hearthvane::clap_layer
{
namespace
{
bool contains (const std::vector<int>& fds, int fd) { return std::find (fds.begin(), fds.end(), fd) != fds.end(); }
} // namespace

EventLoop::EventLoop (const clap_host_t& h, const clap_host_timer_support_t* t, const clap_host_posix_fd_support_t* f)
    : host (h), timers (t), fds (f)
{}

EventLoop::~EventLoop() { stop(); }

void EventLoop::start()
{
    if (started)
        return;
    // Set before registering, since fdCallbacksChanged ignores calls while this is false.
    started = true;
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    clap_id id = CLAP_INVALID_ID;
    // The timer is settled before the fds, because updateWatcher reads timerId to decide whether a
    // thread is needed. On refusal timerId stays invalid.
    if (timers != nullptr && timers->register_timer != nullptr && timers->register_timer (&host, 10, &id))
        timerId = id;
    fdCallbacksChanged();
}

void EventLoop::stop()
{
    if (! started)
        return;
    started = false;
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    // An entry exists only if register_fd succeeded, so fds is not null here; the same holds for
    // timers below.
    for (const int fd : hostWatches)
        fds->unregister_fd (&host, fd);
    hostWatches.clear();
    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);
    timerId = CLAP_INVALID_ID;
    if (watcher.joinable())
    {
        {
            const std::scoped_lock l (lock);
            quit = true;
        }
        // The thread may be waiting on the condition or blocked in poll: the notify ends the
        // first, the byte in the pipe the second. The pipe is closed only after the join, as the
        // thread still uses it until then.
        serviced.notify_all();
        const char wake = 1;
        [[maybe_unused]] const auto wrote = ::write (wakeFds[1], &wake, 1);
        watcher.join();
        for (int& fd : wakeFds)
        {
            ::close (fd);
            fd = -1;
        }
    }
    unwatched.clear();
    callbackAsked = quit = false;
}

void EventLoop::fdCallbacksChanged()
{
    if (! started)
        return;
    const auto now = juce::LinuxEventLoopInternal::getRegisteredFds();
    for (auto it = hostWatches.begin(); it != hostWatches.end();)
    {
        if (contains (now, *it))
        {
            ++it;
            continue;
        }
        fds->unregister_fd (&host, *it);
        it = hostWatches.erase (it);
    }
    // One the host refused is asked for again at the next change, never twice while taken.
    for (const int fd : now)
        if (! contains (hostWatches, fd) && fds != nullptr && fds->register_fd != nullptr
            && fds->register_fd (&host, fd, CLAP_POSIX_FD_READ))
            hostWatches.push_back (fd);
    updateWatcher();
}

// With a timer the list stays empty, since each tick services every fd. Without one, framework fds
// 5 and 8 with only 5 taken by the host leave 8 for the thread. Once running, the thread stays
// until stop, even with an empty list.
void EventLoop::updateWatcher()
{
    std::vector<int> left;
    if (timerId == CLAP_INVALID_ID)
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (! contains (hostWatches, fd))
                left.push_back (fd);
    if (left.empty() && ! watcher.joinable())
        return;
    {
        const std::scoped_lock l (lock);
        unwatched = left;
    }
    if (! watcher.joinable())
    {
        if (::pipe2 (wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        watcher = std::thread ([this] { watch(); });
        return;
    }
    // Wakes poll so that the thread copies the new list on its next round.
    const char wake = 1;
    [[maybe_unused]] const auto wrote = ::write (wakeFds[1], &wake, 1);
}

void EventLoop::watch()
{
    std::vector<pollfd> polled;
    for (;;)
    {
        {
            std::unique_lock l (lock);
            // One callback asked for at a time: the next poll waits until it ran.
            serviced.wait (l, [this] { return quit || ! callbackAsked; });
            if (quit)
                return;
            // Slot 0 is the wake pipe and the fds follow, so two unwatched fds make three entries.
            polled.assign (1, { wakeFds[0], POLLIN, 0 });
            for (const int fd : unwatched)
                polled.push_back ({ fd, POLLIN, 0 });
        }
        if (::poll (polled.data(), (nfds_t) polled.size(), -1) < 0)
            continue;
        if ((polled[0].revents & POLLIN) != 0)
        {
            char drained[64];
            // The pipe is non-blocking, so the loop ends once it is empty.
            while (::read (wakeFds[0], drained, sizeof drained) > 0)
            {}
        }
        // Errors and hang-ups count as ready too, not just readable data.
        const bool ready = std::any_of (polled.begin() + 1, polled.end(), [] (const pollfd& p) { return p.revents != 0; });
        if (! ready)
            continue;
        {
            const std::scoped_lock l (lock);
            if (quit)
                return;
            callbackAsked = true;
        }
        host.request_callback (&host);
    }
}

void EventLoop::onMainThread()
{
    // Reads first, then clears the flag: the other way round, the watcher could poll data still
    // unread and ask for a second callback.
    serviceFds();
    {
        const std::scoped_lock l (lock);
        callbackAsked = false;
    }
    serviced.notify_all();
}

void EventLoop::onTimer (clap_id id)
{
    if (id == timerId)
        serviceFds();
}

void EventLoop::onFd (int) { serviceFds(); }

// Every callback of the framework's, whichever fd woke the host: the X
// connection's events may already wait in Xlib's own queue, where no fd
// shows them. Both of the framework's callbacks (its message queue's and
// the X connection's) return at once when there is nothing to read.
void EventLoop::serviceFds()
{
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

} // namespace hearthvane::clap_layer
