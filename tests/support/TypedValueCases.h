#pragma once

#include "plugin/Parameters.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace testing_support
{

// One row of tests/data/typed-values.tsv: text typed for a parameter, the
// number it says in that parameter's unit and the value the parameter then
// takes (both nothing where the text is refused).
struct TypedValueCase
{
    const hearthvane::ParameterDef* def = nullptr;
    juce::String text;
    std::optional<double> typed;
    std::optional<double> takes;
};

inline std::vector<TypedValueCase> typedValueCases()
{
    const auto number = [] (const juce::String& s) -> std::optional<double> {
        if (s == "refused")
            return std::nullopt;
        return s.getDoubleValue();
    };
    std::vector<TypedValueCase> cases;
    juce::StringArray lines;
    lines.addLines (juce::File (HEARTHVANE_TEST_DATA).getChildFile ("typed-values.tsv").loadFileAsString());
    for (const auto& line : lines)
    {
        if (line.isEmpty() || line.startsWith ("#"))
            continue;
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        if (fields.size() != 4)
            continue;
        cases.push_back ({ hearthvane::parameterNamed (fields[0]), fields[1], number (fields[2]), number (fields[3]) });
    }
    return cases;
}

} // namespace testing_support
