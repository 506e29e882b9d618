// Names listed once each, in the order first met: the INI reader's list of
// sections. A translations file holds one section per text, so the check
// for a name already listed must not grow with the list: an index beside
// it answers in constant time. `Equal` is there so a test can count the
// comparisons it costs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

template <class Equal = std::equal_to<std::string>>
class FirstSeenList {
public:
    // Appends to `names`, which must outlive this list and not change
    // behind its back.
    explicit FirstSeenList(std::vector<std::string>& names, Equal equal = Equal())
        : names(names), index(0, std::hash<std::string>(), equal)
    {
        for (const std::string& name : names)
            index.insert(name);
    }

    // Lists `name` unless it is listed already (exact comparison).
    void add(std::string_view name)
    {
        // values come in runs of one section: most calls stop here
        if (haveLast && last == name)
            return;
        last.assign(name);
        haveLast = true;
        if (index.insert(last).second)
            names.push_back(last);
    }

private:
    std::vector<std::string>& names;
    std::unordered_set<std::string, std::hash<std::string>, Equal> index;
    std::string last;
    bool haveLast = false;
};
