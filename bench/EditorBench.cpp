#include "editor/Editor.h"
#include "support/EditorHelpers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <sys/resource.h>

using namespace hearthvane;
using testing_support::viewOf;

namespace juce::detail
{
// The framework's own message pump on Linux, which its modal loops use.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
void makeLively (Processor& processor)
{
    processor.meterLevels().inputLeft.store (0.4f);
    processor.meterLevels().inputRight.store (0.4f);
    processor.meterLevels().outputLeft.store (0.7f);
    processor.meterLevels().outputRight.store (0.7f);
    processor.meterLevels().adjacentLevel.store (0.05f);
    auto& door = processor.parameter (Param::door);
    door.setValueNotifyingHost (0.5f);
}

// Levels as music leaves them, a little different every call.
void nextLevels (Processor& processor, float& phase)
{
    phase += 0.37f;
    const float level = 0.25f + 0.15f * std::sin (phase);
    processor.meterLevels().inputLeft.store (level);
    processor.meterLevels().inputRight.store (level * 0.9f);
    processor.meterLevels().outputLeft.store (level * 1.4f);
    processor.meterLevels().outputRight.store (level * 1.3f);
}

// One timer tick; what the window's areas then asked to repaint.
juce::RectangleList<int> tickAndRepaintedArea (Editor& editor, Processor& processor)
{
    static float phase = 0.0f;
    nextLevels (processor, phase);
    return testing_support::areasRepaintedBy (editor, [&editor] { editor.timerCallback(); });
}

// Paints the whole window, as when the host asks for all of it.
void paintFrame (juce::Component& editor, juce::Image& image)
{
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

// A whole frame of the window at the default size, with the Room View
// animating and sound playing (meters, paths, dots and rings all drawn), as
// when the host asks for all of it.
void BM_PaintEditorFrame (benchmark::State& state)
{
    Processor processor;
    makeLively (processor);
    Editor editor (processor);
    testing_support::boxTitled (viewOf (editor), "View").setSelectedId (static_cast<int> (state.range (0)), juce::sendNotificationSync);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        viewOf (editor).tick(); // the motion steps on, as on the window's tick
        paintFrame (editor, image);
        benchmark::ClobberMemory();
    }
}

// A frame while the window is being resized, when nothing kept can be reused.
void BM_PaintResizedEditorFrame (benchmark::State& state)
{
    Processor processor;
    makeLively (processor);
    Editor editor (processor);
    juce::Image image (juce::Image::ARGB, windowSize::defaultWidth + 1, windowSize::defaultHeight, true);
    int frame = 0;
    for (auto _ : state)
    {
        editor.setSize (windowSize::defaultWidth + (++frame & 1), windowSize::defaultHeight);
        paintFrame (editor, image);
        benchmark::ClobberMemory();
    }
}

// One tick of an open window with sound playing, then painting what it asked
// to repaint, as the framework does on the next display refresh.
void BM_AnimatingTick (benchmark::State& state)
{
    Processor processor;
    makeLively (processor);
    Editor editor (processor);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    paintFrame (editor, image);
    for (auto _ : state)
    {
        const auto asked = tickAndRepaintedArea (editor, processor);
        juce::Graphics g (image);
        g.reduceClipRegion (asked);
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
        paintFrame (*editor, image);
        processor.editorBeingDeleted (editor.get());
    }
}
} // namespace

BENCHMARK (BM_PaintEditorFrame)
    ->ArgName ("view")
    ->Arg (roomViewId)
    ->Arg (reflectionViewId)
    ->Arg (decayViewId)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintResizedEditorFrame)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AnimatingTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OpenEditorToFirstFrame)->Unit (benchmark::kMillisecond);

// User and system time of the whole process, every thread.
static double processSeconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (u.ru_utime) + seconds (u.ru_stime);
}

// Process CPU time of an open window on the desktop, with the message loop
// running as in a host: idle (no sound), then with sound playing (meters
// moving, the Room View animating). Needs a display (Xvfb will do).
void editorCpu (double seconds)
{
    Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setOpaque (true);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // Stands in for the audio thread: levels as music leaves them, every 10 ms.
    struct FakeAudio : juce::Timer
    {
        explicit FakeAudio (Processor& p) : processor (p) {}
        void timerCallback() override
        {
            nextLevels (processor, phase);
            processor.meterLevels().adjacentLevel.store (0.0f);
        }
        Processor& processor;
        float phase = 0.0f;
    } audio { processor };

    // Waits for each message rather than spinning, so the time counted is the window's.
    const auto runFor = [] (double s) {
        const auto end = juce::Time::getMillisecondCounterHiRes() + s * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::detail::dispatchNextMessageOnSystemQueue (false);
    };
    const auto cpuOver = [&runFor] (double s) {
        const auto wall = juce::Time::getMillisecondCounterHiRes();
        const auto cpu = processSeconds();
        runFor (s);
        const double used = processSeconds() - cpu;
        return 100.0 * used / ((juce::Time::getMillisecondCounterHiRes() - wall) / 1000.0);
    };

    runFor (1.5); // opened and settled
    const double idle = cpuOver (seconds);
    audio.startTimer (10);
    cpuOver (0.5);
    const double playing = cpuOver (seconds);
    audio.stopTimer();
    const auto size = editor->getBounds();
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    // The framework's own floor: an empty window of the same size, whose
    // peer still wakes for every display refresh.
    struct Empty : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
    } empty;
    empty.setOpaque (true);
    empty.setBounds (size);
    empty.addToDesktop (0);
    empty.setVisible (true);
    runFor (1.5);
    const double floor = cpuOver (seconds);
    std::printf ("open editor at %dx%d: idle %.2f %% of a core, with sound playing and the Room View animating %.2f %% of a core;"
                 " an empty window of that size %.2f %%\n",
                 size.getWidth(), size.getHeight(), idle, playing, floor);
}

// Timer ticks of an open window: silent and idle, or with sound (painting
// what each tick asked to repaint).
void profileTicks (int ticks, bool playing)
{
    Processor processor;
    Editor editor (processor);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    paintFrame (editor, image);
    for (int i = 0; i < ticks; ++i)
    {
        if (! playing)
        {
            editor.timerCallback();
            continue;
        }
        const auto asked = tickAndRepaintedArea (editor, processor);
        juce::Graphics g (image);
        g.reduceClipRegion (asked);
        editor.paintEntireComponent (g, true);
    }
    std::printf ("%d %s ticks\n", ticks, playing ? "playing" : "idle");
}

void profilePaints (int frames)
{
    Processor processor;
    makeLively (processor);
    Editor editor (processor);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (int i = 0; i < frames; ++i)
    {
        viewOf (editor).tick(); // the motion steps on, as on the window's tick
        paintFrame (editor, image);
    }
    std::printf ("painted %d frames\n", frames);
}
