#pragma once

// The window's changes of parameters on their way to a CLAP host: gestures'
// begins and ends, and values, in the order the window made them.

#include "plugin/Parameters.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hearthvane::clap_layer
{

struct WindowChange
{
    enum Kind : std::uint8_t
    {
        begin,
        value,
        end
    } kind;
    // The parameter's row in the table (the host hears its published id).
    std::uint32_t id;
    double plain;
};

// A fixed ring for one writer and one reader that never blocks: the writer
// learns when it is full, the reader takes an entry only once it is sent.
class ChangeRing
{
public:
    bool push (const WindowChange& c) noexcept
    {
        const auto w = written.load (std::memory_order_relaxed);
        if (w - read.load (std::memory_order_acquire) == ring.size())
            return false;
        ring[w % ring.size()] = c;
        written.store (w + 1, std::memory_order_release);
        return true;
    }
    const WindowChange* front() const noexcept
    {
        const auto r = read.load (std::memory_order_relaxed);
        return r == written.load (std::memory_order_acquire) ? nullptr : &ring[r % ring.size()];
    }
    void pop() noexcept { read.store (read.load (std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    std::array<WindowChange, 1024> ring {};
    std::atomic<std::size_t> written { 0 }, read { 0 };
};

// The message thread writes, the thread that talks to the host (the audio
// thread while active, else the main thread) reads. Nothing is dropped: what
// the ring cannot take waits in a backlog on the message thread, where a
// gesture that follows an unsent end of the same parameter joins it and a
// value replaces the parameter's unsent one, so the backlog stays a few
// entries per parameter however long the host waits. The reader skips a
// begin for a gesture already open at the host and an end for one that is
// not, and ends every open gesture when asked to.
class WindowChanges
{
public:
    // Message thread.
    void add (const WindowChange& c)
    {
        if (backlog.empty() && ring.push (c))
            return;
        coalesce (c);
        refill();
    }

    // Moves what waits into the ring as far as it goes (message thread);
    // true when something still waits.
    bool refill()
    {
        std::size_t moved = 0;
        while (moved < backlog.size() && ring.push (backlog[moved]))
            ++moved;
        backlog.erase (backlog.begin(), backlog.begin() + (std::ptrdiff_t) moved);
        waiting.store (! backlog.empty(), std::memory_order_release);
        return ! backlog.empty();
    }

    // True when the backlog holds changes the ring could not take (any thread).
    bool backlogWaiting() const noexcept { return waiting.load (std::memory_order_acquire); }

    // Asks the reader to end every gesture open at the host (any thread).
    void endAllOpen() noexcept { endOpen.store (true, std::memory_order_release); }

    // The reader: hands each change to send (a value's event, or a begin's
    // or an end's) until send refuses one, which then stays for next time.
    template <typename Send>
    void send (Send&& sendOne) noexcept
    {
        if (endOpen.exchange (false, std::memory_order_acq_rel))
            for (std::uint32_t id = 0; id < (std::uint32_t) numParameters; ++id)
                if (open[id])
                {
                    if (! sendOne (WindowChange { WindowChange::end, id, 0.0 }))
                    {
                        endOpen.store (true, std::memory_order_release);
                        return;
                    }
                    open[id] = false;
                }
        while (const auto* c = ring.front())
        {
            const bool isOpen = c->id < open.size() && open[c->id];
            const bool skip =
                c->id >= open.size() || (c->kind == WindowChange::begin && isOpen) || (c->kind == WindowChange::end && ! isOpen);
            if (! skip)
            {
                if (! sendOne (*c))
                    return;
                if (c->kind != WindowChange::value)
                    open[c->id] = c->kind == WindowChange::begin;
            }
            ring.pop();
        }
    }

private:
    void coalesce (const WindowChange& c)
    {
        auto latest = backlog.end();
        for (auto it = backlog.begin(); it != backlog.end(); ++it)
            if (it->id == c.id)
                latest = it;
        if (latest != backlog.end())
        {
            if (c.kind == WindowChange::value && latest->kind == WindowChange::value)
            {
                latest->plain = c.plain;
                return;
            }
            if (c.kind == WindowChange::begin && latest->kind == WindowChange::end)
            {
                backlog.erase (latest);
                return;
            }
        }
        backlog.push_back (c);
    }

    ChangeRing ring;
    std::vector<WindowChange> backlog;
    std::atomic<bool> waiting { false }, endOpen { false };
    // The reader's: which gestures the host has been told of and not ended.
    std::array<bool, numParameters> open {};
};

} // namespace hearthvane::clap_layer
