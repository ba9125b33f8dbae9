#include "lv2/MessageLoop.h"

#include <juce_events/native/juce_EventLoopInternal_linux.h>

namespace juce::detail
{
// The framework's dispatch of one message (juce_events, Linux).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace hearthvane::lv2_layer
{

MessageLoop::MessageLoop() : juce::Thread ("Hearthvane messages") { startOwnThread(); }

MessageLoop::~MessageLoop() { stopOwnThread(); }

std::shared_ptr<MessageLoop> MessageLoop::shared()
{
    static std::mutex made;
    static std::weak_ptr<MessageLoop> current;
    const std::lock_guard<std::mutex> held (made);
    auto loop = current.lock();
    if (loop == nullptr)
        current = loop = std::make_shared<MessageLoop>();
    return loop;
}

void MessageLoop::startOwnThread()
{
    started.reset();
    startThread();
    started.wait (10000);
}

// The thread sleeps in the framework's wait for its queue and X connection,
// and so costs nothing while nothing happens.
void MessageLoop::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();
    while (! threadShouldExit())
        juce::detail::dispatchNextMessageOnSystemQueue (false);
}

// A message of nothing wakes the thread from its wait, to see that it should end.
void MessageLoop::stopOwnThread()
{
    if (! isThreadRunning())
        return;
    signalThreadShouldExit();
    juce::MessageManager::callAsync ([] {});
    stopThread (-1);
}

void MessageLoop::windowOpened()
{
    bool first = false;
    {
        const std::lock_guard<std::mutex> held (lock);
        first = windows++ == 0;
    }
    if (first)
        stopOwnThread();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void MessageLoop::windowClosed()
{
    bool last = false;
    {
        const std::lock_guard<std::mutex> held (lock);
        last = windows > 0 && --windows == 0;
    }
    if (last)
        startOwnThread();
}

// Every fd's callback runs first, whether or not its fd has anything to
// read: X events that Xlib has already taken off the connection wait in its
// own queue, where no fd shows them (a mouse release would wait there for
// the next event).
void MessageLoop::dispatchWaiting()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {}
}

} // namespace hearthvane::lv2_layer
