// The INI reader's list of sections: each name once, in the order first
// met, and a check for a listed name that costs no more for a long list
// than for a short one (counted in comparisons, never timed).
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "FirstSeenList.h"

namespace {

using Names = std::vector<std::string>;

TEST(FirstSeenList, ListsEachNameOnceInTheOrderFirstMet)
{
    struct Case {
        const char* what;
        Names added;
        Names listed;
    } cases[] = {
        {"repeats, in runs and apart", {"b", "b", "a", "b", "c", "a"}, {"b", "a", "c"}},
        {"names compare exactly", {"S", "s", "S", "s "}, {"S", "s", "s "}},
        {"the empty name is a name", {"", "x", ""}, {"", "x"}},
        {"nothing added", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Names names;
        FirstSeenList<> list(names);
        for (const auto& name : c.added)
            list.add(name);
        EXPECT_EQ(names, c.listed);
    }
}

TEST(FirstSeenList, KeepsTheNamesItWasGiven)
{
    Names names = {"first", "second"};
    FirstSeenList<> list(names);
    list.add("second");
    list.add("third");
    list.add("first");
    EXPECT_EQ(names, (Names{"first", "second", "third"}));
}

// A comparison that counts itself.
struct CountingEqual {
    long* count;
    bool operator()(std::string_view a, std::string_view b) const
    {
        ++*count;
        return a == b;
    }
};

// Ten thousand sections, each met twice (never twice in a row): a search
// through the list would compare about fifty million times; a check through
// an index compares about once per repeated name.
TEST(FirstSeenList, ComparisonsGrowWithTheNamesNotWithTheirSquare)
{
    constexpr long kNames = 10000;
    long comparisons = 0;
    Names names;
    FirstSeenList<CountingEqual> list(names, CountingEqual{&comparisons});
    for (long i = 0; i < kNames; ++i) {
        list.add("section " + std::to_string(i));
        if (i > 0)
            list.add("section " + std::to_string(i - 1));
    }
    ASSERT_EQ(long(names.size()), kNames);
    EXPECT_LE(comparisons, 3 * kNames);
}

}  // namespace
