#include "plugin/HostRunLoopHold.h"

#if JUCE_LINUX || JUCE_BSD
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wshadow")
 #include <pluginterfaces/gui/iplugview.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
#endif

#include <atomic>

namespace hearthvane
{

void HostRunLoopHold::setIHostApplication ([[maybe_unused]] Steinberg::FUnknown* host)
{
#if JUCE_LINUX || JUCE_BSD
    // One reference for the process, never released: the loop it keeps alive
    // belongs to the host, which outlives this module. Asked once: the host
    // is the same for every instance.
    static std::atomic<bool> asked { false };
    if (host == nullptr || asked.exchange (true))
        return;
    void* runLoop = nullptr;
    [[maybe_unused]] const auto answer = host->queryInterface (Steinberg::Linux::IRunLoop_iid, &runLoop);
#endif
}

} // namespace hearthvane
