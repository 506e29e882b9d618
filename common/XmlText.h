// Small pieces both programs use with the scene and zone files: reading an
// element's text as the model defines it, and writing values as XML
// character data. The files are written by hand, line by line, never through
// tinyxml2.
#pragma once

#include <cstdio>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLNode;
}

// Parses a file (path resolved as the OS layer does, default tinyxml2
// settings). False when it cannot be opened, is no regular file (a pipe in
// its place is never waited on) or is not well-formed; `why`, when given,
// then says in words why it could not be opened ("" when it opened).
bool loadXmlDocument(const std::string& path, tinyxml2::XMLDocument& document, std::string* why = nullptr);
// Parses what an open stream holds (default tinyxml2 settings), then closes
// it. False when it is not well-formed.
bool loadXmlDocumentFrom(std::FILE* stream, tinyxml2::XMLDocument& document);

// The text of a child element: the value of its first child node, or "" when
// it has none.
std::string nodeText(const tinyxml2::XMLNode& node);

// True when the node is an element with exactly this name (case-sensitive).
bool isElementNamed(const tinyxml2::XMLNode& node, const char* name);

// Logs "Unknown node type: %s" with the node's value (an element's name, a
// comment's or a text's content).
void logUnknownNode(const tinyxml2::XMLNode& node);

// The value as XML character data that tinyxml2 reads back byte for byte:
// markup characters and quotes become entities; line ends, and white space at
// the start (which the reader would drop), become character references.
std::string escapeXml(const std::string& value);

// Appends "<indent><tag>escaped value</tag>\n". Values are written whole,
// however long.
void appendElementLine(std::string& out, const char* indent, const char* tag, const std::string& value);
