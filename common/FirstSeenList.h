// Names listed once each, in the order first met: the INI reader's list of
// sections. A translations file holds one section per text, so the check
// for a name already listed must not grow with the list: an index of
// positions in the list answers in constant time, without a second copy of
// the names. `Equal` compares two names; it is there so a test can count
// the comparisons the checks cost.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

template <class Equal = std::equal_to<std::string_view>>
class FirstSeenList {
public:
    // Appends to `names`, which must outlive this list and not change
    // behind its back.
    explicit FirstSeenList(std::vector<std::string>& names, Equal equal = Equal())
        : names(names), index(0, ByName{&names}, SameName{&names, equal})
    {
        for (size_t at = 0; at < names.size(); ++at)
            index.insert(at);
    }

    // Lists `name` unless it is listed already (exact comparison).
    void add(std::string_view name)
    {
        // values come in runs of one section: most calls stop here
        if (last < names.size() && names[last] == name)
            return;
        const auto found = index.find(name);
        if (found != index.end()) {
            last = *found;
            return;
        }
        last = names.size();
        names.emplace_back(name);
        index.insert(last);
    }

private:
    // The index holds positions in `names`; it is searched by name.
    struct ByName {
        using is_transparent = void;
        const std::vector<std::string>* names;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
        size_t operator()(size_t at) const { return (*this)(std::string_view((*names)[at])); }
    };
    struct SameName {
        using is_transparent = void;
        const std::vector<std::string>* names;
        Equal equal;
        std::string_view at(size_t position) const { return (*names)[position]; }
        bool operator()(size_t a, size_t b) const { return equal(at(a), at(b)); }
        bool operator()(std::string_view a, size_t b) const { return equal(a, at(b)); }
        bool operator()(size_t a, std::string_view b) const { return equal(at(a), b); }
    };

    std::vector<std::string>& names;
    std::unordered_set<size_t, ByName, SameName> index;
    size_t last = size_t(-1);
};
