/*
 * Loads the VST3 module as a host would, sets its parameters, pushes audio through it block by
 * block and writes the result. runRender is the main path: input, loadPlugin, bus layout,
 * applySettings, Automation, the block loop, writeOutput. The order matters, because names can be
 * resolved only against a loaded instance and applySettings prepares the module for the layout
 * chosen before it. Settings, sweeps and timed changes all go through settingFor, so they accept
 * the same names and units and are normalised values from there on. The output file is touched
 * only after the whole render is done.
 */
#include "render/RenderJob.h"

#include "plugin/SafeXml.h"
#include "plugin/StoredValues.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
constexpr double maxTailSeconds = 22.0;
// 10 to the power of -4.5, about 0.0000316 of full scale.
const float tailThreshold = std::pow (10.0f, -90.0f / 20.0f);
// Longer than the room's longest path to the listener (early taps and late
// lines stay under 0.25 s), so a quiet stretch this long means the tail is over.
constexpr double quietToEnd = 0.3;

struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Rate and block size are handed to the new instance, but applySettings still has to prepare it
// before it can process. If the module describes several types, the first is used.
LoadedPlugin loadPlugin (const juce::File& bundle, double rate, int block)
{
    if (! bundle.isDirectory())
        throw RenderError { "no Hearthvane.vst3 at " + bundle.getFullPathName() + " (build it, or pass --plugin)" };
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        throw RenderError { bundle.getFullPathName() + " is not a loadable VST3 module" };
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
    if (instance == nullptr)
        throw RenderError { "could not load " + bundle.getFullPathName() + ": " + error };
    return { *types[0], std::move (instance) };
}

// A hosted VST3 parameter is known by a number, not by the text id the plug-in gave it. JUCE
// derives that number from the text, so the same conversion here, compared as text, finds the
// parameter. Returns null when the module has none with that id.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const juce::String wanted (juce::VST3ClientExtensions::convertJuceParameterId (id));
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == wanted)
                return p;
    return nullptr;
}

// Turns a value in the parameter's own unit (a number, a room name, on/off)
// into the normalised value the host protocol speaks.
float normalisedValueFor (juce::AudioProcessorParameter& p, const hearthvane::ParameterDef& def, const juce::String& text)
{
    const juce::String id (def.id);
    if (p.isBoolean() || p.isDiscrete())
    {
        const int steps = std::max (2, p.getNumSteps());
        // The choices are asked of the module itself: with five steps, positions 0, 0.25, 0.5,
        // 0.75 and 1 give their names, and a match with the third returns 2 / 4 = 0.5.
        juce::StringArray names;
        for (int i = 0; i < steps; ++i)
            names.add (p.getText ((float) i / (float) (steps - 1), 64));

        // A switch is recognised by its two texts, and then takes more words than a choice, whose
        // text must match a name but for case and outer spaces.
        if (names.joinIntoString ("|").equalsIgnoreCase ("Off|On"))
        {
            const auto t = text.trim().toLowerCase();
            if (t == "on" || t == "true" || t == "1" || t == "yes")
                return 1.0f;
            if (t == "off" || t == "false" || t == "0" || t == "no")
                return 0.0f;
            throw RenderError { id + " is a switch: use on or off, not '" + text + "'" };
        }
        for (int i = 0; i < steps; ++i)
            if (names[i].equalsIgnoreCase (text.trim()))
                return (float) i / (float) (steps - 1);
        throw RenderError { "unknown value '" + text + "' for " + id + "; choose one of " + names.joinIntoString (", ") };
    }

    // The plug-in's own reading of typed values: "1k", "250 ms", "-3 dB".
    const auto typed = hearthvane::typedNumber (def, text);
    if (! typed.hasValue())
        throw RenderError { hearthvane::typedRefusal (def, text) };
    const double value = typed.value;
    // The limits are read from the module's own text at both ends of the range. The slack forgives
    // rounding in that text: over a span of 0 to 100 it is 0.0001.
    const double lowest = p.getText (0.0f, 64).getDoubleValue();
    const double highest = p.getText (1.0f, 64).getDoubleValue();
    const double slack = 1e-6 * std::max (1.0, std::abs (highest - lowest));
    // NaN would slip through both comparisons, hence the separate test.
    if (! std::isfinite (value) || value < lowest - slack || value > highest + slack)
        throw RenderError { id + "=" + text + " is out of range (" + juce::String (lowest) + " to " + juce::String (highest) + " "
                            + p.getLabel() + ")" };
    return hearthvane::rangeOf (def).convertTo0to1 ((float) value);
}

