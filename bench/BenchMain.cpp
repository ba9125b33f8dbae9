#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Runs a fixed amount of work, for instruction counts under callgrind:
//   valgrind --tool=callgrind hearthvane_bench --profile-blocks=2000 [--heavy | --asleep]
//   valgrind --tool=callgrind hearthvane_bench --profile-paints=100
// and prints wall-clock block times:
//   hearthvane_bench --block-times
void profileBlocks (int blocks, const std::string& setting);
void profilePaints (int frames);
void blockTimes();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--profile-paints=", 17) == 0)
        {
            profilePaints (std::atoi (argv[i] + 17));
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
