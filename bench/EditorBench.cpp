#include "editor/Editor.h"

#include <benchmark/benchmark.h>

using namespace hearthvane;

namespace
{
void makeLively (Processor& processor)
{
    processor.meters.inputLeft.store (0.4f);
    processor.meters.inputRight.store (0.4f);
    processor.meters.outputLeft.store (0.7f);
    processor.meters.outputRight.store (0.7f);
    processor.meters.adjacentLevel.store (0.05f);
    auto& door = processor.parameter (Param::door);
    door.setValueNotifyingHost (0.5f);
}

// A whole frame of the window at the default size, with the Room View
// animating and sound playing (meters, paths, dots and rings all drawn).
void BM_PaintEditorFrame (benchmark::State& state)
{
    Processor processor;
    makeLively (processor);
    Editor editor (processor);
    editor.viewBox.setSelectedId (static_cast<int> (state.range (0)), juce::sendNotificationSync);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        editor.motionPhase = std::fmod (editor.motionPhase + 0.028f, 0.999f);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}

// From the host's createEditor until the first frame is painted.
void BM_OpenEditorToFirstFrame (benchmark::State& state)
{
    Processor processor;
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        processor.editorBeingDeleted (editor.get());
    }
}
} // namespace

BENCHMARK (BM_PaintEditorFrame)->Arg (Editor::roomViewId)->Arg (Editor::reflectionViewId)->Arg (Editor::decayViewId)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenEditorToFirstFrame)->Unit (benchmark::kMillisecond);

void profilePaints (int frames)
{
    Processor processor;
    makeLively (processor);
    Editor editor (processor);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (int i = 0; i < frames; ++i)
    {
        editor.motionPhase = std::fmod (editor.motionPhase + 0.028f, 0.999f);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
    std::printf ("painted %d frames\n", frames);
}
