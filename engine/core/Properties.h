// The engine's nested name/value text format and its in-memory tree, read
// from "game.config", ".form", theme and ".audio" files. A file is a nameless
// root namespace holding properties ("name = value", "name value") and
// child namespaces ("name id : parentId { ... }"); "${name} = value" defines
// a variable that a value of the form "${name}" reads. There is no writer:
// the tree changes in memory only through setString.
//
// Ownership: a namespace owns its children, its variables and its directory
// path. Strings returned by the getters live as long as the namespace and
// its tree are not changed. Main thread only.
//
// Bounds: namespaces nest at most 256 deep, and inheritance makes at most
// 65,536 namespaces, properties and variables (a namespace merged into
// another counts as one) holding at most 16 MiB of text in one file's tree;
// beyond either a file is malformed. A file is read in time linear in its
// size and in what its inheritance makes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gameplay {

class Stream;
class Vector3;
class Vector4;

class Properties {
public:
    // An empty nameless namespace (the configuration when there is no file).
    Properties();
    // Copies names, properties, directory path and the parent pointer, and
    // deep-copies the children (which point at their new owner); variables
    // are not copied.
    Properties(const Properties& copy);
    ~Properties();
    Properties& operator=(const Properties&) = delete;

    // Reads "path" or "path#id/id/...": the file's root namespace, or the
    // namespace reached by child ids, detached from the file (it no longer
    // sees variables defined above it). Null, after a warning, when the file
    // cannot be opened or a part of the id path is missing. An empty url and
    // a malformed file are fatal errors. The caller deletes the result.
    static Properties* create(const char* url);

    // Iteration over child namespaces and properties: after rewind (or the
    // end) the next call gives the first; null at the end.
    Properties* getNextNamespace();
    const char* getNextProperty();
    void rewind();

    // The first child whose namespace name (searchNames) or id equals `id`;
    // with recurse, each child's own children are searched before the next
    // child. Null when none.
    Properties* getNamespace(const char* id, bool searchNames = false, bool recurse = true) const;

    const char* getNamespace() const;  // the namespace name
    const char* getId() const;

    bool exists(const char* name) const;

    // The first property of that name, with a value of the form "${var}"
    // replaced by the variable; "${var}" as the name reads the variable.
    // A null name reads the property at the iterator. `defaultValue` when
    // missing.
    const char* getString(const char* name = nullptr, const char* defaultValue = nullptr) const;

    // True only for the exact value "true".
    bool getBool(const char* name = nullptr, bool defaultValue = false) const;
    // 0 when missing; a value that is not a number is a fatal error.
    int getInt(const char* name = nullptr) const;
    float getFloat(const char* name = nullptr) const;
    // "x, y, z" / "x, y, z, w"; false and zeros when missing or malformed.
    bool getVector3(const char* name, Vector3* out) const;
    bool getVector4(const char* name, Vector4* out) const;
    // "#RRGGBB" / "#RRGGBBAA".
    bool getColor(const char* name, Vector3* out) const;
    bool getColor(const char* name, Vector4* out) const;

    // The value as a file path: as given when that file exists, else below
    // the folder of the file this namespace or an ancestor was read from.
    bool getPath(const char* name, std::string* path) const;

    // With a name: replaces the first property of that name, or appends one.
    // With a null name: replaces the value at the iterator (false at the end).
    bool setString(const char* name, const char* value);

    // A deep copy without a parent; its children point at their new owner.
    // The caller deletes it.
    Properties* clone() const;

    // Warnings and zeroed output on malformed text; a null text gives false
    // and zeros without a warning. `out` may be null.
    static bool parseVector3(const char* str, Vector3* out);
    static bool parseVector4(const char* str, Vector4* out);
    static bool parseColor(const char* str, Vector3* out);
    static bool parseColor(const char* str, Vector4* out);

private:
    struct Property {
        std::string name;
        std::string value;
    };
    struct Variables;  // (name, value) pairs in order, with an index by name
    struct Lookup;     // indexes of the properties and children, built on first use
    struct Inheriting;

    Properties(const std::string& name, const std::string& id, const std::string& parentId, Properties* parent);
    // The copy above, keeping the variables of every copied namespace when
    // asked (inheritance moves namespaces that hold definitions).
    Properties(const Properties& copy, bool withVariables);

    void readProperties(Stream* stream);
    void setVariable(const std::string& name, const std::string& value);
    const char* getVariable(const std::string& name, const char* defaultValue) const;
    const std::string* findProperty(const char* name) const;
    void setDirectoryPath(const std::string& path);
    Properties* addChild(std::unique_ptr<Properties> child);
    Lookup& lookup();

    // Inheritance between namespaces, applied once after reading.
    void resolveInheritance(Properties* root, Inheriting& inheriting);
    void inheritFrom(const Properties& parent, Inheriting& inheriting);
    void mergeWith(const Properties& overrides, Inheriting& inheriting);
    // Merges `child` into the children of the same name and id, or appends
    // it: `owned` (holding `child`) is moved in, else a copy is made.
    void mergeChild(const Properties& child, std::unique_ptr<Properties>* owned, Inheriting& inheriting);
    int depthBelowRoot() const;
    int height() const;  // levels of namespaces below this one

    std::string _namespace;
    std::string _id;
    std::string _parentID;
    std::vector<Property> _properties;
    size_t _propertiesItr;  // NOT_STARTED, or the index last returned
    std::vector<std::unique_ptr<Properties>> _namespaces;
    size_t _namespacesItr;
    std::unique_ptr<Variables> _variables;
    std::unique_ptr<std::string> _dirPath;
    Properties* _parent;
    bool _inherited;  // the parent id has been dealt with (copied along)
    std::uint32_t _mark;  // its place in document order while inheritance is resolved
    std::unique_ptr<Lookup> _lookup;  // null until a merge or setString needs it
};

}  // namespace gameplay
