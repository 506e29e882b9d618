#include "core/Properties.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/Base.h"
#include "core/FileSystem.h"
#include "math/Vector3.h"
#include "math/Vector4.h"

namespace gameplay {

namespace {

constexpr size_t NOT_STARTED = static_cast<size_t>(-1);
// A longer line is read as several lines.
constexpr int LINE_CAPACITY = 2048;
constexpr size_t MAX_VARIABLE_NAME = 255;
// Namespaces below the root, at most, after reading and after inheritance,
// and parents a namespace waits on. Lookups, copies, inheritance and
// destruction recurse that deep; the bound keeps a hostile file from
// running them out of stack.
constexpr int MAX_NESTING = 256;
constexpr const char* NESTED_TOO_DEEP = "Error parsing properties file: namespaces nested more than %d deep.";
// What inheritance may make in one file's tree: namespaces, properties and
// variables (merges of one namespace into another count too), and the bytes
// of their names, ids and values. Each copy can hold copies, so a few
// hundred bytes of parents inheriting parents, or a few kilobytes of
// variables carried along by the copies, would otherwise make gigabytes.
constexpr size_t MAX_INHERITED = 65536;
constexpr size_t MAX_INHERITED_BYTES = size_t(16) << 20;
// Namespaces whose parent ids form a cycle, named one warning each; the
// rest of a file's are counted in one more. A warning is three writes to
// the standard error stream: a file of many such namespaces would
// otherwise spend its load writing them.
constexpr size_t CYCLES_NAMED = 5;
constexpr const char* WHITESPACE = " \t\n\v\f\r";

bool isWhiteSpace(char c) { return c != '\0' && std::strchr(WHITESPACE, c) != nullptr; }

std::string trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(WHITESPACE);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(WHITESPACE);
    return std::string(text.substr(first, last - first + 1));
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "${name}": a variable definition when it is a property name, a variable
// reference when it is a value.
bool isVariableForm(std::string_view text)
{
    return text.size() >= 4 && startsWith(text, "${") && text.back() == '}';
}

// The name between the braces, bounded so that definitions and references
// of an overlong name agree.
std::string variableName(std::string_view text)
{
    return std::string(text.substr(2, std::min(text.size() - 3, MAX_VARIABLE_NAME)));
}

enum class ColorText { Valid, Missing, NotColorString, BadDigits };

// "#" followed by exactly `digits` hexadecimal digits, nothing else.
ColorText scanColor(const char* text, size_t digits, unsigned int* color)
{
    if (!text)
        return ColorText::Missing;
    if (std::strlen(text) != digits + 1 || text[0] != '#')
        return ColorText::NotColorString;
    for (const char* c = text + 1; *c; ++c)
        if (!std::isxdigit(static_cast<unsigned char>(*c)))
            return ColorText::BadDigits;
    *color = static_cast<unsigned int>(std::strtoul(text + 1, nullptr, 16));
    return ColorText::Valid;
}

// A stream's bytes taken a piece at a time, so that the reader can look at
// the next character before it decides what a line is without stepping the
// stream back: each step back was a seek and a system call, at nearly
// every line, and a stream that cannot seek could not be read at all.
class LookAhead {
public:
    explicit LookAhead(Stream* stream) : _stream(stream), _piece(new char[PIECE]) {}

    // Passes over white space, line ends included; false when the stream
    // ran out first.
    bool skipWhiteSpace()
    {
        for (;;) {
            while (_next < _end) {
                if (!isWhiteSpace(_piece[_next]))
                    return true;
                ++_next;
            }
            if (!fill())
                return false;
        }
    }

    // Passes over white space and takes the character after it when it
    // is `c`.
    bool takeAfterWhiteSpace(char c)
    {
        if (!skipWhiteSpace() || _piece[_next] != c)
            return false;
        ++_next;
        return true;
    }

    // As the C library reads a line: at most capacity - 1 characters,
    // through the first line feed, then a terminating NUL. False when
    // nothing is left, or when the stream failed within the line.
    bool readLine(char* line, int capacity)
    {
        size_t length = 0;
        const size_t most = static_cast<size_t>(capacity) - 1;
        while (length < most) {
            if (_next == _end && !fill()) {
                if (length == 0 || _failed)
                    return false;
                break;
            }
            const size_t wanted = std::min(most - length, _end - _next);
            const char* start = _piece.get() + _next;
            const void* feed = std::memchr(start, '\n', wanted);
            const size_t count = feed ? static_cast<const char*>(feed) - start + 1 : wanted;
            std::memcpy(line + length, start, count);
            length += count;
            _next += count;
            if (feed)
                break;
        }
        line[length] = '\0';
        return true;
    }

