#include "plugin/Parameters.h"

#include "engine/RoomGeometry.h"
#include "presets/ValueText.h"

#include <cctype>
#include <cmath>

namespace hearthvane
{
namespace
{
// Typed text ("45 Hz", "-3.5 dB") to a value: the leading number, and never
// anything that is not one. Text without a number gives the default; an
// overflow gives the nearest end of the range.
float valueFromText (const ParameterSpec& spec, const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    size_t end = 0;
    while (end < utf8.size() && (std::isdigit ((unsigned char) utf8[end]) || utf8[end] == '.' || utf8[end] == '-'
                                 || utf8[end] == '+' || utf8[end] == 'e' || utf8[end] == 'E'))
        ++end;
    double parsed = 0.0;
    for (; end > 0; --end)
        if (parseFiniteNumber (std::string_view (utf8).substr (0, end), parsed))
            return boundedValue (spec, static_cast<float> (juce::jlimit (-1.0e30, 1.0e30, parsed)));
    return spec.defaultValue;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : parameterSpecs)
    {
        const juce::ParameterID id { spec.id, 1 };
        switch (spec.kind)
        {
            case ParamKind::room:
            {
                juce::StringArray names;
                for (auto* room : roomNames)
                    names.add (room);
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, spec.name, names, (int) spec.defaultValue));
                break;
            }
            case ParamKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    id, spec.name, spec.defaultValue > 0.5f, juce::AudioParameterBoolAttributes().withAutomatable (spec.automatable)));
                break;
            case ParamKind::percent:
            case ParamKind::number:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, spec.name, rangeOf (spec), spec.defaultValue,
                    juce::AudioParameterFloatAttributes()
                        .withLabel (spec.label)
                        .withValueFromStringFunction ([&spec] (const juce::String& text) { return valueFromText (spec, text); })));
                break;
        }
    }
    return layout;
}

} // namespace hearthvane
