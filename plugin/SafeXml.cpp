#include "plugin/SafeXml.h"

#include <expat.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace hearthvane
{
namespace
{
// Children are kept in order beside their open parent and handed to it, in
// one pass from the back, when it closes: appending to an element walks its
// whole list of children, which would make reading take the square of the
// element count.
struct OpenElement
{
    juce::XmlElement* element;
    std::vector<std::unique_ptr<juce::XmlElement>> children;
};

struct Builder
{
    XML_Parser parser = nullptr;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> open;
    int elements = 0;
    bool refused = false;
    // Names repeat from element to element: each is checked and made once,
    // as an identifier, which the element takes without looking it up again.
    // An invalid name is remembered as a null identifier.
    std::unordered_map<std::string, juce::Identifier> names;
    std::string key;

    const juce::Identifier* nameFor (const char* name)
    {
        key.assign (name);
        auto at = names.find (key);
        if (at == names.end())
        {
            const auto text = juce::String::fromUTF8 (name);
            at = names.emplace (key, juce::XmlElement::isValidXmlName (text) ? juce::Identifier (text) : juce::Identifier()).first;
        }
        return at->second.isNull() ? nullptr : &at->second;
    }

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }
};

void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
{
    auto& b = *static_cast<Builder*> (userData);
    if (b.refused)
        return;
    const auto* tag = b.nameFor (name);
    if (++b.elements > XmlLimits::maxElements || (int) b.open.size() >= XmlLimits::maxDepth || tag == nullptr
        || (b.root != nullptr && b.open.empty()))
    {
        b.refuse();
        return;
    }

    auto element = std::make_unique<juce::XmlElement> (*tag);
    int count = 0;
    for (auto** a = attributes; a[0] != nullptr; a += 2)
    {
        const auto* attributeName = b.nameFor (a[0]);
        // Setting an attribute looks through those already set.
        if (++count > XmlLimits::maxAttributes || attributeName == nullptr)
        {
            b.refuse();
            return;
        }
        element->setAttribute (*attributeName, juce::String::fromUTF8 (a[1]));
    }

    auto* raw = element.get();
    if (b.root == nullptr)
        b.root = std::move (element);
    else
        b.open.back().children.push_back (std::move (element));
    b.open.push_back ({ raw, {} });
}

void XMLCALL endElement (void* userData, const XML_Char*)
{
    auto& b = *static_cast<Builder*> (userData);
    if (b.refused || b.open.empty())
        return;
    auto& closing = b.open.back();
    for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
        closing.element->prependChildElement (child->release());
    b.open.pop_back();
}

// A document type declaration is where entities and external references live;
// nothing Hearthvane reads has one.
void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<Builder*> (userData)->refuse();
}

void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                                const XML_Char*, const XML_Char*)
{
    static_cast<Builder*> (userData)->refuse();
}

void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*) { static_cast<Builder*> (userData)->refuse(); }
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* data, size_t size)
{
    if (data == nullptr || size == 0 || size > XmlLimits::maxBytes)
        return {};

    // The encoding is fixed: a declaration naming another one does not apply,
    // and bytes that are not UTF-8 are an error.
    const auto parser = XML_ParserCreate ("UTF-8");
    if (parser == nullptr)
        return {};

    Builder builder;
    builder.parser = parser;
    XML_SetUserData (parser, &builder);
    XML_SetElementHandler (parser, startElement, endElement);
    XML_SetStartDoctypeDeclHandler (parser, startDoctype);
    XML_SetEntityDeclHandler (parser, entityDeclaration);
    XML_SetProcessingInstructionHandler (parser, processingInstruction);
    XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse (parser, data, (int) size, XML_TRUE);
    XML_ParserFree (parser);

    if (status != XML_STATUS_OK || builder.refused || ! builder.open.empty())
        return {};
    return std::move (builder.root);
}

namespace
{
// Non-blocking, so that opening a pipe never waits for a writer; the type is
// checked on what was opened, not on the name.
int openUntrusted (const juce::File& file)
{
    if (file == juce::File())
        return -1;
    return ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

bool isAcceptable (int fd)
{
    struct stat info
    {};
    return ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 0
        && (unsigned long long) info.st_size <= XmlLimits::maxBytes;
}
} // namespace

bool isReadableUntrustedFile (const juce::File& file)
{
    const int fd = openUntrusted (file);
    if (fd < 0)
        return false;
    const bool ok = isAcceptable (fd);
    ::close (fd);
    return ok;
}

bool readUntrustedFile (const juce::File& file, juce::MemoryBlock& contents)
{
    const int fd = openUntrusted (file);
    if (fd < 0)
        return false;

    bool ok = false;
    struct stat info
    {};
    if (isAcceptable (fd) && ::fstat (fd, &info) == 0)
    {
        // Read no more than the limit, even if the file grows meanwhile.
        contents.setSize ((size_t) info.st_size + 1, false);
        size_t total = 0;
        for (;;)
        {
            const auto got = ::read (fd, static_cast<char*> (contents.getData()) + total, contents.getSize() - total);
            if (got < 0)
                break;
            if (got == 0)
            {
                ok = total > 0 && total <= XmlLimits::maxBytes;
                break;
            }
            total += (size_t) got;
            if (total == contents.getSize())
            {
                if (total > XmlLimits::maxBytes)
                    break;
                contents.setSize (std::min (XmlLimits::maxBytes + 1, total * 2), false);
            }
        }
        contents.setSize (total, false);
    }
    ::close (fd);
    if (! ok)
        contents.reset();
    return ok;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file)
{
    juce::MemoryBlock contents;
    if (! readUntrustedFile (file, contents))
        return {};
    return parseUntrustedXml (static_cast<const char*> (contents.getData()), contents.getSize());
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes[0] != 'V' || bytes[1] != 'C' || bytes[2] != '2' || bytes[3] != '!')
        return {};
    const auto length =
        (std::uint32_t) bytes[4] | ((std::uint32_t) bytes[5] << 8) | ((std::uint32_t) bytes[6] << 16) | ((std::uint32_t) bytes[7] << 24);
    // A length past the block's end is a damaged or cut-short state.
    if (length == 0 || length > (std::uint32_t) sizeInBytes - 8)
        return {};
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    // The text ends at the length field or a zero byte, whichever comes
    // first, as the framework reads it.
    const auto textLength = ::strnlen (text, (size_t) length);
    return parseUntrustedXml (text, textLength);
}

} // namespace hearthvane