    // The stream ran out at its end, not through a read error.
    bool ended() const { return _drained && !_failed; }

private:
    static constexpr size_t PIECE = 64 * 1024;

    // The next piece; false when the stream had nothing more.
    bool fill()
    {
        if (_drained)
            return false;
        _next = 0;
        _end = _stream->read(_piece.get(), 1, PIECE);
        if (_end < PIECE) {
            // A short read is the end or an error; the stream tells which
            // once, here.
            _drained = true;
            _failed = !_stream->eof();
        }
        return _end > 0;
    }

    Stream* _stream;
    std::unique_ptr<char[]> _piece;
    size_t _next = 0, _end = 0;  // the unread part of the piece
    bool _drained = false;
    bool _failed = false;
};

// What a copy makes: namespaces, properties and variables, and their text.
struct Amount {
    size_t items = 0;
    size_t bytes = 0;

    void add(const std::string& name, const std::string& value)
    {
        ++items;
        bytes += name.size() + value.size();
    }

    Amount& operator+=(const Amount& other)
    {
        items += other.items;
        bytes += other.bytes;
        return *this;
    }
};

}  // namespace

// Variables in the order they were defined, found by name through an index.
// A namespace defines a name once: a second definition updates the first.
struct Properties::Variables {
    std::vector<std::pair<std::string, std::string>> list;
    std::unordered_map<std::string, size_t> index;  // name -> position in list

    std::string* find(const std::string& name)
    {
        const auto found = index.find(name);
        return found == index.end() ? nullptr : &list[found->second].second;
    }

    void set(const std::string& name, const std::string& value)
    {
        if (std::string* known = find(name)) {
            *known = value;
            return;
        }
        index.emplace(name, list.size());
        list.emplace_back(name, value);
    }
};

// What setString and merges look up by name, kept in step with the lists
// once built, so that neither scans a long namespace for every entry.
struct Properties::Lookup {
    std::unordered_map<std::string, size_t> firstProperty;          // name -> position
    std::unordered_map<std::string, std::vector<size_t>> children;  // key -> positions, in order

    // Names and ids come from lines of text, which hold no NUL.
    static std::string key(const Properties& space) { return space._namespace + '\0' + space._id; }
};

// The state of inheritance while one file's tree is resolved.
struct Properties::Inheriting {
    Inheriting() = default;
    Inheriting(const Inheriting&) = delete;
    Inheriting& operator=(const Inheriting&) = delete;

    // Document order, the order a search from the root meets namespaces in.
    // Each namespace has two marks on one list: its start, then the marks
    // of everything below it, then its end. Labels increase along the list;
    // an insertion without room relabels a range of neighbours (amortised
    // logarithmic in the list), so telling which of two namespaces comes
    // first, or whether one holds the other, compares labels at any depth.
    struct Mark {
        std::uint64_t label;
        std::uint32_t before, after;
    };
    static constexpr std::uint32_t NONE = UINT32_MAX;
    static constexpr int LABEL_BITS = 62;
    std::vector<Mark> marks;  // a namespace's start at its _mark, its end next to it

    std::uint64_t start(const Properties* space) const { return marks[space->_mark].label; }
    std::uint64_t end(const Properties* space) const { return marks[space->_mark + 1].label; }
    bool holds(const Properties* outer, const Properties* inner) const
    {
        return start(outer) < start(inner) && start(inner) < end(outer);
    }

    struct DepthFirst {
        const Inheriting* inheriting;
        bool operator()(const Properties* a, const Properties* b) const
        {
            return inheriting->start(a) < inheriting->start(b);
        }
    };
    using Ordered = std::set<Properties*, DepthFirst>;

    // The namespaces whose parents are being resolved.
    std::set<const Properties*, DepthFirst> waiting{DepthFirst{this}};
    // Everything copied so far, counted before it is copied.
    Amount made;
    // Namespaces that cannot inherit: their parent ids form a cycle.
    size_t cycles = 0;
    // Every namespace below the root with an id, by id, each id's in
    // document order, so a parent is found as a search from the root would
    // find it without searching. Built at the first search.
    std::unordered_map<std::string, Ordered> byId;
    bool indexed = false;

