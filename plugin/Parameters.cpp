#include "plugin/Parameters.h"

#include "engine/RoomGeometry.h"
#include "plugin/ValueText.h"

#include <cctype>
#include <cmath>

namespace hearthvane
{
namespace
{
// Lower case, without spaces: how names and units are compared.
juce::String folded (const juce::String& text) { return text.toLowerCase().removeCharacters (" \t"); }
} // namespace

std::optional<double> typedNumber (const ParameterDef& def, const juce::String& text)
{
    const auto t = folded (text.trim());
    if (def.kind == ParamKind::room)
        for (size_t i = 0; i < roomNames.size(); ++i)
            if (t == folded (roomNames[i]))
                return (double) i;
    if (def.kind == ParamKind::toggle)
    {
        if (t == "on" || t == "true" || t == "yes")
            return 1.0;
        if (t == "off" || t == "false" || t == "no")
            return 0.0;
    }

    // The longest leading number, and what follows it as the unit.
    const auto utf8 = t.toStdString();
    size_t end = 0;
    while (end < utf8.size() && (std::isdigit ((unsigned char) utf8[end]) || utf8[end] == '.' || utf8[end] == '-'
                                 || utf8[end] == '+' || utf8[end] == 'e'))
        ++end;
    double parsed = 0.0;
    for (; end > 0; --end)
        if (parseFiniteNumber (std::string_view (utf8).substr (0, end), parsed))
            break;
    if (end == 0)
        return std::nullopt;

    const auto unit = utf8.substr (end);
    const juce::String label (def.label);
    if (label == "Hz" && (unit == "k" || unit == "khz"))
        parsed *= 1000.0;
    else if (label == "s" && unit == "ms")
        parsed *= 0.001;
    return juce::jlimit (-1.0e30, 1.0e30, parsed);
}

std::optional<float> typedValue (const ParameterDef& def, const juce::String& text)
{
    if (const auto number = typedNumber (def, text))
        return snappedValue (def, *number);
    return std::nullopt;
}

const ParameterDef* parameterNamed (const juce::String& name)
{
    const auto wanted = folded (name.trim());
    for (const auto& def : parameterDefs)
        if (wanted == folded (def.id) || wanted == folded (def.name))
            return &def;
    return nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& def : parameterDefs)
    {
        const juce::ParameterID id { def.id, 1 };
        switch (def.kind)
        {
            case ParamKind::room:
            {
                juce::StringArray names;
                for (auto* room : roomNames)
                    names.add (room);
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, def.name, names, (int) def.defaultValue));
                break;
            }
            case ParamKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    id, def.name, def.defaultValue > 0.5f, juce::AudioParameterBoolAttributes().withAutomatable (def.automatable)));
                break;
            case ParamKind::percent:
            case ParamKind::number:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, def.name, rangeOf (def), def.defaultValue,
                    juce::AudioParameterFloatAttributes()
                        .withLabel (def.label)
                        // A host's text field: text with no value in it gives the default.
                        .withValueFromStringFunction ([&def] (const juce::String& text) {
                            return typedValue (def, text).value_or (def.defaultValue);
                        })));
                break;
        }
    }
    return layout;
}

} // namespace hearthvane
