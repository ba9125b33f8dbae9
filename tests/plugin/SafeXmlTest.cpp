/*
 * Checks which XML the parser for outside data accepts, through its three ways in: raw bytes, the
 * framework's binary state block and a file on disk. Accepted input is compared with the element
 * tree it was written from, and refused input must give a null pointer. The byte cases go through
 * a small wrapper that passes pointer and length. The file cases build their own directory of odd
 * files, try them and then delete the directory. The limits on depth, elements, attributes and
 * bytes come from the code under test, so the oversized inputs follow when those change.
 */
#include "plugin/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>


using namespace hearthvane;

namespace
{
// The length comes from the string object and not from a terminator, so a text with a zero byte in
// the middle reaches the parser whole.
std::unique_ptr<juce::XmlElement> parse (const std::string& text) { return parseUntrustedXml (text.data(), text.size()); }

juce::File scratch()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("xml-scratch");
    dir.createDirectory();
    return dir;
}
} // namespace

TEST (SafeXml, ReadsWhatTheFrameworkWrites)
{
    juce::XmlElement root ("HearthvaneState");
    auto* child = root.createNewChildElement ("PARAM");
    child->setAttribute ("id", "size");
    child->setAttribute ("value", 120.5);
    root.createNewChildElement ("PARAM")->setAttribute ("id", "s\u00e4\u00df \"<&>\"");
    const auto text = root.toString().toStdString();

    const auto parsed = parse (text);
    ASSERT_NE (parsed, nullptr);
    // The false means that the order of attributes counts as well, so the parser has to keep them
    // as written.
    EXPECT_TRUE (parsed->isEquivalentTo (&root, false));
    // Comments, character references and the five predefined entities are fine.
    const auto withExtras = parse ("<?xml version=\"1.0\"?><!-- saved --><A b=\"&lt;&#65;&amp;\">text<C/></A>");
    ASSERT_NE (withExtras, nullptr);
    EXPECT_EQ (withExtras->getStringAttribute ("b"), "<A&");
    // JUCE stores text as a child too, so a count of one for "text<C/>" means the text beside C
    // left no child.
    EXPECT_EQ (withExtras->getNumChildElements(), 1);

    // Nested children keep their order, however many there are.
    juce::XmlElement big ("a");
    // The i % 3 gives b elements with 0, 1 or 2 children in turn: 3000 c elements in all, 6001
    // elements with the root. The document must stay within the parser's element limit.
    for (int i = 0; i < 3000; ++i)
    {
        auto* b = big.createNewChildElement ("b");
        b->setAttribute ("n", i);
        for (int j = 0; j < i % 3; ++j)
            b->createNewChildElement ("c")->setAttribute ("m", j);
    }
    const auto bigParsed = parse (big.toString().toStdString());
    ASSERT_NE (bigParsed, nullptr);
    EXPECT_TRUE (bigParsed->isEquivalentTo (&big, false));
}

TEST (SafeXml, RefusesWhatTheFrameworkParserMishandles)
{
    // One level over the limit, with every tag closed, so depth is the only reason to refuse it.
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < XmlLimits::maxDepth + 1; ++i)
            s += "<a>";
        for (int i = 0; i < XmlLimits::maxDepth + 1; ++i)
            s += "</a>";
        return s;
    }();
    const std::string many = [] {
        std::string s = "<a>";
        for (int i = 0; i < XmlLimits::maxElements + 1; ++i)
            s += "<b/>";
        return s + "</a>";
    }();
    // The names differ (v0, v1, ...), so the number of attributes is tested and not the rule
    // against duplicates.
    const std::string crowded = [] {
        std::string s = "<a";
        for (int i = 0; i < XmlLimits::maxAttributes + 1; ++i)
            s += " v" + std::to_string (i) + "=\"1\"";
        return s + "/>";
    }();
    // The case with \0 gives its length of 12 explicitly, because a string built from the bare
    // literal would stop at the zero byte.
    const std::string cases[] {
        "<HearthvaneState><?x?>a</HearthvaneState>", // looped forever
        "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a v=\"&e;\"/>", // recursed until the stack broke
        std::string ("<HearthvaneState><PARAM id=\"\xc3"), // ends inside a UTF-8 sequence
        std::string ("<a v=\"\xe2\x82\"/>"), // a cut sequence inside a value
        std::string ("<a v=\"\xff\xfe\"/>"), // not UTF-8 at all
        "<!DOCTYPE a [<!ENTITY b \"x\"><!ENTITY c \"&b;&b;&b;&b;\">]><a v=\"&c;\"/>", // entity expansion
        "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", // external reference
        "<a v=\"&undefined;\"/>",
        "<PARAM id=\"lockOutput\" value=\"0\" value=\"1\"/>", // duplicated attribute
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xe9\"/>", // another encoding
        "<a></b>",
        "<a>",
        "",
        "   ",
        "<a/><b/>",
        "<a/>trailing<",
        std::string ("<a v=\"x\0y\"/>", 12),
        deep,
        many,
        crowded,
    };
    // The message is cut to 80 characters because the generated cases are very long.
    for (const auto& c : cases)
        EXPECT_EQ (parse (c), nullptr) << c.substr (0, 80);
    EXPECT_EQ (parseUntrustedXml (nullptr, 10), nullptr);
}

