/*
 * Turns the command line into one RenderOptions and passes it to printModuleInfo with --info, or
 * to runRender without it. parse picks a default module, walks the arguments once and checks plain
 * numbers and file counts, while parameter names and values stay text because their units and
 * ranges are known only once the module is loaded. A RenderError, from parsing or from the render
 * itself, travels up to main, which prints it and returns 1.
 */
#include "render/RenderJob.h"

#include <cstdio>

namespace
{
const char* usage = "usage: hearthvane-render [options] INPUT OUTPUT\n"
                    "       hearthvane-render --impulse [options] OUTPUT\n"
                    "       hearthvane-render --info [--preset NAME] [--set NAME=VALUE ...]\n"
                    "Runs a WAV, FLAC or AIFF file (mono or stereo) through Hearthvane.\n"
                    "  --set NAME=VALUE a parameter, by id or display name, in its own unit:\n"
                    "                   --set room=Basement --set decay=2.5 --set \"High Pass=1k\"\n"
                    "  --sweep NAME=FROM:TO:SECONDS[:START]  automation: the parameter moves from FROM to TO\n"
                    "                   in SECONDS and back, again and again, set before every block\n"
                    "                   (from START seconds on, if given)\n"
                    "  --at SECONDS NAME=VALUE  automation: the parameter jumps to VALUE at that time\n"
                    "  --preset NAME    start from a factory preset (Lock Mix and Lock Output are honoured)\n"
                    "  --preset-file F  start from a .hearthvane preset file\n"
                    "  --impulse        write the room's impulse response (wet only unless mix is set)\n"
                    "  --tail SECONDS   render this long after the input (default: until below -90 dBFS, at most 22 s)\n"
                    "  --rate HZ        sample rate to render at (the input is resampled if needed)\n"
                    "  --block N        block size (default 512)\n"
                    "  --float          write 32-bit float WAV instead of 24-bit\n"
                    "  --plugin PATH    the Hearthvane.vst3 bundle to load\n";

// Reads a plain decimal number such as 2.5 or 1e3. The character filter comes first because
// getDoubleValue reads as far as it can and ignores the rest: 10ms would otherwise count as 10. It
// also keeps out the words nan and inf. Ranges are left to the caller.
double parseNumber (const juce::String& flag, const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        throw RenderError { flag + " needs a number, not '" + text + "'" };
    return t.getDoubleValue();
}

RenderOptions parse (int argc, char** argv)
{
    RenderOptions o;
    // The module installed beside this renderer (bin/../lib/vst3, as the
    // package lays them out), then the one built beside it, then the user's own.
    // The running program as the kernel knows it, whatever argv[0] and PATH said.
    auto self = juce::File ("/proc/self/exe").getLinkedTarget();
    // Where /proc gives no target that is a file, JUCE's own idea of the running program is used
    // instead.
    if (! self.existsAsFile())
        self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // For /opt/h/bin/hearthvane-render this gives /opt/h/lib/vst3/Hearthvane.vst3. The bundle is a
    // folder, hence the isDirectory tests.
    o.plugin = self.getParentDirectory().getSiblingFile ("lib/vst3/Hearthvane.vst3");
    if (! o.plugin.isDirectory())
        o.plugin = juce::File (HEARTHVANE_BUILT_VST3);
    // This last candidate is not checked here: --plugin may still replace it in the loop, and
    // loadPlugin refuses a path that is no folder.
    if (! o.plugin.isDirectory())
        o.plugin = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Hearthvane.vst3");

    std::vector<juce::String> positional;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Moves i past the value, so the loop does not take it for an option: in --tail -1 the -1
        // reaches the range check.
        auto next = [&]() -> juce::String {
            if (i + 1 >= argc)
                throw RenderError { arg + " needs a value" };
            return juce::String::fromUTF8 (argv[++i]);
        };
        if (arg == "--set")
        {
            const auto pair = next();
            if (! pair.containsChar ('='))
                throw RenderError { "--set takes ID=VALUE, not '" + pair + "'" };
            // Cut at the first equals sign only, so a value may hold further ones.
            o.settings.emplace_back (pair.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     pair.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--sweep")
        {
            const auto text = next();
            const auto name = text.upToFirstOccurrenceOf ("=", false, false).trim();
            juce::StringArray parts;
            // decay=1:4:10:2 gives the parts 1, 4, 10 and 2: from 1 to 4 in ten seconds, beginning
            // two seconds in.
            parts.addTokens (text.fromFirstOccurrenceOf ("=", false, false), ":", "");
            if (name.isEmpty() || (parts.size() != 3 && parts.size() != 4))
                throw RenderError { "--sweep takes NAME=FROM:TO:SECONDS[:START], not '" + text + "'" };
            const double seconds = parseNumber ("--sweep", parts[2]);
            // Zero is refused because Automation::beforeBlock divides by this length.
            if (! (seconds > 0.0 && seconds <= 600.0))
                throw RenderError { "--sweep takes between 0 and 600 seconds, not '" + parts[2] + "'" };
            const double start = parts.size() == 4 ? parseNumber ("--sweep", parts[3]) : 0.0;
            if (! (start >= 0.0 && start <= 600.0))
                throw RenderError { "--sweep starts between 0 and 600 seconds, not '" + parts[3] + "'" };
            o.sweeps.push_back ({ name, parts[0].trim(), parts[1].trim(), seconds, start });
        }
        else if (arg == "--at")
        {
            // These have to stay two statements in this order, as each next() moves i and the time
            // comes first.
            const auto when = parseNumber ("--at", next());
            const auto pair = next();
            if (! pair.containsChar ('=') || ! (when >= 0.0 && when <= 600.0))
                throw RenderError { "--at takes SECONDS NAME=VALUE, not '" + pair + "'" };
            o.changes.push_back (
                { when, pair.upToFirstOccurrenceOf ("=", false, false).trim(), pair.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (arg == "--preset")
            o.presetName = next();
        else if (arg == "--preset-file")
            o.presetFile = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--impulse")
            o.impulse = true;
        else if (arg == "--float")
            o.floatOutput = true;
        else if (arg == "--info")
            o.info = true;
        else if (arg == "--tail")
        {
            const double t = parseNumber (arg, next());
            if (t < 0.0 || t > 600.0)
                throw RenderError { "--tail must be between 0 and 600 seconds" };
            // Zero counts as given: it fills the optional and asks for no tail at all, whereas
            // leaving the option out lets runRender look for the end.
            o.tailSeconds = t;
        }
        else if (arg == "--rate")
        {
            const double r = parseNumber (arg, next());
            if (r < 8000.0 || r > 384000.0)
                throw RenderError { "--rate must be between 8000 and 384000 Hz" };
            o.rate = r;
        }
        else if (arg == "--block")
        {
            // Read as a double so that 512.5 can be seen and refused instead of being cut to 512.
            const double b = parseNumber (arg, next());
            if (b < 1.0 || b > 65536.0 || b != std::floor (b))
                throw RenderError { "--block must be a whole number from 1 to 65536" };
            o.blockSize = (int) b;
        }
        else if (arg == "--plugin")
            o.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            std::exit (0);
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            throw RenderError { "unknown option " + arg + " (see --help)" };
        else
            positional.push_back (arg);
    }

    // Checked after the loop, since the two options may come in either order.
    if (o.presetName.isNotEmpty() && o.presetFile != juce::File())
        throw RenderError { "give either --preset or --preset-file, not both" };
    // Nothing is written with --info, so no files are asked for.
    if (o.info)
        return o;
    const size_t wanted = o.impulse ? 1 : 2;
    if (positional.size() != wanted)
        throw RenderError { o.impulse ? juce::String ("--impulse takes one OUTPUT file (see --help)")
                                      : juce::String ("give an INPUT and an OUTPUT file (see --help)") };
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (! o.impulse)
        o.input = cwd.getChildFile (positional[0]);
    // back() is the second name in a normal render and the only one with --impulse. getChildFile
    // leaves an absolute path as it is.
    o.output = cwd.getChildFile (positional.back());
    return o;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared outside the try block so that JUCE outlives the module, which runRender and
    // printModuleInfo destroy before they return or throw.
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        const auto options = parse (argc, argv);
        if (options.info)
            printModuleInfo (options);
        else
            runRender (options);
    }
    catch (const RenderError& e)
    {
        std::fprintf (stderr, "hearthvane-render: %s\n", e.message.toRawUTF8());
        return 1;
    }
    return 0;
}