// A chosen preset's values, applied by the same rules and the same reader as
// the plug-in's own preset loading: the momentary switches, Bypass and the
// locks are never applied, and Mix and Output stay where they are while their
// locks are on.
std::vector<std::pair<juce::AudioProcessorParameter*, float>> presetValues (juce::AudioPluginInstance& plugin, const RenderOptions& options,
                                                                            const std::function<bool (hearthvane::Param)>& lockOn)
{
    hearthvane::StoredValues stored;
    if (options.presetName.isNotEmpty())
    {
        const hearthvane::FactoryPreset* row = nullptr;
        juce::StringArray names;
        for (const auto& preset : hearthvane::factoryPresets)
        {
            names.add (juce::String ("\"") + preset.name + "\"");
            if (options.presetName.trim().equalsIgnoreCase (preset.name))
                row = &preset;
        }
        if (row == nullptr)
            throw RenderError { "unknown preset '" + options.presetName + "'; choose one of " + names.joinIntoString (", ") };
        // Everything the row does not store returns to its default.
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = hearthvane::parameterDefs[i].defaultValue;
        for (const auto& [param, value] : row->values)
            stored[(size_t) param] = hearthvane::snappedValue (hearthvane::defOf (param), value);
    }
    else if (options.presetFile != juce::File())
    {
        const auto& file = options.presetFile;
        // A folder or a dangling link is something that exists, so it passes this test and is left
        // to the next one.
        if (! file.existsAsFile() && ! file.isSymbolicLink() && ! file.exists())
            throw RenderError { "preset file not found: " + file.getFullPathName() };
        if (! hearthvane::isReadableUntrustedFile (file))
            throw RenderError { file.getFullPathName() + " is not a regular file of at most 4 MB" };
        const auto values = hearthvane::readPresetValues (file);
        if (! values.has_value())
            throw RenderError { file.getFileName() + " is not a Hearthvane preset" };
        stored = *values;
    }

    std::vector<std::pair<juce::AudioProcessorParameter*, float>> values;
    for (size_t i = 0; i < stored.size(); ++i)
    {
        const auto p = static_cast<hearthvane::Param> (i);
        // An entry without a value leaves its parameter alone. lockOn is answered by
        // applySettings, from the command line first and the module second.
        if (! stored[i].has_value() || ! hearthvane::presetApplies (p, lockOn))
            continue;
        if (auto* parameter = findParameter (plugin, hearthvane::parameterIds[i]))
            values.emplace_back (parameter, hearthvane::rangeOf (hearthvane::parameterDefs[i]).convertTo0to1 (*stored[i]));
    }
    return values;
}

struct Audio
{
    juce::AudioBuffer<float> buffer;
    double rate = 48000.0;
};