    // A fatal error when the amount would take inheritance past its bounds.
    void make(const Amount& amount)
    {
        made += amount;
        if (made.items > MAX_INHERITED)
            ENGINE_FATAL("Error parsing properties file: inheritance makes more than %zu namespaces, properties "
                         "and variables.",
                         MAX_INHERITED);
        if (made.bytes > MAX_INHERITED_BYTES)
            ENGINE_FATAL("Error parsing properties file: inheritance makes more than %zu bytes of names and values.",
                         MAX_INHERITED_BYTES);
    }

    // What the namespace's own properties make, and its variables when
    // they go along.
    static Amount contentOf(const Properties& space, bool withVariables)
    {
        Amount amount;
        for (const Property& property : space._properties)
            amount.add(property.name, property.value);
        if (withVariables && space._variables)
            for (const auto& [name, value] : space._variables->list)
                amount.add(name, value);
        return amount;
    }

    // What copies of the namespace's children make, with everything below them.
    static Amount amountBelow(const Properties& space)
    {
        Amount amount;
        for (const auto& child : space._namespaces)
            amount += amountOf(*child);
        return amount;
    }

    // What a copy of the namespace makes, with everything below it.
    static Amount amountOf(const Properties& space)
    {
        Amount amount = contentOf(space, true);
        amount.add(space._namespace, space._id);
        amount.bytes += space._parentID.size();
        amount += amountBelow(space);
        return amount;
    }

    // The first namespace below the root with that id, in document order;
    // null when none.
    Properties* find(Properties* root, const std::string& id)
    {
        if (!indexed) {
            index(root);
            indexed = true;
        }
        const auto found = byId.find(id);
        return found == byId.end() || found->second.empty() ? nullptr : *found->second.begin();
    }

    // True when inheriting `parent` would copy without end: `parent` is the
    // namespace or holds it, or is or holds a namespace whose own parent is
    // still being resolved (its copy would delete namespaces in use).
    bool wouldCycle(const Properties* space, const Properties* parent) const
    {
        if (parent == space || holds(parent, space))
            return true;
        // The first waiting namespace at or after the parent's start is the
        // one it holds, if it holds any.
        const auto first = waiting.lower_bound(parent);
        return first != waiting.end() && (*first == parent || holds(parent, *first));
    }

    // The copy `space`, with everything below it, placed in document order
    // right after the mark `at` and indexed. Returns its end mark.
    std::uint32_t place(Properties* space, std::uint32_t at)
    {
        space->_mark = newMarks();
        insertAfter(at, space->_mark);
        indexOne(space);
        at = space->_mark;
        for (const auto& child : space->_namespaces)
            at = place(child.get(), at);
        insertAfter(at, space->_mark + 1);
        return space->_mark + 1;
    }

    // The mark after which a child appended to `space` goes.
    std::uint32_t lastBelow(const Properties* space) const { return marks[space->_mark + 1].before; }

    // The namespace and everything below it, before they are deleted.
    void remove(const Properties* space)
    {
        const auto ids = byId.find(space->_id);
        if (ids != byId.end())
            ids->second.erase(const_cast<Properties*>(space));
        for (const auto& child : space->_namespaces)
            remove(child.get());
        unlink(space->_mark);
        unlink(space->_mark + 1);
    }

private:
    // Marks the whole tree in document order, evenly spread over the
    // labels, and indexes it.
    void index(Properties* root)
    {
        std::vector<std::uint32_t> order;
        number(root, order);
        const std::uint64_t spacing = (std::uint64_t(1) << LABEL_BITS) / (order.size() + 1);
        for (size_t i = 0; i < order.size(); ++i) {
            Mark& mark = marks[order[i]];
            mark.label = spacing * (i + 1);
            mark.before = i > 0 ? order[i - 1] : NONE;
            mark.after = i + 1 < order.size() ? order[i + 1] : NONE;
        }
        indexBelow(root);
    }

    void number(Properties* space, std::vector<std::uint32_t>& order)
    {
        space->_mark = newMarks();
        order.push_back(space->_mark);
        for (const auto& child : space->_namespaces)
            number(child.get(), order);
        order.push_back(space->_mark + 1);
    }

    void indexBelow(Properties* space)
    {
        for (const auto& child : space->_namespaces) {
            indexOne(child.get());
            indexBelow(child.get());
        }
    }

    void indexOne(Properties* space)
    {
        if (space->_id.empty())
            return;
        // Mostly the last of its id so far (the whole tree is indexed in
        // document order): then the hint saves the search.
        Ordered& ordered = byId.try_emplace(space->_id, DepthFirst{this}).first->second;
        ordered.insert(ordered.end(), space);
    }

