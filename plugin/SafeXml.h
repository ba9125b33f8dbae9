#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace hearthvane
{

// Limits for XML that comes from outside: saved states, preset files and the
// settings file. A file that Hearthvane writes is about 2 KB and three levels deep.
struct XmlLimits
{
    static constexpr size_t maxBytes = 4 * 1024 * 1024;
    static constexpr int maxDepth = 16;
    static constexpr int maxElements = 20000;
    static constexpr int maxAttributes = 64; // on one element
};

// Parses untrusted XML text with expat. The text must be well-formed UTF-8
// within XmlLimits, with no document type declaration (so no entities beyond
// the five predefined ones) and no processing instructions; a duplicated
// attribute is a well-formedness error. Reading takes time in proportion to
// the text's size. Text content and comments are dropped:
// every reader here uses elements and attributes only. Returns null on refusal.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* data, size_t size);

// Reads a whole file for parsing: only a regular file (links followed) no
// larger than XmlLimits::maxBytes, opened without blocking, so that a pipe, a
// device, a folder, a dangling or looping link or a huge file is refused at once.
bool readUntrustedFile (const juce::File& file, juce::MemoryBlock& contents);

// Whether readUntrustedFile would accept the file, without reading it.
bool isReadableUntrustedFile (const juce::File& file);

// Both of the above.
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file);

// The framework's XML data block ("VC2!", a little-endian length, the text),
// decoded without the framework's parser.
std::unique_ptr<juce::XmlElement> parseUntrustedXmlBlock (const void* data, int sizeInBytes);

} // namespace hearthvane
