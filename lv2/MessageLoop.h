#pragma once

// The framework's message loop in an LV2 host. The framework starts with the
// module's first instance, and a thread of the module's own runs its
// messages (a restore's follow-up, the parameters' tree) while no window is
// open. An open window is driven by the host's UI thread through the host's
// idle calls: from the first window's opening to the last one's closing that
// thread is the message thread, and the module's own thread is stopped.

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace hearthvane::lv2_layer
{

class MessageLoop final : private juce::Thread
{
public:
    MessageLoop();
    ~MessageLoop() override;

    // The loop every instance and window of the module shares, made with the
    // first of them and ended with the last.
    static std::shared_ptr<MessageLoop> shared();

    // The host's UI thread, at a window's opening and closing.
    void windowOpened();
    void windowClosed();
    // The host's UI thread, while a window is open: every message waiting.
    void dispatchWaiting();

private:
    void run() override;
    void startOwnThread();
    void stopOwnThread();

    juce::ScopedJuceInitialiser_GUI framework;
    juce::WaitableEvent started;
    std::mutex lock;
    int windows = 0;
};

} // namespace hearthvane::lv2_layer