    std::uint32_t newMarks()
    {
        marks.push_back({0, NONE, NONE});
        marks.push_back({0, NONE, NONE});
        return static_cast<std::uint32_t>(marks.size() - 2);
    }

    // Links the unlinked mark `fresh` right after `at`, which is never the
    // last mark: the root's end comes after everything inserted.
    void insertAfter(std::uint32_t at, std::uint32_t fresh)
    {
        if (marks[marks[at].after].label - marks[at].label < 2)
            makeRoomAfter(at);
        const std::uint32_t next = marks[at].after;
        marks[fresh].label = marks[at].label + (marks[next].label - marks[at].label) / 2;
        marks[fresh].before = at;
        marks[fresh].after = next;
        marks[at].after = fresh;
        marks[next].before = fresh;
    }

    // Spreads the marks of the smallest aligned range of labels around
    // `at` that is sparse enough, one more mark counted, evenly over it:
    // a range of 2^i labels may hold (4/3)^i marks. The whole span takes
    // any number of marks this process can hold.
    void makeRoomAfter(std::uint32_t at)
    {
        const std::uint64_t label = marks[at].label;
        std::uint32_t first = at, last = at;
        std::uint64_t count = 1;
        double sparse = 1.0;
        for (int bits = 1;; ++bits) {
            sparse *= 4.0 / 3.0;
            const std::uint64_t size = std::uint64_t(1) << bits;
            const std::uint64_t base = label & ~(size - 1);
            while (marks[first].before != NONE && marks[marks[first].before].label >= base) {
                first = marks[first].before;
                ++count;
            }
            while (marks[last].after != NONE && marks[marks[last].after].label - base < size) {
                last = marks[last].after;
                ++count;
            }
            if (double(count + 1) <= sparse || bits == LABEL_BITS) {
                const std::uint64_t spacing = size / (count + 1);
                std::uint64_t next = base;
                for (std::uint32_t mark = first;; mark = marks[mark].after) {
                    marks[mark].label = next;
                    next += spacing;
                    if (mark == last)
                        break;
                }
                return;
            }
        }
    }

