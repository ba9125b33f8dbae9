#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace testing_support
{

// Turns a hang into a failure. A deadlocked test can neither fail nor
// return, so when the scope is still not left after the given time this
// ends the whole test program, naming what hung; ctest reports it failed.
class Watchdog
{
public:
    Watchdog (const char* what, std::chrono::seconds limit)
        : watcher ([this, what, limit] {
              std::unique_lock lock (mutex);
              if (! stopped.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "\nHUNG: %s did not finish within %lld s\n", what, (long long) limit.count());
                  std::fflush (stderr);
                  std::_Exit (3);
              }
          })
    {}

    ~Watchdog()
    {
        {
            const std::scoped_lock lock (mutex);
            done = true;
        }
        stopped.notify_all();
        watcher.join();
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

private:
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
    std::thread watcher;
};

} // namespace testing_support
