/*
 * Turns typed text into parameter values, words refusals for text that holds none, and builds the
 * host's parameter layout, with parameterDefs as the source of ids, ranges and units. Typed text
 * goes through typedNumber, which relies on leadingNumber for the digits and on typedUnits for the
 * scale. typedValue and typedRefusal both call it, so a refusal is empty exactly when a value
 * exists. Nothing here keeps state between calls.
 */
#include "plugin/Parameters.h"

#include "engine/RoomGeometry.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace hearthvane
{
namespace
{
// Lower case, without spaces: how names and units are compared.
juce::String folded (const juce::String& text) { return text.toLowerCase().removeCharacters (" \t"); }

// The same two characters that folded strips, so a gap skipped after the number matches what unit
// comparison ignores.
bool isSpace (char c) noexcept { return c == ' ' || c == '\t'; }
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// The number at the front of lower-case text, as from_chars reads it
// ("-1.5e3"): an optional sign (the typographic minus and the en dash too),
// digits with one decimal mark ("." or ","), then an exponent only where
// digits follow the "e". One pass; `end` is left after the number. Nothing
// when no digit is there.
std::optional<double> leadingNumber (const std::string& text, size_t& end)
{
    // A copy in the one form from_chars accepts: no leading plus, "-" for any minus, "." for
    // either decimal mark.
    std::string plain;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        plain += text[i++] == '-' ? "-" : "";
    else if (text.compare (0, 3, "\xe2\x88\x92") == 0 || text.compare (0, 3, "\xe2\x80\x93") == 0)
        plain += '-', i += 3;
    // Set by a digit on either side of the mark, so "5." and ".5" are numbers while "-" and "."
    // are not.
    bool digits = false;
    for (; i < text.size() && isDigit (text[i]); ++i)
        plain += text[i], digits = true;
    if (i < text.size() && (text[i] == '.' || text[i] == ','))
    {
        plain += '.';
        for (++i; i < text.size() && isDigit (text[i]); ++i)
            plain += text[i], digits = true;
    }
    if (! digits)
        return std::nullopt;

    bool hugeExponent = false;
    if (i < text.size() && text[i] == 'e')
    {
        // j looks ahead and i moves only once a digit is found, so in "5e" the "e" stays behind as
        // part of the unit.
        size_t j = i + 1;
        const bool negative = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            ++j;
        if (j < text.size() && isDigit (text[j]))
        {
            plain += negative ? "e-" : "e";
            for (; j < text.size() && isDigit (text[j]); ++j)
                plain += text[j];
            i = j;
            // from_chars reports overflow and underflow with the same error, so the exponent's
            // sign has to tell them apart: "1e400" becomes 1.0e30, "1e-400" becomes 0.
            hugeExponent = ! negative;
        }
    }
    end = i;
    double value = 0.0;
    const auto [stop, error] = std::from_chars (plain.data(), plain.data() + plain.size(), value);
    if (error == std::errc::result_out_of_range)
        // Too large to hold is as large as any range; too small is zero.
        return hugeExponent ? (plain.front() == '-' ? -1.0e30 : 1.0e30) : 0.0;
    if (error != std::errc() || stop != plain.data() + plain.size())
        return std::nullopt;
    return value;
}
} // namespace

TypedNumber typedNumber (const ParameterDef& def, const juce::String& text)
{
    using Outcome = TypedNumber::Outcome;
    // Counting stops one character past the limit, so a very long text is not walked to its end.
    // Spaces around the value count too, since nothing is trimmed yet.
    if ((int) text.getCharPointer().lengthUpTo ((size_t) maxTypedLength + 1) > maxTypedLength)
        return {};
    const auto t = folded (text.trim());
    // A text that is no room name falls through to the number path, so "2" picks the room at index
    // 2.
    if (def.kind == ParamKind::room)
        for (size_t i = 0; i < roomNames.size(); ++i)
            if (t == folded (roomNames[i]))
                return { Outcome::number, (double) i };
    // Other text goes on to the number path, where "1" and "0" work as well.
    if (def.kind == ParamKind::toggle)
    {
        if (t == "on" || t == "true" || t == "yes")
            return { Outcome::number, 1.0 };
        if (t == "off" || t == "false" || t == "no")
            return { Outcome::number, 0.0 };
    }

    // The number is read with the spaces kept: a space inside it ("1 5",
    // "1 000") refuses the text rather than joining the digits. Spaces
    // between the number and its unit, or inside the unit, are fine.
    const auto utf8 = text.trim().toLowerCase().toStdString();
    size_t end = 0;
    const auto number = leadingNumber (utf8, end);
    if (! number.has_value())
        return {};
    while (end < utf8.size() && isSpace (utf8[end]))
        ++end;
    // Catches a second decimal mark as well as a space: "1.2.3" is read as 1.2 and stops at the
    // next ".".
    if (end < utf8.size() && (isDigit (utf8[end]) || utf8[end] == '.' || utf8[end] == ','))
        return { Outcome::brokenNumber, 0.0 };
    // end is a byte offset and at most the text's size, so with nothing after the number this
    // reads an empty unit. Folding makes "k Hz" equal "khz".
    const auto unit = folded (juce::String (juce::CharPointer_UTF8 (utf8.c_str() + end))).toStdString();
    const TypedUnit* own = nullptr;
    // Both the spelling and the label must match: "ms" is found for Decay, whose label is "s", but
    // not for Mix.
    for (const auto& u : typedUnits)
        if (unit == u.typed && std::strcmp (u.label, def.label) == 0)
            own = &u;
    if (own == nullptr && ! unit.empty())
        return { Outcome::foreignUnit, 0.0 };
    // A bare number is already in the parameter's unit. "250 ms" gives 250 * 0.001 = 0.25, and the
    // limit below also catches a product that overflows to infinity.
    const double scale = own != nullptr ? own->scale : 1.0;
    return { Outcome::number, juce::jlimit (-1.0e30, 1.0e30, *number * scale) };
}

std::optional<float> typedValue (const ParameterDef& def, const juce::String& text)
{
    // snappedValue clamps "9 s" for Decay to 8, but does not round to def.interval.
    if (const auto number = typedNumber (def, text); number.hasValue())
        return snappedValue (def, number.value);
    return std::nullopt;
}

juce::String typedRefusal (const ParameterDef& def, const juce::String& text) { return typedRefusal (def, text, def.id); }

juce::String typedRefusal (const ParameterDef& def, const juce::String& text, const juce::String& called)
{
    // Quotes the text as it was typed, untrimmed and in its own case.
    const juce::String quoted = " '" + text + "'";
    switch (typedNumber (def, text).outcome)
    {
        case TypedNumber::Outcome::number:
            return {};
        case TypedNumber::Outcome::foreignUnit:
            return called + " is in " + typedUnitsOf (def) + ", not" + quoted;
        case TypedNumber::Outcome::brokenNumber:
            return called + " needs a number without spaces inside it, not" + quoted;
        case TypedNumber::Outcome::noNumber:
            break;
    }
    return called + " needs a number, not" + quoted;
}

juce::String typedUnitsOf (const ParameterDef& def)
{
    juce::StringArray forms;
    for (const auto& u : typedUnits)
        if (std::strcmp (u.label, def.label) == 0)
            forms.add (u.shown);
    // An empty list gives an empty string and a single unit stands alone; the line below needs two
    // or more, as in "Hz, kHz or k".
    if (forms.size() < 2)
        return forms.joinIntoString ("");
    return forms.joinIntoString (", ", 0, forms.size() - 1) + " or " + forms[forms.size() - 1];
}

const ParameterDef* parameterNamed (const juce::String& name)
{
    // Folding both sides lets "high pass" find "highPass". The result points into the constant
    // table, so it stays valid and the caller must not free it.
    const auto wanted = folded (name.trim());
    for (const auto& def : parameterDefs)
        if (wanted == folded (def.id) || wanted == folded (def.name))
            return &def;
    return nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Parameters are added in row order, which is the order the host sees.
    for (const auto& def : parameterDefs)
    {
        // The 1 is JUCE's version hint, the same for every row.
        const juce::ParameterID id { def.id, 1 };
        switch (def.kind)
        {
            case ParamKind::room:
            {
                juce::StringArray names;
                for (auto* room : roomNames)
                    names.add (room);
                // The default is an index into names, so they must keep the order of roomNames,
                // which typedNumber also counts by.
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, def.name, names, (int) def.defaultValue));
                break;
            }
            case ParamKind::toggle:
                // The lock switches lack the automatable role, so they are added as not
                // automatable.
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    id, def.name, def.defaultValue > 0.5f,
                    juce::AudioParameterBoolAttributes().withAutomatable (def.has (role::automatable))));
                break;
            case ParamKind::percent:
            case ParamKind::number:
                // The text function outlives this call and holds def by reference. That works
                // because def is a row of the static table; a loop variable copied by value would
                // leave it dangling.
                layout.add (
                    std::make_unique<juce::AudioParameterFloat> (id, def.name, rangeOf (def), def.defaultValue,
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
