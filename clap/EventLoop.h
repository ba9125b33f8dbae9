#pragma once

// The framework's event loop (its message queue, the X connection, any fd it
// watches) run on a CLAP host's main thread.

#include <clap/clap.h>
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace hearthvane::clap_layer
{

// Asks the host for a timer and a watch on each of the framework's fds only
// once started, which the plug-in does after init has returned, when the
// host has read the extensions that serve them. Whatever the host refuses is
// not recorded and never given back. Where the host serves no timer and
// leaves an fd unwatched, a thread of its own watches that fd and asks the
// host for a main-thread callback when there is something to read. Every
// function but the destructor's wait runs on the host's main thread.
class EventLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    EventLoop (const clap_host_t&, const clap_host_timer_support_t*, const clap_host_posix_fd_support_t*);
    ~EventLoop() override;

    // Registers with the host; a second call does nothing.
    void start();
    // Gives back everything the host took; start may follow again.
    void stop();

    // The host's callbacks.
    void onTimer (clap_id);
    void onFd (int fd);
    void onMainThread();

private:
    void fdCallbacksChanged() override;
    void serviceFds();
    // Starts, stops or retargets the watcher for the fds the host leaves.
    void updateWatcher();
    void watch();

    const clap_host_t& host;
    const clap_host_timer_support_t* timers;
    const clap_host_posix_fd_support_t* fds;
    bool started = false;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> hostWatches;

    // The watcher's state, under its lock; it never calls anything holding it.
    std::mutex lock;
    std::condition_variable serviced;
    std::vector<int> unwatched;
    bool callbackAsked = false, quit = false;
    int wakeFds[2] { -1, -1 };
    std::thread watcher;
};

} // namespace hearthvane::clap_layer