Audio readInput (const juce::File& file)
{
    if (! file.existsAsFile())
        throw RenderError { "input file not found: " + file.getFullPathName() };
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw RenderError { "cannot read " + file.getFullPathName() + " as WAV, FLAC or AIFF audio" };
    const auto channels = (int) reader->numChannels;
    if (channels != 1 && channels != 2)
        throw RenderError { file.getFileName() + " has " + juce::String (channels) + " channels; Hearthvane takes mono or stereo" };
    // Written as a negated range so that NaN is refused too.
    if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 384000.0))
        throw RenderError { file.getFileName() + " has a sample rate of " + juce::String (reader->sampleRate)
                            + " Hz; Hearthvane takes 8000 to 384000 Hz" };
    // 3600 * 384000 is 1,382,400,000, below the 2,147,483,647 an int holds, so the casts to int
    // further down keep the length intact.
    if (reader->lengthInSamples > (juce::int64) 3600 * 384000)
        throw RenderError { file.getFileName() + " is longer than an hour" };
    // A header may claim more audio than the file holds. Uncompressed audio
    // cannot be longer than its bytes allow; compressed audio is trusted up to
    // a ratio no real FLAC file reaches, so memory stays in proportion to the file.
    const auto fileBytes = (double) file.getSize();
    // 24-bit stereo takes 2 * 3 = 6 bytes a frame, so a 6000-byte WAV file may claim at most 1000
    // frames. The floor of 1 keeps sample sizes under eight bits from counting as nothing.
    const auto frameBytes = (double) channels * std::max (1u, reader->bitsPerSample / 8u);
    const bool compressed = reader->getFormatName().containsIgnoreCase ("flac");
    const double claimedBytes = (double) reader->lengthInSamples * frameBytes;
    if (reader->lengthInSamples < 0 || claimedBytes > fileBytes * (compressed ? 2048.0 : 1.0))
        throw RenderError { file.getFileName() + " claims " + juce::String (reader->lengthInSamples)
                            + " samples, more than the file holds; it is damaged or cut short" };
    Audio audio;
    audio.rate = reader->sampleRate;
    audio.buffer.setSize (channels, (int) reader->lengthInSamples);
    if (! reader->read (&audio.buffer, 0, (int) reader->lengthInSamples, 0, true, true))
        throw RenderError { "could not read the samples of " + file.getFullPathName() };
    return audio;
}

// Returns a copy when the rates are equal. Otherwise ratio is the number of input samples per
// output sample: from 96000 to 48000 Hz it is 2, and 1001 samples become ceil(500.5) = 501.
Audio resampled (const Audio& in, double rate)
{
    if (rate == in.rate)
        return in;
    Audio out;
    out.rate = rate;
    const double ratio = in.rate / rate;
    const int length = (int) std::ceil (in.buffer.getNumSamples() / ratio);
    out.buffer.setSize (in.buffer.getNumChannels(), length);
    for (int c = 0; c < in.buffer.getNumChannels(); ++c)
    {
        // A fresh one for each channel, as it remembers the last samples it was given.
        juce::LagrangeInterpolator interpolator;
        // The interpolator reads a few samples ahead: give it a zero-padded copy.
        std::vector<float> padded ((size_t) in.buffer.getNumSamples() + 8, 0.0f);
        std::copy_n (in.buffer.getReadPointer (c), in.buffer.getNumSamples(), padded.begin());
        interpolator.process (ratio, padded.data(), out.buffer.getWritePointer (c), length);
    }
    return out;
}

