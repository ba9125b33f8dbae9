#pragma once

#include <functional>

namespace hearthvane
{

// SIGTERM (a desktop logout, a service stop), SIGINT (Ctrl-C) and SIGHUP (a
// closed terminal) quit the app as its close button does: `quit` runs on the
// message thread and saves first. A second signal soon after (a logout sends
// SIGTERM and SIGHUP together) lets that save finish, for a few seconds at
// most (timed from the first signal, whatever follows); one after that ends
// the process at once. Linux only; elsewhere a no-op.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> quit);
    ~QuitSignals();

    // Held while the settings are written: a grace that runs out meanwhile
    // waits for the write to end (within a hard limit), so that no half
    // written temporary is left behind.
    class SavingNow
    {
    public:
        SavingNow() noexcept;
        ~SavingNow();
        SavingNow (const SavingNow&) = delete;
        SavingNow& operator= (const SavingNow&) = delete;
    };

    // A quit was asked for (a signal, or the close button): from now on the
    // process ends within a hard limit (9 s) whatever it then waits on.
    // Async-signal-safe; any thread.
    static void boundFromNow() noexcept;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> quit;
};

} // namespace hearthvane
