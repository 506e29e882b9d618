// Actions and branches: reading the "Action" element, the lines written for
// an action and a branch, escaping, and the branch manager's naming and
// index checks.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "Action.h"
#include "BranchManager.h"
#include "ModelTestSupport.h"

namespace {

// Parses "<Action>body</Action>" (or any single element) and keeps it alive.
struct ParsedElement {
    explicit ParsedElement(const std::string& xml)
    {
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    }
    const tinyxml2::XMLElement& element() const { return *document.FirstChildElement(); }
    tinyxml2::XMLDocument document;
};

}  // namespace

class ActionTest : public ModelTest {};

// Each case starts from parameter "P0", branch "B0" and the case's own Immediate flag, so a field
// the body does not set shows whether load kept it. Traced from the table: an unknown or wrongly
// cased Type gives DefaultAction; of two Type children the later wins; an empty Parameter keeps
// "P0" while an empty BranchID clears "B0"; "TRUE" reads as true, "1" as false, and an empty
// Immediate keeps the earlier flag. A comment node is logged as unknown under its text.
TEST_F(ActionTest, LoadReadsEachChildAsTheFileFormatSays)
{
    struct Case {
        const char* body;
        bool immediateBefore;
        int type;
        const char* parameter;
        const char* branchID;
        bool immediate;
        const char* logged;  // a message expected in the log, or ""
    };
    // Every action starts as {parameter "P0", branch "B0"} with the given flag.
    const Case cases[] = {
        {"<Type>ZoneAction</Type><Parameter>Door</Parameter><Immediate>true</Immediate><BranchID>B2</BranchID>",
         false, ZoneAction, "Door", "B2", true, ""},
        {"", true, DefaultAction, "P0", "B0", true, ""},
        {"<Type>Teleport</Type>", false, DefaultAction, "P0", "B0", false, ""},
        {"<Type>zoneaction</Type>", false, DefaultAction, "P0", "B0", false, ""},
        {"<Type></Type>", false, DefaultAction, "P0", "B0", false, ""},
        {"<Type>KeypressAction</Type>", false, KeypressAction, "P0", "B0", false, ""},
        {"<Type>RandomAction</Type><Type>DefaultAction</Type>", false, DefaultAction, "P0", "B0", false, ""},
        {"<Type>RandomAction</Type>", false, RandomAction, "P0", "B0", false, ""},
        {"<Parameter></Parameter><Parameter/>", false, DefaultAction, "P0", "B0", false, ""},
        {"<BranchID></BranchID>", false, DefaultAction, "P0", "", false, ""},
        {"<Immediate>TRUE</Immediate>", false, DefaultAction, "P0", "B0", true, ""},
        {"<Immediate>1</Immediate>", true, DefaultAction, "P0", "B0", false, ""},
        {"<Immediate></Immediate>", true, DefaultAction, "P0", "B0", true, ""},
        {"<Parameter>a &amp; &lt;b&gt; &quot;c&quot;</Parameter>", false, DefaultAction, "a & <b> \"c\"", "B0", false, ""},
        {"<Colour>red</Colour><BranchID>B3</BranchID>", false, DefaultAction, "P0", "B3", false,
         "Unknown node type: Colour"},
        {"<!--note--><Type>ZoneAction</Type>", false, ZoneAction, "P0", "B0", false, "Unknown node type: note"},
    };
    // Each case gets a fresh parse and a fresh action, so no state carries from one body to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ParsedElement parsed(std::string("<Action>") + c.body + "</Action>");
        auto action = makeAction(DefaultAction, "P0", "B0", c.immediateBefore);
        EXPECT_TRUE(action->load(parsed.element()));
        EXPECT_EQ(action->type, c.type);
        EXPECT_EQ(action->parameter, c.parameter);
        EXPECT_EQ(action->branchID, c.branchID);
        EXPECT_EQ(action->immediate, c.immediate);
        // Taking the log in every pass empties it, so one case's message cannot satisfy a later
        // case. A case that expects nothing is only checked for the absence of "Error:".
        const std::string log = takeLog();
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
    }
}