// True when both paths lead to one file. Comparing link targets catches symbolic links, and the
// device and inode numbers catch hard links, whose paths differ. An output that does not exist yet
// fails stat and so counts as different.
bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a.getLinkedTarget() == b.getLinkedTarget())
        return true;
    struct stat sa
    {
    }, sb {};
    return stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && stat (b.getFullPathName().toRawUTF8(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

void writeOutput (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, bool floatSamples)
{
    const auto ext = file.getFileExtension().toLowerCase();
    std::unique_ptr<juce::AudioFormat> format;
    if (ext == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (ext == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        throw RenderError { "the output must end in .wav or .flac: " + file.getFileName() };
    if (floatSamples && ext == ".flac")
        throw RenderError { "FLAC holds whole numbers only: drop --float or write .wav" };
    if (! file.getParentDirectory().isDirectory())
        throw RenderError { "the output folder does not exist: " + file.getParentDirectory().getFullPathName() };

    // Written beside the target and moved into place, so a failure leaves no half file.
    juce::TemporaryFile temp (file);
    {
        // This block ends before the move because the writer completes the header and closes the
        // stream when it is destroyed. If anything throws, temp deletes its file on the way out.
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            throw RenderError { "cannot write to " + file.getParentDirectory().getFullPathName() };
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), floatSamples ? 32 : 24, {}, 0));
        if (writer == nullptr)
            throw RenderError { "cannot write " + file.getFileName() + " at " + juce::String (rate) + " Hz" };
        // Released only after the null check: createWriterFor takes the stream over only when it
        // succeeds, so until then the unique_ptr still has to free it.
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw RenderError { "writing " + file.getFullPathName() + " failed (disk full?)" };
    }
    if (! temp.overwriteTargetFileWithTemporary())
        throw RenderError { "could not move the result into " + file.getFullPathName() };
}

// Draws a bar on stderr, but only when that is a terminal and the total exceeds ten seconds of
// audio, so redirected output stays free of it and short renders show nothing.
class Progress
{
public:
    explicit Progress (juce::int64 totalSamples, double rate)
        : total (totalSamples), shown (isatty (fileno (stderr)) && totalSamples > (juce::int64) (10.0 * rate))
    {}

    void update (juce::int64 done)
    {
        if (! shown)
            return;
        // done may exceed total, because without a fixed tail the total covers the input only; the
        // clamp holds the bar at 100% while the tail is rendered.
        const int percent = (int) (100 * std::min (done, total) / std::max<juce::int64> (1, total));
        if (percent == last)
            return;
        last = percent;
        // 50% gives 15, and the two precisions below cut the thirty-character strings to 15 marks
        // and 15 dots.
        const int bar = percent * 30 / 100;
        std::fprintf (stderr, "\rrendering [%.*s%.*s] %3d%%", bar, "##############################", 30 - bar,
                      "..............................", percent);
        std::fflush (stderr);
    }

    ~Progress()
    {
        // The longest line is 47 characters, so sixty blanks cover it. A bar that was never drawn
        // leaves last at -1 and nothing to wipe.
        if (shown && last >= 0)
            std::fprintf (stderr, "\r%60s\r", "");
    }

private:
    juce::int64 total;
    bool shown;
    int last = -1;
};

juce::String secondsText (double s) { return juce::String (s, 2) + " s"; }

// A parameter by an id or a display name, in any case, with or without
// spaces, and a value for it in its own unit, normalised.
struct Setting
{
    // The pointer belongs to the plug-in instance, so a Setting must not outlive it.
    juce::AudioProcessorParameter* parameter;
    float value;
    juce::String id;
};

Setting settingFor (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    const auto* def = hearthvane::parameterNamed (name);
    auto* p = def != nullptr ? findParameter (plugin, def->id) : nullptr;
    if (p == nullptr)
    {
        juce::StringArray known;
        for (const auto& d : hearthvane::parameterDefs)
            known.add (juce::String (d.id) + " (" + d.name + ")");
        throw RenderError { "unknown parameter '" + name + "'; choose one of " + known.joinIntoString (", ") };
    }
    return { p, normalisedValueFor (*p, *def, text), def->id };
}

// The automation of a render: every sweep's value before each block, and
// each change once its time has come.
class Automation
{
public:
    Automation (juce::AudioPluginInstance& plugin, const RenderOptions& options, double sampleRate) : rate (sampleRate)
    {
        // All names and values are resolved here, so a mistake throws before the first block and
        // beforeBlock, which is noexcept, has no text left to parse.
        for (const auto& s : options.sweeps)
            sweeps.push_back ({ settingFor (plugin, s.name, s.from), settingFor (plugin, s.name, s.to).value, s.seconds, s.start });
        for (const auto& c : options.changes)
            changes.push_back ({ settingFor (plugin, c.name, c.value), c.at, false });
    }

    // Times are met at block starts only. With 512-sample blocks at 48000 Hz, a change at 1 s
    // waits for the block at sample 48128, about 2.7 ms late. Sweeps are set first, so a change to
    // a parameter being swept holds for that block and the next sweep value replaces it.
    void beforeBlock (int start) noexcept
    {
        const double t = start / rate;
        for (const auto& s : sweeps)
        {
            if (t < s.start)
                continue;
            // phase runs from 0 to 2 over one trip out and back, and along folds it at 1. With
            // seconds 4 and start 1, t = 7 gives fmod(6, 8) / 4 = 1.5 and along = 0.5, halfway on
            // the way back.
            const double phase = std::fmod (t - s.start, 2.0 * s.seconds) / s.seconds;
            const double along = phase <= 1.0 ? phase : 2.0 - phase;
            // Linear in normalised values, so a parameter with a skewed range does not move evenly
            // in its own unit.
            s.from.parameter->setValueNotifyingHost ((float) (s.from.value + (s.to - s.from.value) * along));
        }
        // Changes due in the same block are applied in command-line order, and done stops them
        // from being set again in later blocks.
        for (auto& c : changes)
            if (! c.done && t >= c.at)
            {
                c.setting.parameter->setValueNotifyingHost (c.setting.value);
                c.done = true;
            }
    }

private:
    struct Sweep
    {
        Setting from;
        float to;
        double seconds, start;
    };
    struct Change
    {
        Setting setting;
        double at;
        bool done;
    };
    double rate;
    std::vector<Sweep> sweeps;
    std::vector<Change> changes;
};

// Checks every value, then hands preset and settings to the plug-in and
// prepares it so that it starts from them.
void applySettings (juce::AudioPluginInstance& plugin, const RenderOptions& options, int channels, double rate, int block)
{
    // Applied front to back, so a later entry wins. The vector ends up as preset, then full Mix
    // for an impulse, then the command-line settings, built by inserting at the front in reverse.
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> values;
    bool mixSet = false;
    for (const auto& [name, text] : options.settings)
    {
        const auto s = settingFor (plugin, name, text);
        values.emplace_back (s.parameter, s.value);
        mixSet = mixSet || s.id == "mix";
    }
    // Ahead of the settings but behind the preset, which is inserted later, so the preset's own
    // Mix cannot bring the dry impulse back.
    if (options.impulse && ! mixSet)
        if (auto* mix = findParameter (plugin, "mix"))
            values.insert (values.begin(), { mix, 1.0f });

    // A preset comes first, under the locks given on the command line; the
    // settings then change it.
    auto isSwitchedOn = [&values, &plugin] (const char* id) {
        // Starts from the module's current value and lets the last matching setting decide. It has
        // to run before the preset goes into values, so that the locks are judged by the command
        // line and the module, not by the preset.
        auto* p = findParameter (plugin, id);
        bool on = p != nullptr && p->getValue() > 0.5f;
        for (const auto& [q, v] : values)
            if (q == p)
                on = v > 0.5f;
        return on;
    };
    auto fromPreset = presetValues (
        plugin, options, [&isSwitchedOn] (hearthvane::Param lock) { return isSwitchedOn (hearthvane::parameterIds[(size_t) lock]); });
    values.insert (values.begin(), fromPreset.begin(), fromPreset.end());

    plugin.setPlayConfigDetails (channels, channels, rate, block);
    plugin.prepareToPlay (rate, block);
    for (auto& [p, v] : values)
        p->setValueNotifyingHost (v);

    // One silent block hands the values over; the fresh prepare then starts from them.
    juce::AudioBuffer<float> silent (channels, block);
    silent.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silent, midi);
    plugin.releaseResources();
    plugin.prepareToPlay (rate, block);
}
} // namespace

