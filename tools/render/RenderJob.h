#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <utility>
#include <vector>

// One offline render: what the command line asked for.
struct RenderOptions
{
    juce::File plugin;
    juce::File input; // empty with impulse
    juce::File output;
    bool impulse = false;
    bool floatOutput = false;
    bool info = false;
    std::optional<double> tailSeconds;
    std::optional<double> rate;
    int blockSize = 512;
    std::vector<std::pair<juce::String, juce::String>> settings; // id, value in the parameter's own unit
    // Automation, as a host plays it: a parameter sweeping between two values
    // and back, set before every block; and values set once, at a time.
    struct Sweep
    {
        juce::String name, from, to;
        double seconds = 1.0;
        double start = 0.0; // nothing is set before it
    };
    struct Change
    {
        double at = 0.0;
        juce::String name, value;
    };
    std::vector<Sweep> sweeps;
    std::vector<Change> changes;
    juce::String presetName; // a factory preset, applied before the settings
    juce::File presetFile; // a .hearthvane file, applied before the settings
};

// A failure the user can act on; its text is printed as one line.
struct RenderError
{
    juce::String message;
};

// Loads the module, applies the settings, renders, writes; throws RenderError.
void runRender (const RenderOptions& options);
// Prints the module as a host sees it, with any preset and settings applied.
void printModuleInfo (const RenderOptions& options);