// Only an exact name maps to its number: the empty name and a name with a trailing blank both give
// 0. The loop checks the round trip for 0 to 3, and any number outside that range names "".
TEST_F(ActionTest, TypeNamesMapBothWays)
{
    EXPECT_EQ(Action::typeFromName("DefaultAction"), 0);
    EXPECT_EQ(Action::typeFromName("KeypressAction"), 1);
    EXPECT_EQ(Action::typeFromName("ZoneAction"), 2);
    EXPECT_EQ(Action::typeFromName("RandomAction"), 3);
    EXPECT_EQ(Action::typeFromName(""), 0);
    EXPECT_EQ(Action::typeFromName("RandomAction "), 0);
    for (int type = 0; type < 4; ++type)
        EXPECT_EQ(Action::typeFromName(Action::nameFromType(type)), type);
    EXPECT_EQ(Action::nameFromType(4), "");
    EXPECT_EQ(Action::nameFromType(-1), "");
}

// The two tabs of indentation fit an action written inside a branch block.
TEST_F(ActionTest, WriteLeavesOutEmptyParameterAndFalseImmediate)
{
    std::string out;
    // An empty parameter and a false flag are left out entirely, but BranchID is written even when
    // it is empty.
    makeAction(RandomAction, "", "Next", false)->write(out);
    EXPECT_EQ(out,
              "\t\t<Action>\n"
              "\t\t\t<Type>RandomAction</Type>\n"
              "\t\t\t<BranchID>Next</BranchID>\n"
              "\t\t</Action>\n");

    out.clear();
    // Type 7 has no name, so an empty Type element is written rather than a number.
    makeAction(7, "Z", "", true)->write(out);
    EXPECT_EQ(out,
              "\t\t<Action>\n"
              "\t\t\t<Type></Type>\n"
              "\t\t\t<Parameter>Z</Parameter>\n"
              "\t\t\t<Immediate>true</Immediate>\n"
              "\t\t\t<BranchID></BranchID>\n"
              "\t\t</Action>\n");
}

// Each value goes out through write and back through create, so escaping, leading and trailing
// blanks, tabs, line ends, UTF-8 bytes and a 400-character value must all come back unchanged in
// both the parameter and the branch ID.
TEST_F(ActionTest, WrittenValuesReadBackUnchanged)
{
    const std::string values[] = {
        "a<b", "x & y", "say \"hi\"", "it's", "&amp;", "]]>", "  leading blanks", "\ttab first",
        "trailing blank ", "two\nlines", "cr\r\nlf", "caf\xC3\xA9", std::string(400, 'L'),
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        std::string out;
        makeAction(ZoneAction, value, value, true)->write(out);
        ParsedElement parsed(out);
        auto back = Action::create(parsed.element());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->parameter, value);
        EXPECT_EQ(back->branchID, value);
        EXPECT_EQ(back->type, ZoneAction);
        EXPECT_TRUE(back->immediate);
    }
}

class BranchManagerTest : public ModelTest {};

// The same string collects both writes. The exact text expected after the second write therefore
// also proves the first write added nothing.
TEST_F(BranchManagerTest, BranchBlockListsIdFileAndActionsAndSkipsIncompleteBranches)
{
    auto branch = Branch::create();
    branch->ID = "Start";
    std::string out;
    branch->write(out);
    EXPECT_EQ(out, "");  // no file name yet

    branch->filename = "start.ogv";
    branch->actions.push_back(makeAction(DefaultAction, "", "End", false));
    branch->write(out);
    EXPECT_EQ(out,
              "\t<Branch>\n"
              "\t\t<ID>Start</ID>\n"
              "\t\t<Filename>start.ogv</Filename>\n"
              "\t\t<Action>\n"
              "\t\t\t<Type>DefaultAction</Type>\n"
              "\t\t\t<BranchID>End</BranchID>\n"
              "\t\t</Action>\n"
              "\t</Branch>\n");
}

