// One tinyxml2 document for the length of one load: entities left as they
// stand, whitespace kept, and the document gone on every path out.
#pragma once

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include <tinyxml2.h>

#include "os/os.h"

class ScopedXMLDocument {
public:
    ScopedXMLDocument() : document(std::make_unique<tinyxml2::XMLDocument>(false, tinyxml2::PRESERVE_WHITESPACE)) {}

    // Reads and parses the file; false when it is missing or malformed, with
    // why in `problem` when given: the system's reason ("No such file or
    // directory"; never waiting on a pipe in the file's place) or the parser's
    // with its line.
    bool loadFile(const std::string& path, std::string* problem = nullptr)
    {
        os::FileKind found;
        std::FILE* file = os::openRegularFile(path, found);
        if (!file) {
            if (problem)
                *problem = os::describeFileError(errno, found);
            return false;
        }
        const tinyxml2::XMLError result = document->LoadFile(file);
        std::fclose(file);
        if (result != tinyxml2::XML_SUCCESS && problem)
            *problem = document->ErrorStr() ? document->ErrorStr() : "it is not well-formed XML";
        return result == tinyxml2::XML_SUCCESS;
    }
    // For fuzzing and tests: the text in memory.
    bool parse(const char* text, size_t size) { return document->Parse(text, size) == tinyxml2::XML_SUCCESS; }

    tinyxml2::XMLDocument* get() const { return document.get(); }

private:
    std::unique_ptr<tinyxml2::XMLDocument> document;
};