// Takes the same loading and setting path as a render, but in stereo at 48000 Hz with 512-sample
// blocks, whatever --rate and --block say. Values are printed as the module words them, so they
// show what it made of the settings.
void printModuleInfo (const RenderOptions& options)
{
    const auto& plugin = options.plugin;
    auto loaded = loadPlugin (plugin, 48000.0, 512);
    applySettings (*loaded.instance, options, 2, 48000.0, 512);
    const auto& d = loaded.description;
    std::printf ("%s %s by %s\n  format %s, category %s, %d in / %d out, tail %.0f s, latency %d samples\n  module %s\n",
                 d.name.toRawUTF8(), d.version.toRawUTF8(), d.manufacturerName.toRawUTF8(), d.pluginFormatName.toRawUTF8(),
                 d.category.toRawUTF8(), loaded.instance->getTotalNumInputChannels(), loaded.instance->getTotalNumOutputChannels(),
                 loaded.instance->getTailLengthSeconds(), loaded.instance->getLatencySamples(), plugin.getFullPathName().toRawUTF8());
    const auto& parameters = loaded.instance->getParameters();
    const auto withUnit = std::count_if (parameters.begin(), parameters.end(), [] (auto* p) { return p->getLabel().isNotEmpty(); });
    std::printf ("  %d parameters (%d with a unit)%s:\n", parameters.size(), (int) withUnit,
                 options.settings.empty() && options.presetName.isEmpty() && options.presetFile == juce::File() ? "" : ", as set");
    for (auto* p : loaded.instance->getParameters())
        std::printf ("    %-14s %s %s%s\n", p->getName (64).toRawUTF8(), p->getCurrentValueAsText().toRawUTF8(), p->getLabel().toRawUTF8(),
                     p->isAutomatable() ? "" : "  (not automatable)");
}

