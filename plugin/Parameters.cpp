#include "plugin/Parameters.h"

#include "engine/RoomGeometry.h"
#include "plugin/ValueText.h"

#include <cctype>
#include <cmath>

namespace hearthvane
{
namespace
{
// Typed text ("45 Hz", "-3.5 dB") to a value: the leading number, and never
// anything that is not one. Text without a number gives the default; an
// overflow gives the nearest end of the range.
float valueFromText (const ParameterDef& def, const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    size_t end = 0;
    while (end < utf8.size() && (std::isdigit ((unsigned char) utf8[end]) || utf8[end] == '.' || utf8[end] == '-'
                                 || utf8[end] == '+' || utf8[end] == 'e' || utf8[end] == 'E'))
        ++end;
    double parsed = 0.0;
    for (; end > 0; --end)
        if (parseFiniteNumber (std::string_view (utf8).substr (0, end), parsed))
            return boundedValue (def, static_cast<float> (juce::jlimit (-1.0e30, 1.0e30, parsed)));
    return def.defaultValue;
}
} // namespace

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
                        .withValueFromStringFunction ([&def] (const juce::String& text) { return valueFromText (def, text); })));
                break;
        }
    }
    return layout;
}

} // namespace hearthvane
