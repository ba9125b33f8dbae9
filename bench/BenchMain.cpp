#include "support/DesktopAtoms.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Runs a fixed amount of work, for instruction counts under callgrind:
//   valgrind --tool=callgrind hearthvane_bench --profile-blocks=2000
//       [--heavy | --asleep | --door | --door-moving | --moving | --door-sweep | --door-jump
//        | --HISTORY | --HISTORY-moving]
//     where HISTORY is what a user does while playing, counted over a late
//     window: shut, opened, shut-after-open, bloomed, frozen, attic, opened-jump
//   valgrind --tool=callgrind hearthvane_bench --profile-paints=100
//   valgrind --tool=callgrind hearthvane_bench --profile-ticks=100 [--playing]
// and prints wall-clock block times, and the CPU of an open window (needs a display):
//   hearthvane_bench --block-times
//   hearthvane_bench --editor-cpu
void profileBlocks (int blocks, const std::string& setting);
void profilePaints (int frames);
void profileTicks (int ticks, bool playing);
void blockTimes();
void editorCpu (double seconds);

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--editor-cpu") == 0)
            testing_support::createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--profile-paints=", 17) == 0)
        {
            profilePaints (std::atoi (argv[i] + 17));
            return 0;
        }
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--profile-ticks=", 16) == 0)
        {
            profileTicks (std::atoi (argv[i] + 16), i + 1 < argc && std::strcmp (argv[i + 1], "--playing") == 0);
            return 0;
        }
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--profile-blocks=", 17) == 0)
        {
            const std::string setting = i + 1 < argc && std::strncmp (argv[i + 1], "--", 2) == 0 ? argv[i + 1] + 2 : "defaults";
            profileBlocks (std::atoi (argv[i] + 17), setting);
            return 0;
        }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--editor-cpu") == 0)
        {
            editorCpu (5.0);
            return 0;
        }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--block-times") == 0)
        {
            blockTimes();
            return 0;
        }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
