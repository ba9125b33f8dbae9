// The state: the same bytes the VST3's processor keeps, either way.

#include "clap/Plugin.h"

namespace hearthvane::clap_layer
{

const clap_plugin_state_t Plugin::state {
    [] (const clap_plugin_t* p, const clap_ostream_t* s) { return of (p).saveState (s); },
    [] (const clap_plugin_t* p, const clap_istream_t* s) { return of (p).loadState (s); },
};

// Main thread.
bool Plugin::saveState (const clap_ostream_t* stream) const
{
    expectMainThread ("state.save");
    if (stream == nullptr || stream->write == nullptr)
        return false;
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto* data = static_cast<const char*> (block.getData());
    for (size_t done = 0; done < block.getSize();)
    {
        const auto wrote = stream->write (stream, data + done, block.getSize() - done);
        if (wrote <= 0)
            return false;
        done += (size_t) wrote;
    }
    return true;
}

// Main thread. True only for a state that was applied; the changes it makes
// are the host's own, so they go back to it as one rescan and never as the
// window's values.
bool Plugin::loadState (const clap_istream_t* stream)
{
    expectMainThread ("state.load");
    if (stream == nullptr || stream->read == nullptr)
        return false;
    // A state is a few kilobytes; anything past 4 MB is not one.
    juce::MemoryBlock block;
    char chunk[4096];
    for (;;)
    {
        const auto got = stream->read (stream, chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        block.append (chunk, (size_t) got);
        if (block.getSize() > (4u << 20))
            return false;
    }
    loadingState = true;
    const bool applied = processor->restoreState (block.getData(), (int) block.getSize());
    loadingState = false;
    if (applied && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return applied;
}

} // namespace hearthvane::clap_layer
