#pragma once

#include <juce_events/juce_events.h>

namespace juce::detail
{
// The framework's own message pump on Linux, which its modal loops use.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace testing_support
{

// Runs the message loop on this (the message) thread for a while, as a host does.
inline void runMessagesFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Runs every message already posted to this (the message) thread, and those
// they post in turn, however long the thread was kept from running.
inline void runPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {}
}

} // namespace testing_support