// Each new name takes the lowest unused number. With "New Branch 1" and "New Branch 3" already
// present, the next two calls give 2 and then 4.
TEST_F(BranchManagerTest, NewBranchNamesCountUpAndSkipNamesAlreadyPresent)
{
    auto manager = BranchManager::create();
    ASSERT_TRUE(manager->newBranch());
    ASSERT_TRUE(manager->newBranch());
    EXPECT_EQ(manager->getBranchID(0), "New Branch 1");
    EXPECT_EQ(manager->getBranchID(1), "New Branch 2");

    // As after reading a scene that holds the names newBranch would give.
    auto loaded = BranchManager::create();
    for (const char* id : {"New Branch 1", "New Branch 3"}) {
        auto branch = Branch::create();
        branch->ID = id;
        // Adding branches directly skips name generation, much as reading a scene file would.
        loaded->addBranch(branch);
    }
    loaded->newBranch();
    loaded->newBranch();
    EXPECT_EQ(loaded->getBranchID(2), "New Branch 2");
    EXPECT_EQ(loaded->getBranchID(3), "New Branch 4");
}

TEST_F(BranchManagerTest, BadBranchIndexIsLoggedWithFileAndLineAndChangesNothing)
{
    auto manager = BranchManager::create();
    manager->newBranch();
    manager->addBranchAction(0, makeAction(DefaultAction, "", "A", false));
    manager->addBranchAction(0, makeAction(RandomAction, "", "B", false));
    // This clears the setup's messages, so only the bad-index calls below are counted.
    takeLog();

    // With one branch, both -1 and 1 are out of range. Each of the six calls must log one "Invalid
    // branch index" line, prefixed with BranchManager.cpp and a line number, which countChecks
    // finds by walking back from the message.
    for (int index : {-1, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(manager->getBranchID(index), "");
        EXPECT_EQ(manager->getBranchFilename(index), "");
        EXPECT_FALSE(manager->getBranchAction(index, 0));
        std::vector<std::shared_ptr<Action>> actions;
        manager->getBranchActions(index, actions);
        EXPECT_TRUE(actions.empty());
        manager->setBranchID(index, "X");
        manager->addBranchAction(index, Action::create());
        const std::string log = takeLog();
        EXPECT_EQ(countChecks(log, "BranchManager.cpp", "Invalid branch index"), 6) << log;
    }
    EXPECT_EQ(manager->getBranchCount(), 1);
    EXPECT_EQ(manager->getBranchID(0), "New Branch 1");

    // An action index out of range removes nothing and logs nothing.
    manager->removeBranchAction(0, 5);
    manager->removeBranchAction(0, -1);
    const std::string quiet = takeLog();
    EXPECT_EQ(quiet.find("Error:"), std::string::npos) << quiet;
    // Removing action 0 moves "B" into slot 0, which leaves slot 1 empty.
    manager->removeBranchAction(0, 0);
    std::vector<std::shared_ptr<Action>> left;
    manager->getBranchActions(0, left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->branchID, "B");
    EXPECT_FALSE(manager->getBranchAction(0, 1));
}

TEST_F(BranchManagerTest, VideoNamesThatLeaveTheSceneFolderAreRefused)
{
    auto manager = BranchManager::create();
    manager->newBranch();
    manager->setBranchFilename(0, "clip.ogv");
    // Each rejected name carries a separator, a parent reference or a control character. It is
    // logged and leaves the earlier "clip.ogv" in place.
    for (const std::string bad : {"../clip.ogv", "a/clip.ogv", "a\\clip.ogv", "/etc/passwd", "..", "clip\x01.ogv"}) {
        SCOPED_TRACE(bad);
        manager->setBranchFilename(0, bad);
        EXPECT_EQ(manager->getBranchFilename(0), "clip.ogv");
        EXPECT_NE(takeLog().find("Invalid video file name"), std::string::npos);
    }
    // The empty name is accepted and clears the file name.
    manager->setBranchFilename(0, "");
    EXPECT_EQ(manager->getBranchFilename(0), "");
}