TEST (SafeXml, FrameworkDataBlock)
{
    juce::XmlElement root ("HearthvaneState");
    root.setAttribute ("x", 1);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    const auto parsed = parseUntrustedXmlBlock (block.getData(), (int) block.getSize());
    ASSERT_NE (parsed, nullptr);
    EXPECT_TRUE (parsed->isEquivalentTo (&root, false));

    // The length field is checked against the block, not believed: one that
    // runs past the block's end is a damaged block.
    auto lying = block;
    // The length is little-endian in bytes 4 to 7. Setting byte 6 to 0x7f makes it at least
    // 0x7f0000, over eight million, for a block of a few dozen bytes.
    static_cast<unsigned char*> (lying.getData())[6] = 0x7f;
    EXPECT_EQ (parseUntrustedXmlBlock (lying.getData(), (int) lying.getSize()), nullptr);
    // Eight bytes hold the magic and the length field but no text at all.
    EXPECT_EQ (parseUntrustedXmlBlock (block.getData(), 8), nullptr);
    EXPECT_EQ (parseUntrustedXmlBlock (block.getData(), 20), nullptr); // cut short
    EXPECT_EQ (parseUntrustedXmlBlock (nullptr, 100), nullptr);
}

TEST (SafeXml, OnlyRegularFilesOfASaneSizeAreRead)
{
    const auto dir = scratch();
    const auto good = dir.getChildFile ("good.xml");
    good.replaceWithText ("<a/>");
    const auto fifo = dir.getChildFile ("pipe.xml");
    // Opening a pipe for reading normally waits for a writer, so a reader that opened it without
    // looking at its type first would hang the test here.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto dangling = dir.getChildFile ("dangling.xml");
    ASSERT_TRUE (dir.getChildFile ("nowhere").createSymbolicLink (dangling, true));
    const auto loop = dir.getChildFile ("loop.xml");
    // The link names itself, so following it ends in an error and not at a file.
    ASSERT_EQ (::symlink (loop.getFullPathName().toRawUTF8(), loop.getFullPathName().toRawUTF8()), 0);
    const auto huge = dir.getChildFile ("huge.xml");
    {
        // The inner scope closes the stream, so all bytes are on disk before the size is looked
        // at. The file is one byte over the limit.
        juce::FileOutputStream out (huge);
        out.writeRepeatedByte (' ', XmlLimits::maxBytes + 1);
    }
    const auto empty = dir.getChildFile ("empty.xml");
    empty.create();
    const auto link = dir.getChildFile ("link.xml");
    ASSERT_TRUE (good.createSymbolicLink (link, true));

    EXPECT_NE (parseUntrustedXmlFile (good), nullptr);
    EXPECT_NE (parseUntrustedXmlFile (link), nullptr); // links to regular files are followed
    // None of these may block (a pipe without a writer) or be read.
    for (const auto& f : { fifo, dangling, loop, huge, empty, dir, juce::File ("/dev/zero"), juce::File ("/dev/null"), juce::File() })
    {
        EXPECT_FALSE (isReadableUntrustedFile (f)) << f.getFullPathName();
        EXPECT_EQ (parseUntrustedXmlFile (f), nullptr) << f.getFullPathName();
    }
    dir.deleteRecursively();
}
