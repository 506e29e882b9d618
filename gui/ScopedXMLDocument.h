// One tinyxml2 document for the length of one load: entities left as they
// stand, whitespace kept, and the document gone on every path out.
#pragma once

#include <memory>
#include <string>

#include <tinyxml2.h>

class ScopedXMLDocument {
public:
    ScopedXMLDocument() : document(std::make_unique<tinyxml2::XMLDocument>(false, tinyxml2::PRESERVE_WHITESPACE)) {}

    // Reads and parses the file; false when it is missing or malformed.
    bool loadFile(const std::string& path) { return document->LoadFile(path.c_str()) == tinyxml2::XML_SUCCESS; }
    // For fuzzing and tests: the text in memory.
    bool parse(const char* text, size_t size) { return document->Parse(text, size) == tinyxml2::XML_SUCCESS; }

    tinyxml2::XMLDocument* get() const { return document.get(); }

private:
    std::unique_ptr<tinyxml2::XMLDocument> document;
};
