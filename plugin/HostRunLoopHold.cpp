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
    // One reference for the process, taken once and never released: the loop
    // it keeps alive belongs to the host, which outlives this module.
    static std::atomic<bool> held { false };
    if (host == nullptr || held.load())
        return;
    void* runLoop = nullptr;
    if (host->queryInterface (Steinberg::Linux::IRunLoop_iid, &runLoop) == Steinberg::kResultOk && runLoop != nullptr)
        held.store (true);
#endif
}

} // namespace hearthvane
