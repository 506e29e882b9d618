#include "XmlText.h"

#include <cerrno>
#include <cstdio>

#include <tinyxml2.h>

#include "Log.h"
#include "os/os.h"

bool loadXmlDocument(const std::string& path, tinyxml2::XMLDocument& document, std::string* why)
{
    // Never waits on a pipe or a device standing in a file's place.
    os::FileKind found = os::FileKind::File;
    std::FILE* stream = os::openRegularFile(path, found);
    if (!stream) {
        if (why)
            *why = os::describeFileError(errno, found);
        return false;
    }
    if (why)
        why->clear();
    return loadXmlDocumentFrom(stream, document);
}

bool loadXmlDocumentFrom(std::FILE* stream, tinyxml2::XMLDocument& document)
{
    const bool parsed = document.LoadFile(stream) == tinyxml2::XML_SUCCESS;
    std::fclose(stream);
    return parsed;
}

std::string nodeText(const tinyxml2::XMLNode& node)
{
    const tinyxml2::XMLNode* child = node.FirstChild();
    if (!child || !child->Value())
        return {};
    return child->Value();
}

bool isElementNamed(const tinyxml2::XMLNode& node, const char* name)
{
    const tinyxml2::XMLElement* element = node.ToElement();
    return element && element->Name() && std::string(element->Name()) == name;
}

void logUnknownNode(const tinyxml2::XMLNode& node)
{
    Log::error("Unknown node type: %s", node.Value() ? node.Value() : "");
}

std::string escapeXml(const std::string& value)
{
    std::string out;
    out.reserve(value.size() + 8);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Text-mode writing would turn "\n" into CR LF, and the reader folds
        // CR LF and lone CR into "\n"; references survive both.
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case ' ':
        case '\t':
            // The reader skips white space before deciding what a node is, so
            // a value that starts with blanks would lose them.
            if (i == 0)
                out += c == ' ' ? "&#32;" : "&#9;";
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

void appendElementLine(std::string& out, const char* indent, const char* tag, const std::string& value)
{
    out += indent;
    out += '<';
    out += tag;
    out += '>';
    out += escapeXml(value);
    out += "</";
    out += tag;
    out += ">\n";
}