    void unlink(std::uint32_t mark)
    {
        const Mark& gone = marks[mark];
        if (gone.before != NONE)
            marks[gone.before].after = gone.after;
        if (gone.after != NONE)
            marks[gone.after].before = gone.before;
    }
};

Properties::Properties() : Properties(std::string(), std::string(), std::string(), nullptr) {}

Properties::Properties(const std::string& name, const std::string& id, const std::string& parentId, Properties* parent)
    : _namespace(name),
      _id(id),
      _parentID(parentId),
      _propertiesItr(NOT_STARTED),
      _namespacesItr(NOT_STARTED),
      _parent(parent),
      _inherited(false),
      _mark(0)
{
}

Properties::Properties(const Properties& copy) : Properties(copy, false) {}

Properties::Properties(const Properties& copy, bool withVariables)
    : _namespace(copy._namespace),
      _id(copy._id),
      _parentID(copy._parentID),
      _properties(copy._properties),
      _propertiesItr(NOT_STARTED),
      _namespacesItr(NOT_STARTED),
      _parent(copy._parent),
      _inherited(copy._inherited),
      _mark(0)
{
    if (copy._dirPath)
        _dirPath = std::make_unique<std::string>(*copy._dirPath);
    if (withVariables && copy._variables)
        _variables = std::make_unique<Variables>(*copy._variables);
    for (const auto& child : copy._namespaces)
        addChild(std::unique_ptr<Properties>(new Properties(*child, withVariables)));
}

Properties::~Properties() = default;

Properties* Properties::addChild(std::unique_ptr<Properties> child)
{
    child->_parent = this;
    if (_lookup)
        _lookup->children[Lookup::key(*child)].push_back(_namespaces.size());
    _namespaces.push_back(std::move(child));
    return _namespaces.back().get();
}

Properties::Lookup& Properties::lookup()
{
    if (!_lookup) {
        _lookup = std::make_unique<Lookup>();
        for (size_t i = 0; i < _properties.size(); ++i)
            _lookup->firstProperty.emplace(_properties[i].name, i);
        for (size_t i = 0; i < _namespaces.size(); ++i)
            _lookup->children[Lookup::key(*_namespaces[i])].push_back(i);
    }
    return *_lookup;
}

// Walks "id/id/..." down from the root by child ids. Null, after a warning,
// when a part is missing.
static Properties* getPropertiesFromNamespacePath(Properties* properties, const std::vector<std::string>& path)
{
    for (const std::string& id : path) {
        properties->rewind();
        Properties* next = nullptr;
        while ((next = properties->getNextNamespace()) != nullptr)
            if (id == next->getId())
                break;
        if (!next) {
            ENGINE_WARN("Failed to load properties object from url.");
            return nullptr;
        }
        properties = next;
    }
    return properties;
}

Properties* Properties::create(const char* url)
{
    if (!url || !*url)
        ENGINE_FATAL("Attempting to create a Properties object from an empty URL!");

    const std::string text = url;
    const size_t hash = text.rfind('#');
    const std::string filePath = text.substr(0, hash);
    std::vector<std::string> namespacePath;
    if (hash != std::string::npos) {
        size_t start = hash + 1;
        while (start <= text.size()) {
            size_t end = text.find('/', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                namespacePath.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }

    std::unique_ptr<Stream> stream(FileSystem::open(filePath.c_str(), FileSystem::READ));
    if (!stream) {
        ENGINE_WARN("Failed to open file '%s'.", filePath.c_str());
        return nullptr;
    }

    std::unique_ptr<Properties> root(new Properties());
    root->readProperties(stream.get());
    Inheriting inheriting;
    root->resolveInheritance(root.get(), inheriting);
    stream->close();

    Properties* selected = getPropertiesFromNamespacePath(root.get(), namespacePath);
    if (!selected) {
        ENGINE_WARN("Failed to load properties from url '%s'.", url);
        return nullptr;
    }
    Properties* result = selected == root.get() ? root.release() : selected->clone();
    result->setDirectoryPath(FileSystem::getDirectoryName(filePath.c_str()));
    return result;
}

void Properties::readProperties(Stream* stream)
{
    char line[LINE_CAPACITY];
    bool inComment = false;
    Properties* current = this;  // the namespace being filled
    int depth = 0;               // of `current` below this one
    LookAhead source(stream);

    for (;;) {
        // The end of the stream ends every open namespace.
        if (!source.skipWhiteSpace() && source.ended())
            return;
        if (!source.readLine(line, LINE_CAPACITY))
            ENGINE_FATAL("Error reading line from file.");
        const std::string_view text(line);
        const std::string_view untrailed = text.substr(0, text.find_last_not_of(WHITESPACE) + 1);

        // A comment ends at a line that begins or ends with "*/"; the line
        // that opens one is ignored whole, even when it also closes it.
        if (inComment) {
            if (startsWith(text, "*/") || untrailed.ends_with("*/"))
                inComment = false;
            continue;
        }
        if (startsWith(text, "/*")) {
            inComment = true;
            continue;
        }
        if (startsWith(text, "//"))
            continue;

        const size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            const std::string name = trim(text.substr(0, equals));
            if (name.empty())
                ENGINE_FATAL("Error parsing properties file: attribute without name.");
            const std::string_view rawValue = text.substr(equals + 1);
            if (rawValue.empty())
                ENGINE_FATAL("Error parsing properties file: attribute with name ('%s') but no value.", name.c_str());
            const std::string value = trim(rawValue);
            if (isVariableForm(name))
                current->setVariable(variableName(name), value);
            else
                current->_properties.push_back({name, value});
            continue;
        }

        // A namespace line, a closing line or a bare property.
        const size_t nameEnd = text.find_first_of(" \t\n{");
        const std::string name = trim(text.substr(0, nameEnd));
        if (name.empty())
            ENGINE_FATAL("Error parsing properties file: failed to determine a valid token for line '%s'.",
                     std::string(untrailed).c_str());
        if (name[0] == '}') {
            if (current == this)
                return;
            current = current->_parent;
            --depth;
            continue;
        }

        const std::string_view rest = nameEnd == std::string_view::npos ? std::string_view() : text.substr(nameEnd);
        const size_t idEnd = rest.find_first_of(":{");
        const std::string id = trim(rest.substr(0, idEnd));
        std::string parentId;
        if (idEnd != std::string_view::npos && rest[idEnd] == ':') {
            const std::string_view afterColon = rest.substr(idEnd + 1);
            parentId = trim(afterColon.substr(0, afterColon.find('{')));
        }

        const bool opens = text.find('{') != std::string_view::npos;
        // No brace on this line: one that comes first on the next opens the
        // namespace (and is taken); anything else makes this line a bare
        // property.
        const bool opensNext = !opens && source.takeAfterWhiteSpace('{');
        if (!opens && !opensNext) {
            current->_properties.push_back({name, id});
            continue;
        }
        if (depth == MAX_NESTING)
            ENGINE_FATAL(NESTED_TOO_DEEP, MAX_NESTING);
        Properties* child =
            current->addChild(std::unique_ptr<Properties>(new Properties(name, id, parentId, current)));
        // "name id {}" on one line is an empty namespace: nothing to fill.
        if (!opens || !untrailed.ends_with('}')) {
            current = child;
            ++depth;
        }
    }
}

// ---- inheritance -----------------------------------------------------------

int Properties::depthBelowRoot() const
{
    int depth = 0;
    for (const Properties* p = _parent; p; p = p->_parent)
        ++depth;
    return depth;
}

int Properties::height() const
{
    int tallest = 0;
    for (const auto& child : _namespaces)
        tallest = std::max(tallest, 1 + child->height());
    return tallest;
}

void Properties::resolveInheritance(Properties* root, Inheriting& inheriting)
{
    if (!_parentID.empty() && !_inherited) {
        _inherited = true;
        Properties* parent = inheriting.find(root, _parentID);
        if (parent) {
            // Inheriting from a namespace that holds this one, or one whose
            // own inheritance is still waiting on this one, would copy
            // without end (and delete namespaces still being resolved).
            if (inheriting.wouldCycle(this, parent)) {
                if (++inheriting.cycles <= CYCLES_NAMED)
                    ENGINE_WARN("Namespace '%s' (id '%s') cannot inherit from '%s': the parent ids form a cycle.",
                                _namespace.c_str(), _id.c_str(), _parentID.c_str());
            } else {
                // Each parent waiting on its own parent is a level of
                // recursion here, like a level of nesting.
                if ((int)inheriting.waiting.size() == MAX_NESTING)
                    ENGINE_FATAL("Error parsing properties file: namespaces inherit through more than %d parents.",
                                 MAX_NESTING);
                inheriting.waiting.insert(this);
                parent->resolveInheritance(root, inheriting);
                inheriting.waiting.erase(this);
                inheritFrom(*parent, inheriting);
            }
        }
    }
    for (size_t i = 0; i < _namespaces.size(); ++i)
        _namespaces[i]->resolveInheritance(root, inheriting);
    if (this == root && inheriting.cycles == CYCLES_NAMED + 1)
        ENGINE_WARN("1 more namespace cannot inherit from its parent: the parent ids form a cycle.");
    else if (this == root && inheriting.cycles > CYCLES_NAMED)
        ENGINE_WARN("%zu more namespaces cannot inherit from their parents: the parent ids form cycles.",
                    inheriting.cycles - CYCLES_NAMED);
}

void Properties::inheritFrom(const Properties& parent, Inheriting& inheriting)
{
    // The parent's children hang below this namespace from now on.
    if (depthBelowRoot() + parent.height() > MAX_NESTING)
        ENGINE_FATAL(NESTED_TOO_DEEP, MAX_NESTING);
    // Counted before anything is copied: the parent's properties and its
    // children with all they hold, variables included.
    Amount copied = Inheriting::contentOf(parent, false);
    copied += Inheriting::amountBelow(parent);
    inheriting.make(copied);

    // Copy the parent first: it may lie inside this namespace. Variables
    // defined in the children go along, as they would have in the text.
    std::vector<Property> properties = parent._properties;
    std::vector<std::unique_ptr<Properties>> children;
    for (const auto& child : parent._namespaces)
        children.push_back(std::unique_ptr<Properties>(new Properties(*child, true)));

    // This namespace's own properties and children then go over the copies.
    // They are moved, not copied: they are no more than they were.
    std::vector<Property> ownProperties = std::move(_properties);
    std::vector<std::unique_ptr<Properties>> ownChildren = std::move(_namespaces);
    _properties = std::move(properties);
    _namespaces.clear();
    _lookup.reset();
    // In document order the copies come right after this namespace's
    // start, before its own children.
    std::uint32_t at = _mark;
    for (auto& child : children)
        at = inheriting.place(addChild(std::move(child)), at);
    rewind();
    for (const Property& property : ownProperties)
        setString(property.name.c_str(), property.value.c_str());
    for (auto& child : ownChildren)
        mergeChild(*child, &child, inheriting);
}

void Properties::mergeWith(const Properties& overrides, Inheriting& inheriting)
{
    // The merge counts as well as what it writes: merging many namespaces
    // into many others is work even where it makes nothing new.
    Amount written = Inheriting::contentOf(overrides, true);
    ++written.items;
    inheriting.make(written);

    for (const Property& property : overrides._properties)
        setString(property.name.c_str(), property.value.c_str());
    if (overrides._variables) {
        if (!_variables)
            _variables = std::make_unique<Variables>();
        for (const auto& [name, value] : overrides._variables->list)
            _variables->set(name, value);
    }
    for (const auto& child : overrides._namespaces)
        mergeChild(*child, nullptr, inheriting);
}

void Properties::mergeChild(const Properties& child, std::unique_ptr<Properties>* owned, Inheriting& inheriting)
{
    const Lookup& index = lookup();
    const auto same = index.children.find(Lookup::key(child));
    if (same != index.children.end()) {
        // Each of them: merging changes what lies below them, never this
        // namespace's list of children.
        for (size_t position : same->second)
            _namespaces[position]->mergeWith(child, inheriting);
        if (owned)
            inheriting.remove(&child);  // deleted with *owned
        return;
    }
    if (owned) {
        addChild(std::move(*owned));
        return;
    }
    inheriting.make(Inheriting::amountOf(child));
    const std::uint32_t last = inheriting.lastBelow(this);
    inheriting.place(addChild(std::unique_ptr<Properties>(new Properties(child, true))), last);
}

// ---- variables ---------------------------------------------------------------

void Properties::setVariable(const std::string& name, const std::string& value)
{
    for (Properties* p = this; p; p = p->_parent) {
        if (std::string* known = p->_variables ? p->_variables->find(name) : nullptr) {
            *known = value;
            return;
        }
    }
    if (!_variables)
        _variables = std::make_unique<Variables>();
    _variables->set(name, value);
}

const char* Properties::getVariable(const std::string& name, const char* defaultValue) const
{
    for (const Properties* p = this; p; p = p->_parent)
        if (const std::string* value = p->_variables ? p->_variables->find(name) : nullptr)
            return value->c_str();
    return defaultValue;
}

// ---- iteration and lookup ------------------------------------------------------

Properties* Properties::getNextNamespace()
{
    _namespacesItr = _namespacesItr == NOT_STARTED ? 0 : _namespacesItr + 1;
    if (_namespacesItr < _namespaces.size())
        return _namespaces[_namespacesItr].get();
    _namespacesItr = NOT_STARTED;
    return nullptr;
}

const char* Properties::getNextProperty()
{
    _propertiesItr = _propertiesItr == NOT_STARTED ? 0 : _propertiesItr + 1;
    if (_propertiesItr < _properties.size())
        return _properties[_propertiesItr].name.c_str();
    _propertiesItr = NOT_STARTED;
    return nullptr;
}

void Properties::rewind()
{
    _propertiesItr = NOT_STARTED;
    _namespacesItr = NOT_STARTED;
}

Properties* Properties::getNamespace(const char* id, bool searchNames, bool recurse) const
{
    if (!id)
        return nullptr;
    for (const auto& child : _namespaces) {
        if ((searchNames ? child->_namespace : child->_id) == id)
            return child.get();
        if (recurse) {
            if (Properties* found = child->getNamespace(id, searchNames, true))
                return found;
        }
    }
    return nullptr;
}

const char* Properties::getNamespace() const { return _namespace.c_str(); }

const char* Properties::getId() const { return _id.c_str(); }

const std::string* Properties::findProperty(const char* name) const
{
    for (const Property& property : _properties)
        if (property.name == name)
            return &property.value;
    return nullptr;
}

bool Properties::exists(const char* name) const { return name && findProperty(name); }

const char* Properties::getString(const char* name, const char* defaultValue) const
{
    const std::string* value = nullptr;
    if (!name) {
        if (_propertiesItr >= _properties.size())
            return defaultValue;
        value = &_properties[_propertiesItr].value;
    } else {
        if (isVariableForm(name))
            return getVariable(variableName(name), defaultValue);
        value = findProperty(name);
        if (!value)
            return defaultValue;
    }
    if (isVariableForm(*value))
        return getVariable(variableName(*value), defaultValue);
    return value->c_str();
}

bool Properties::setString(const char* name, const char* value)
{
    const char* text = value ? value : "";
    if (name) {
        const auto [first, added] = lookup().firstProperty.try_emplace(name, _properties.size());
        if (added)
            _properties.push_back({name, text});
        else
            _properties[first->second].value = text;
        return true;
    }
    if (_propertiesItr >= _properties.size())
        return false;
    _properties[_propertiesItr].value = text;
    return true;
}

// ---- typed getters -------------------------------------------------------------

bool Properties::getBool(const char* name, bool defaultValue) const
{
    const char* value = getString(name);
    if (!value)
        return defaultValue;
    return std::strcmp(value, "true") == 0;
}

int Properties::getInt(const char* name) const
{
    const char* value = getString(name);
    if (!value)
        return 0;
    // As the C library's "%d" scan, with an out-of-range number held at the
    // nearest int rather than left undefined.
    char* end = nullptr;
    const long long number = std::strtoll(value, &end, 10);
    if (end == value)
        ENGINE_FATAL("Error attempting to parse property '%s' as an integer.", name ? name : "");
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

float Properties::getFloat(const char* name) const
{
    const char* value = getString(name);
    if (!value)
        return 0.0f;
    char* end = nullptr;
    const float number = std::strtof(value, &end);
    if (end == value)
        ENGINE_FATAL("Error attempting to parse property '%s' as a float.", name ? name : "");
    return number;
}

bool Properties::getVector3(const char* name, Vector3* out) const { return parseVector3(getString(name), out); }

bool Properties::getVector4(const char* name, Vector4* out) const { return parseVector4(getString(name), out); }

bool Properties::getColor(const char* name, Vector3* out) const { return parseColor(getString(name), out); }

bool Properties::getColor(const char* name, Vector4* out) const { return parseColor(getString(name), out); }

bool Properties::getPath(const char* name, std::string* path) const
{
    const char* value = getString(name);
    if (!value || !path)
        return false;
    if (FileSystem::fileExists(value)) {
        *path = value;
        return true;
    }
    for (const Properties* p = this; p; p = p->_parent) {
        if (!p->_dirPath || p->_dirPath->empty())
            continue;
        const std::string candidate = *p->_dirPath + value;
        if (FileSystem::fileExists(candidate.c_str())) {
            *path = candidate;
            return true;
        }
    }
    return false;
}

void Properties::setDirectoryPath(const std::string& path) { _dirPath = std::make_unique<std::string>(path); }

Properties* Properties::clone() const
{
    Properties* copy = new Properties(*this);
    copy->_parent = nullptr;
    return copy;
}

// ---- parsers -------------------------------------------------------------------

bool Properties::parseVector3(const char* str, Vector3* out)
{
    if (str) {
        float x, y, z;
        if (std::sscanf(str, "%f,%f,%f", &x, &y, &z) == 3) {
            if (out)
                out->set(x, y, z);
            return true;
        }
        ENGINE_WARN("Error attempting to parse property as a three-dimensional vector: %s", str);
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseVector4(const char* str, Vector4* out)
{
    if (str) {
        float x, y, z, w;
        if (std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &w) == 4) {
            if (out)
                out->set(x, y, z, w);
            return true;
        }
        ENGINE_WARN("Error attempting to parse property as a four-dimensional vector: %s", str);
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseColor(const char* str, Vector3* out)
{
    unsigned int color = 0;
    switch (scanColor(str, 6, &color)) {
    case ColorText::Valid:
        if (out)
            out->set(Vector3::fromColor(color));
        return true;
    case ColorText::NotColorString:
        ENGINE_WARN("Error attempting to parse property as an RGB color (not specified as a color string): %s", str);
        break;
    case ColorText::BadDigits:
        ENGINE_WARN("Error attempting to parse property as an RGB color: %s", str);
        break;
    case ColorText::Missing:
        break;
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f);
    return false;
}

bool Properties::parseColor(const char* str, Vector4* out)
{
    unsigned int color = 0;
    switch (scanColor(str, 8, &color)) {
    case ColorText::Valid:
        if (out)
            out->set(Vector4::fromColor(color));
        return true;
    case ColorText::NotColorString:
        ENGINE_WARN("Error attempting to parse property as an RGBA color (not specified as a color string): %s", str);
        break;
    case ColorText::BadDigits:
        ENGINE_WARN("Error attempting to parse property as an RGBA color: %s", str);
        break;
    case ColorText::Missing:
        break;
    }
    if (out)
        out->set(0.0f, 0.0f, 0.0f, 0.0f);
    return false;
}

}  // namespace gameplay
