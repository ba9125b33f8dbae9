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
    juce::File input;          // empty with impulse
    juce::File output;
    bool impulse = false;
    bool floatOutput = false;
    bool info = false;
    std::optional<double> tailSeconds;
    std::optional<double> rate;
    int blockSize = 512;
    std::vector<std::pair<juce::String, juce::String>> settings; // id, value in the parameter's own unit
};

// A failure the user can act on; its text is printed as one line.
struct RenderError
{
    juce::String message;
};

// Loads the module, applies the settings, renders, writes; throws RenderError.
void runRender (const RenderOptions& options);
void printModuleInfo (const juce::File& plugin);
