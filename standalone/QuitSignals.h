#pragma once

#include <functional>

namespace hearthvane
{

// SIGTERM (a desktop logout, a service stop), SIGINT (Ctrl-C) and SIGHUP (a
// closed terminal) quit the app as its close button does: `quit` runs on the
// message thread and saves first. A second signal soon after (a logout sends
// SIGTERM and SIGHUP together) lets that save finish, for a few seconds at
// most; one after that ends the process at once. Linux only; elsewhere a
// no-op.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> quit);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> quit;
};

} // namespace hearthvane
