#pragma once

#include "standalone/JackAudio.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support
{

// A JACK server of the test's own (the dummy driver, no sound card), started
// and stopped by the test, under a name no other server has.
class JackServer
{
public:
    JackServer()
    {
        static int count = 0;
        name = "hearthvane-standalone-" + std::to_string (::getpid()) + "-" + std::to_string (++count);
        ::setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~JackServer() { stop(); }

    static bool available() { return juce::File (jackd).existsAsFile(); }

    bool start()
    {
        const char* argv[] { jackd, "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", "48000", "-p", "256", nullptr };
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = ::posix_spawn (&pid, jackd, &quiet, nullptr, const_cast<char* const*> (argv), environ) == 0;
        posix_spawn_file_actions_destroy (&quiet);
        if (! spawned)
        {
            pid = -1;
            return false;
        }
        // Seconds, on a machine busy with other tests.
        for (int i = 0; i < 400; ++i)
        {
            if (hearthvane::jackSetupIfServerRunning() != nullptr)
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    // Asked to stop, the server takes its name out of JACK's table of servers,
    // which holds only a few; a killed one would keep its place there.
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid (pid, &status, WNOHANG) == 0; ++i)
            juce::Thread::sleep (50);
        if (::waitpid (pid, &status, WNOHANG) == 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
        pid = -1;
    }

private:
    static constexpr const char* jackd = "/usr/bin/jackd";
    std::string name;
    pid_t pid = -1;
};

} // namespace testing_support
