// Writes the LV2 bundle's description from the tables: the manifest, the
// plug-in with its ports (lv2/Ports.h, from the parameter table), the window,
// and the factory presets as the port values a host sets.
// usage: hearthvane-lv2-metadata BUNDLE BINARY VERSION
#include "engine/RoomGeometry.h"
#include "lv2/Ports.h"
#include "presets/FactoryPresets.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace hearthvane;
using namespace hearthvane::lv2_layer;

namespace
{
// Root of every name the plug-in owns: the window, the port groups, the presets and the two
// property keys are this URI with a suffix, so changing it renames them all for hosts.
const std::string pluginUri = HEARTHVANE_LV2_URI;

// Turtle prefixes hold for one document, so each generated file begins with this whole block. A
// term used in any of them needs its prefix here, or has to be written as a full URI.
const char* prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                       "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                       "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                       "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The shortest text that reads back as the same float, as a Turtle decimal
// (which hosts read as a float; "72" would be an integer).
std::string number (float v)
{
    char text[32];
    const auto end = std::to_chars (text, text + sizeof text, v).ptr;
    // to_chars writes no terminating zero, so the string is built from the two ends.
    std::string s (text, end);
    // 0.25 already has its point and stays as it is, while 72 becomes 72.0. The shortest form of
    // 100000 is 1e+05, which Turtle reads as a number already; a suffix after the exponent would
    // make it malformed.
    if (s.find_first_of (".e") == std::string::npos)
        s += ".0";
    return s;
}

const char* unitOf (const ParameterDef& def)
{
    const std::string label (def.label);
    if (label == "Hz")
        return "units:hz";
    if (label == "dB")
        return "units:db";
    if (label == "s")
        return "units:s";
    if (label == "%")
        return "units:pc";
    // Null means no unit known here, and controlPort then leaves the units:unit property out.
    return nullptr;
}

// Both the manifest and presets.ttl name a preset through this function, which keeps the two
// descriptions on the same subject. A key that changes gives the preset a new identity.
std::string presetUri (const FactoryPreset& preset) { return pluginUri + ":preset-" + factoryPresetKey (preset); }

std::string controlPort (size_t k)
{
    // k is the place in controlPortParams, not the parameter's own number. The port index is
    // firstControlPort + k, so reordering that table renumbers the ports.
    const auto& def = defOf (controlPortParams[k]);
    std::ostringstream t;
    // The property list is left open after lv2:maximum, without a semicolon. Whatever is added
    // below starts with its own semicolon, and the last line of the function closes the port, so
    // any mix of optional properties stays valid Turtle.
    t << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:index " << firstControlPort + k << " ;\n"
      << "\t\tlv2:symbol \"" << def.id << "\" ;\n"
      << "\t\tlv2:name \"" << def.name << "\" ;\n"
      << "\t\tlv2:default " << number (def.defaultValue) << " ;\n"
      << "\t\tlv2:minimum " << number (def.min) << " ;\n"
      << "\t\tlv2:maximum " << number (def.max);
    if (const auto* unit = unitOf (def))
        t << " ;\n\t\tunits:unit " << unit;
    switch (def.kind)
    {
        case ParamKind::room:
            t << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint ";
            // A room's value is its place in roomNames, counted from 0, so the order of the names
            // is part of what a host stores. The comma goes before every entry but the first.
            for (size_t r = 0; r < roomNames.size(); ++r)
                t << (r > 0 ? " , " : "") << "[ rdfs:label \"" << roomNames[r] << "\" ; rdf:value " << r << " ]";
            break;
        case ParamKind::toggle:
            // Clear acts once when pressed: a trigger, which hosts show as a
            // button that springs back. Bloom acts while held: a switch that
            // is on for as long as the host holds it on.
            t << " ;\n\t\tlv2:portProperty lv2:toggled" << (controlPortParams[k] == Param::clear ? " , pprop:trigger" : "");
            break;
        case ParamKind::number:
            // A skew below 1 gives the low end of the range more of the control's travel, which is
            // passed on to hosts as a logarithmic control.
            if (def.skew < 1.0f)
                t << " ;\n\t\tlv2:portProperty pprop:logarithmic";
            break;
        case ParamKind::percent:
            break;
    }
    t << " ;\n\t]";
    return t.str();
}

std::string dsp (const std::string& version)
{
    // Splits the version at its two dots. For 1.12.3 dot is 1 and second is 4, so the minor
    // version is the two characters from 2, "12", and the micro version is what follows 4, "3".
    // The leading number appears only in doap:revision. main has already made sure that both dots
    // exist.
    const auto dot = version.find ('.'), second = version.find ('.', dot + 1);
    std::ostringstream t;
    // The extra prefix plug: ends in a colon inside the URI, so plug:in stands for the plug-in's
    // URI followed by :in. The audio ports below refer to the two groups by these short names.
    t << prefixes << "@prefix plug:  <" << pluginUri << ":> .\n\n"
      << "plug:in\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:name \"Input\" ;\n\tlv2:symbol \"in\" .\n\n"
      << "plug:out\n\ta pg:StereoGroup , pg:OutputGroup ;\n\tlv2:name \"Output\" ;\n\tlv2:symbol \"out\" ;\n\tpg:source plug:in .\n\n"
      << "<" << pluginUri << ">\n"
      << "\ta lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n"
      << "\tdoap:name \"Hearthvane\" ;\n"
      << "\tdoap:description \"A reverb that places a recording inside one of six rooms of a house, with a movable source and "
         "listener and a door into the next room.\" ;\n"
      << "\tdoap:license <https://spdx.org/licenses/AGPL-3.0-or-later> ;\n"
      << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name \"Glasswing Studios\" ;\n\t\tfoaf:homepage <https://glasswing.example/> "
         ";\n\t] ;\n"
      << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision \"" << version << "\" ;\n\t] ;\n"
      << "\tlv2:minorVersion " << version.substr (dot + 1, second - dot - 1) << " ;\n"
      << "\tlv2:microVersion " << version.substr (second + 1) << " ;\n"
      << "\tlv2:requiredFeature urid:map ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
      << "\topts:supportedOption bufs:maxBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tui:ui <" << pluginUri << ":UI> ;\n"
      << "\tpg:mainInput plug:in ;\n\tpg:mainOutput plug:out ;\n"
      << "\tlv2:port ";
    // Columns are the port class, symbol, shown name and group. The row number is the port index,
    // and even rows are the left channel, odd rows the right, so the rows must stay in left and
    // right pairs.
    const char* audio[4][4] { { "InputPort", "audio_in_1", "Audio In 1", "in" },
                              { "InputPort", "audio_in_2", "Audio In 2", "in" },
                              { "OutputPort", "audio_out_1", "Audio Out 1", "out" },
                              { "OutputPort", "audio_out_2", "Audio Out 2", "out" } };
    for (int i = 0; i < 4; ++i)
        t << (i > 0 ? " , " : "") << "[\n\t\ta lv2:" << audio[i][0] << " , lv2:AudioPort ;\n\t\tlv2:index " << i << " ;\n\t\tlv2:symbol \""
          << audio[i][1] << "\" ;\n\t\tlv2:name \"" << audio[i][2] << "\" ;\n\t\tpg:group plug:" << audio[i][3]
          << " ;\n\t\tlv2:designation pg:" << (i % 2 == 0 ? "left" : "right") << " ;\n\t]";
    // These continue the list the audio ports began, hence a comma before each one, the first
    // included.
    for (size_t k = 0; k < controlPortParams.size(); ++k)
        t << " , " << controlPort (k);
    // The final port also ends the plug-in's whole statement with its full stop, so further ports
    // have to go before it.
    t << " , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << freeWheelingPort
      << " ;\n\t\tlv2:symbol \"freeWheeling\" ;\n\t\tlv2:name \"Free Wheeling\" ;\n\t\tlv2:designation lv2:freeWheeling ;\n"
         "\t\tlv2:default 0 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
         "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n\t] .\n";
    return t.str();
}

std::string uiDescription()
{
    std::ostringstream t;
    // instance-access is spelled out because the shared prefixes have no short name for it.
    t << prefixes << "<" << pluginUri << ":UI>\n"
      << "\ta ui:X11UI ;\n"
      << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "\tlv2:optionalFeature ui:resize , ui:touch , opts:options , urid:map ;\n"
      << "\tlv2:extensionData ui:idleInterface , ui:resize , opts:interface ;\n"
      << "\topts:supportedOption ui:scaleFactor .\n";
    return t.str();
}

// A factory preset as a host applies it: the values the window's preset menu
// sets on a fresh instance (the preset's, every other setting at its default
// and Freeze let go), and the preset's name for the window to show.
std::string presets()
{
    std::ostringstream t;
    // Declares the two properties of the plug-in's own that saved data uses: the key for its state
    // and the key for the preset name, which each preset below fills in.
    t << prefixes << "<" << pluginUri << stateKeySuffix << ">\n\ta rdf:Property ;\n\trdfs:label \"Hearthvane state\" ;\n"
      << "\trdfs:comment \"The plug-in's saved state, as the host stores it.\" .\n\n"
      << "<" << pluginUri << presetKeySuffix << ">\n\ta rdf:Property ;\n\trdfs:label \"Preset name\" ;\n"
      << "\trdfs:comment \"The factory preset a host applied, for the plug-in's window to name.\" .\n";
    for (const auto& preset : factoryPresets)
    {
        t << "\n<" << presetUri (preset) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n"
          << "\trdfs:label \"" << preset.name << "\" ;\n\tlv2:port ";
        // A flag and not the loop position decides on the comma: if the first parameter is
        // skipped, the first one written must still have none before it.
        bool first = true;
        for (const auto p : controlPortParams)
        {
            const auto& def = defOf (p);
            // A parameter with neither role is left out of the preset, so the preset carries no
            // value for its port.
            if (! def.has (role::preset) && ! def.has (role::offAtPreset))
                continue;
            const float v = presetValueOf (preset, p, def.defaultValue);
            t << (first ? "" : " , ") << "[ lv2:symbol \"" << def.id << "\" ; pset:value " << number (v) << " ]";
            first = false;
        }
        // The name is not a port value, so it travels as state under the preset key, next to the
        // ports.
        t << " ;\n\tstate:state [ <" << pluginUri << presetKeySuffix << "> \"" << preset.name << "\" ] .\n";
    }
    return t.str();
}

std::string manifest (const std::string& binary)
{
    // Hosts read the manifest to find out what a bundle holds and follow seeAlso for the rest. The
    // file names given here must therefore match those main passes to save.
    std::ostringstream t;
    t << prefixes << "<" << pluginUri << ">\n\ta lv2:Plugin , lv2:ReverbPlugin ;\n\tlv2:binary <" << binary
      << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
      << "<" << pluginUri << ":UI>\n\ta ui:X11UI ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";
    // Each preset is announced with the plug-in it applies to, so a host can list it for that
    // plug-in before opening presets.ttl.
    for (const auto& preset : factoryPresets)
        t << "\n<" << presetUri (preset) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri
          << "> ;\n\trdfs:seeAlso <presets.ttl> .\n";
    return t.str();
}

bool save (const std::string& bundle, const char* name, const std::string& text)
{
    // Binary mode keeps the line ends as written on every platform. The stream creates no
    // directories, so the bundle's folder has to exist.
    std::ofstream out (bundle + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing comes before the check because buffered text may reach the disk only now, and a full
    // disk would show up here. A file that never opened fails the same check.
    out.close();
    if (out)
        return true;
    std::fprintf (stderr, "hearthvane-lv2-metadata: could not write %s/%s\n", bundle.c_str(), name);
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: hearthvane-lv2-metadata BUNDLE BINARY VERSION\n");
        return 2;
    }
    const std::string bundle = argv[1], binary = argv[2], version = argv[3];
    // dsp cuts the version at two dots. With 1.2 the second search would find nothing, and the
    // micro version would come out as the whole text, "1.2".
    if (std::count (version.begin(), version.end(), '.') != 2)
    {
        std::fprintf (stderr, "hearthvane-lv2-metadata: a version is three numbers: %s\n", version.c_str());
        return 2;
    }
    // The files are written in this order and the first failure stops the rest, so a result of 1
    // can leave a partly written bundle. Wrong arguments give 2 before anything is written.
    return save (bundle, "manifest.ttl", manifest (binary)) && save (bundle, "dsp.ttl", dsp (version))
            && save (bundle, "ui.ttl", uiDescription()) && save (bundle, "presets.ttl", presets())
        ? 0
        : 1;
}
