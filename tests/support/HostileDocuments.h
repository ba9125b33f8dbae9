#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace testing_support
{

// Documents from outside that must never change a setting, whether a host
// restores them as a saved state or the user opens them as a preset file.
struct HostileDocument
{
    const char* what;
    std::string text;
    // Refused whole; otherwise a readable Hearthvane state whose only child
    // would, if taken, put a non-finite or unreadable value into Size.
    bool refusedWhole;
};

inline std::string hearthvaneState (const std::string& children, const std::string& root = "HearthvaneState")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + children + "</" + root + ">";
}

// The same document as the framework's string, for tests that hand it to the framework.
inline juce::String stateXml (const juce::String& children, const juce::String& root = "HearthvaneState")
{
    return juce::String (hearthvaneState (children.toStdString(), root.toStdString()));
}

inline std::vector<HostileDocument> hostileDocuments()
{
    std::string junk;
    for (int i = 0; i < 3000; ++i)
        junk.push_back (static_cast<char> (i));
    const auto good = hearthvaneState ("<PARAM id=\"size\" value=\"60\"/>");
    return {
        { "truncated", good.substr (0, good.size() - 20), true },
        { "another plug-in's root", hearthvaneState ("<PARAM id=\"size\" value=\"60\"/>", "OtherPluginState"), true },
        { "not XML", "not xml at all", true },
        { "empty", "", true },
        { "binary junk", junk, true },
        { "duplicated attribute", hearthvaneState ("<PARAM id=\"size\" value=\"60\" value=\"70\"/>"), true },
        { "processing instruction", "<HearthvaneState><?x?><PARAM id=\"size\" value=\"60\"/></HearthvaneState>", true },
        { "recursive entity",
          "<!DOCTYPE HearthvaneState [<!ENTITY e \"&e;\">]><HearthvaneState><PARAM id=\"size\" value=\"&e;\"/></HearthvaneState>", true },
        { "cut inside a character", "<HearthvaneState><PARAM id=\"size\" value=\"1\xc3", true },
        { "nan", hearthvaneState ("<PARAM id=\"size\" value=\"nan\"/>"), false },
        { "another tag", hearthvaneState ("<Other id=\"size\" value=\"inf\"/>"), false },
        { "lower-case tag", hearthvaneState ("<param id=\"size\" value=\"-inf\"/>"), false },
        { "repeated, last one NaN", hearthvaneState ("<PARAM id=\"size\" value=\"-inf\"/><x id=\"size\" value=\"NaN\"/>"), false },
        { "overflowing exponent", hearthvaneState ("<PARAM id=\"size\" value=\"1e400\"/>"), false },
        { "hexadecimal", hearthvaneState ("<PARAM id=\"size\" value=\"0x1p3\"/>"), false },
        { "words", hearthvaneState ("<PARAM id=\"size\" value=\"far left\"/>"), false },
        { "no value", hearthvaneState ("<PARAM id=\"size\"/>"), false },
        { "nested", hearthvaneState ("<PARAM id=\"size\"><PARAM id=\"size\" value=\"nan\"/></PARAM>"), false },
    };
}

} // namespace testing_support