void runRender (const RenderOptions& options)
{
    Audio input;
    if (options.impulse)
    {
        input.rate = options.rate.value_or (48000.0);
        // One frame of full scale on both sides is the whole input; what follows it is tail,
        // measured like that of a file.
        input.buffer.setSize (2, 1);
        input.buffer.setSample (0, 0, 1.0f);
        input.buffer.setSample (1, 0, 1.0f);
    }
    else
    {
        if (sameFile (options.input, options.output) || options.input == options.output)
            throw RenderError { "the output would overwrite the input: choose another OUTPUT" };
        input = readInput (options.input);
        if (options.rate)
            input = resampled (input, *options.rate);
    }

    const int channels = input.buffer.getNumChannels();
    const double rate = input.rate;
    const int block = options.blockSize;

    auto loaded = loadPlugin (options.plugin, rate, block);
    auto& plugin = *loaded.instance;

    // Input and output get the same channels, as the loop processes in place. This has to precede
    // applySettings, which prepares the module.
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin.setBusesLayout (layout))
        throw RenderError { "the module refused a " + set.getDescription() + " layout" };

    applySettings (plugin, options, channels, rate, block);
    Automation automation (plugin, options, rate);

    const int inputLength = input.buffer.getNumSamples();
    const auto fixedTail = options.tailSeconds.has_value();
    // At 48000 Hz the 22-second limit is 1,056,000 samples. The buffer is made for the longest
    // case and later cut to the end that was found.
    const int maxTail = (int) std::ceil ((fixedTail ? *options.tailSeconds : maxTailSeconds) * rate);
    juce::AudioBuffer<float> out (channels, inputLength + maxTail);
    out.clear();
    for (int c = 0; c < channels; ++c)
        out.copyFrom (c, 0, input.buffer, c, 0, inputLength);

    Progress progress (inputLength + (fixedTail ? maxTail : 0), rate);
    juce::MidiBuffer midi;
    int end = out.getNumSamples();
    int quietFrom = -1; // where the output last fell below the threshold for good
    for (int start = 0; start < out.getNumSamples(); start += block)
    {
        const int n = std::min (block, out.getNumSamples() - start);
        // A window onto out, not a copy, so processBlock replaces the input with the output where
        // it lies. The last block may be shorter.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), channels, start, n);
        automation.beforeBlock (start);
        plugin.processBlock (view, midi);
        progress.update (start + n);
        if (fixedTail)
            continue;
        if (view.getMagnitude (0, n) >= tailThreshold)
        {
            quietFrom = -1;
            continue;
        }
        if (quietFrom < 0)
            quietFrom = start;
        // Silence counts from the end of the input at the earliest, so quiet passages in it are
        // not cut. At 48000 Hz 14400 samples are needed: with 512-sample blocks and quiet from
        // 96256, 28 blocks make 14336 and the 29th ends the loop, with end = 96256.
        if (start + n >= inputLength && start + n - std::max (quietFrom, inputLength) >= (int) (quietToEnd * rate))
        {
            end = std::max (quietFrom, inputLength);
            break;
        }
    }
    plugin.releaseResources();
    out.setSize (channels, end, true);

    writeOutput (options.output, out, rate, options.floatOutput);

    const float peak = out.getMagnitude (0, end);
    const double tail = double (end - inputLength) / rate;
    // A silent result is shown as -200 dBFS, the floor given to gainToDecibels, instead of minus
    // infinity.
    std::printf ("%s %s rendered %s\n  wrote %s\n  %d ch, %.0f Hz, %s, %s long (tail %s), peak %.1f dBFS\n",
                 loaded.description.name.toRawUTF8(), loaded.description.version.toRawUTF8(),
                 options.impulse ? "an impulse" : options.input.getFileName().toRawUTF8(), options.output.getFullPathName().toRawUTF8(),
                 channels, rate, options.floatOutput ? "32-bit float" : "24-bit", secondsText (double (end) / rate).toRawUTF8(),
                 secondsText (tail).toRawUTF8(), juce::Decibels::gainToDecibels (peak, -200.0f));
}
