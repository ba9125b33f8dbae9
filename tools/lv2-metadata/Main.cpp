// Adds to the LV2 bundle what the framework's metadata writer leaves out and
// only the plug-in's own tables know: the factory presets, as presets any LV2
// host lists and loads, the parameters' units, and which the host may write.
// usage: hearthvane-lv2-metadata BUNDLE   (run after the framework has written it)
#include "plugin/Processor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <cstdio>

using namespace hearthvane;

namespace
{
const juce::String pluginUri (HEARTHVANE_LV2_URI);
// The key under which the framework's LV2 wrapper stores and restores the state.
const juce::String stateKey = pluginUri + ":StateString";

juce::String presetUri (int index)
{
    juce::String slug;
    for (auto c : juce::String (factoryPresets[(size_t) index].name).toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("-"));
    return pluginUri + ":preset-" + slug;
}

// A factory preset as a state: the values the preset menu sets on a fresh
// instance, and no others, so that loading it leaves Bypass, the locks and
// the momentary switches where they were, as the menu does.
juce::String presetState (int index)
{
    Processor processor;
    auto tree = makeFactoryPresetTree (processor.parameterTree(), index);
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto* def = parameterNamed (tree.getChild (i).getProperty ("id").toString());
        if (def == nullptr || ! presetApplies (static_cast<Param> (def - parameterDefs.data()), [] (Param) { return false; }))
            tree.removeChild (i, nullptr);
    }
    juce::MemoryBlock block;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block.toBase64Encoding();
}

const char* unitOf (const ParameterDef& def)
{
    const juce::String label (def.label);
    if (label == "Hz")
        return "units:hz";
    if (label == "dB")
        return "units:db";
    if (label == "s")
        return "units:s";
    if (label == "%")
        return "units:pc";
    return nullptr;
}

bool fail (const juce::String& message)
{
    std::fprintf (stderr, "hearthvane-lv2-metadata: %s\n", message.toRawUTF8());
    return false;
}

// The Turtle files with plain line feeds, whatever an earlier run wrote, so
// that running again finds what it looks for.
juce::String loadTurtle (const juce::File& file) { return file.loadFileAsString().replace ("\r\n", "\n"); }
bool saveTurtle (const juce::File& file, const juce::String& text) { return file.replaceWithText (text, false, false, "\n"); }

bool writePresets (const juce::File& bundle)
{
    juce::String presets = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                           "\n<"
        + stateKey
        + ">\n"
          "\ta rdf:Property ;\n"
          "\trdfs:label \"Hearthvane state\" ;\n"
          "\trdfs:comment \"The plug-in's saved state, as the host stores it.\" .\n";
    juce::String listed;
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto uri = presetUri (i);
        presets << "\n<" << uri << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:label \"" << factoryPresets[(size_t) i].name << "\" ;\n"
                << "\tstate:state [\n"
                << "\t\t<" << stateKey << "> \"" << presetState (i) << "\"\n"
                << "\t] .\n";
        listed << "\n<" << uri << ">\n"
               << "\ta pset:Preset ;\n"
               << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
               << "\trdfs:seeAlso <presets.ttl> .\n";
    }
    if (! saveTurtle (bundle.getChildFile ("presets.ttl"), presets))
        return fail ("could not write presets.ttl");

    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    auto manifest = loadTurtle (manifestFile);
    if (! manifest.contains ("pset:"))
        return fail ("manifest.ttl does not declare the presets prefix");
    if (! manifest.contains (presetUri (0)))
        manifest << listed;
    return saveTurtle (manifestFile, manifest) || fail ("could not write manifest.ttl");
}

bool addUnits (const juce::File& bundle)
{
    const auto dspFile = bundle.getChildFile ("dsp.ttl");
    auto dsp = loadTurtle (dspFile);
    for (const auto& def : parameterDefs)
    {
        const auto* unit = unitOf (def);
        if (unit == nullptr)
            continue;
        const auto head = juce::String ("plug:") + def.id + "\n\ta lv2:Parameter ;\n\trdfs:label \"" + def.name + "\" ;\n";
        const auto with = head + "\tunits:unit " + unit + " ;\n";
        if (dsp.contains (with))
            continue;
        if (! dsp.contains (head))
            return fail (juce::String ("dsp.ttl has no parameter ") + def.id + " as expected");
        dsp = dsp.replace (head, with);
    }
    return saveTurtle (dspFile, dsp) || fail ("could not write dsp.ttl");
}
// A parameter that is no automation (the locks) is not offered to the host
// to write, only to read: hosts list writable properties for control and
// automation, and LV2 has no port property for a parameter that would say it
// (validators refuse one there).
bool offerOnlyAutomation (const juce::File& bundle)
{
    const auto dspFile = bundle.getChildFile ("dsp.ttl");
    auto dsp = loadTurtle (dspFile);
    const juce::String listStart = "\tpatch:writable\n\t\t", listEnd = " ;\n";
    const int from = dsp.indexOf (listStart);
    const int to = from < 0 ? -1 : dsp.indexOf (from, listEnd);
    if (to < 0)
        return fail ("dsp.ttl has no list of writable parameters as expected");
    juce::StringArray writable;
    writable.addTokens (dsp.substring (from + listStart.length(), to), ",", "");
    writable.trim();
    for (const auto& def : parameterDefs)
        if (! def.has (role::automatable))
            writable.removeString (juce::String ("plug:") + def.id);
    dsp = dsp.substring (0, from + listStart.length()) + writable.joinIntoString (" ,\n\t\t") + dsp.substring (to);
    return saveTurtle (dspFile, dsp) || fail ("could not write dsp.ttl");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: hearthvane-lv2-metadata BUNDLE\n");
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    return writePresets (bundle) && addUnits (bundle) && offerOnlyAutomation (bundle) ? 0 : 1;
}
