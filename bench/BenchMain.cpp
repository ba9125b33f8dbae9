#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>

// Runs a fixed amount of work, for instruction counts under callgrind:
//   valgrind --tool=callgrind hearthvane_bench --profile-blocks=2000 [--heavy]
//   valgrind --tool=callgrind hearthvane_bench --profile-paints=100
void profileBlocks (int blocks, bool heavy);
void profilePaints (int frames);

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
            const bool heavy = i + 1 < argc && std::strcmp (argv[i + 1], "--heavy") == 0;
            profileBlocks (std::atoi (argv[i] + 17), heavy);
            return 0;
        }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
