// The action rows: built from the model, written back on every change,
// added and removed.
#include "Action.h"
#include "EditorFixture.h"
#include "common_model/ModelTestSupport.h"

using namespace DuiLib;

namespace {

// Returns null when the list is missing, when the row is past the end, or when the named control
// is not a Combo. A negative row is not checked.
Combo* rowCombo(BranchList& window, int row, const wchar_t* name)
{
    auto* list = window.find<List>(L"BranchList");
    return list && row < list->count() ? dynamic_cast<Combo*>(PaintManager::findSubControl(list->itemAt(row), name))
                                       : nullptr;
}

}  // namespace

// The scene has two branches on one video: branch 0 "Start" and branch 1 "Hall".
class ActionRows : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        makeScene("Alpha", {{"Start", "a.ogv"}, {"Hall", "a.ogv"}});
    }

    // The first branch with keypress actions A to E, shown.
    std::shared_ptr<BranchList> openWithFiveActions()
    {
        // All five are non-immediate keypress actions on branch 0 that lead to "Hall". The removal
        // tests read the remaining parameters back as one string such as "ABDE".
        for (const char* key : {"A", "B", "C", "D", "E"})
            scene()->addBranchAction(0, makeAction(KeypressAction, key, "Hall", false));
        return openBranchList();
    }
};

// Opening the window must not write to the model, even for values that no list item matches. The
// parameter list of a keypress row holds 26 items, one per letter, and a default row's parameter
// list is disabled.
TEST_F(ActionRows, RowsShowTheActionsWithoutWritingAnything)
{
    scene()->addBranchAction(0, makeAction(KeypressAction, "K", "Hall", true));
    scene()->addBranchAction(0, makeAction(ZoneAction, "Gone", "Renamed away", false));
    scene()->addBranchAction(0, makeAction(DefaultAction, "", "Start", false));
    auto window = openBranchList();
    auto* list = window->find<List>(L"BranchList");
    ASSERT_EQ(list->count(), 3);

    EXPECT_EQ(rowCombo(*window, 0, L"ComboConditions")->text(), L"Keypress");
    EXPECT_EQ(rowCombo(*window, 0, L"ComboParameter")->count(), 26);
    EXPECT_EQ(rowCombo(*window, 0, L"ComboParameter")->text(), L"K");
    EXPECT_EQ(rowCombo(*window, 0, L"ComboBranches")->text(), L"Hall");
    // The Option type is checked before use, because the row lookup yields a plain Control.
    auto* immediate = dynamic_cast<Option*>(PaintManager::findSubControl(list->itemAt(0), L"CheckImmediate"));
    ASSERT_NE(immediate, nullptr);
    EXPECT_TRUE(immediate->isSelected());
    // Values no item matches show as no selection; the model keeps them.
    EXPECT_EQ(rowCombo(*window, 1, L"ComboParameter")->currentSelection(), -1);
    EXPECT_EQ(rowCombo(*window, 1, L"ComboBranches")->currentSelection(), -1);
    EXPECT_EQ(scene()->getBranchAction(0, 1)->parameter, "Gone");
    EXPECT_EQ(scene()->getBranchAction(0, 1)->branchID, "Renamed away");
    EXPECT_FALSE(rowCombo(*window, 2, L"ComboParameter")->isEnabled());
    // Each row's ListItem carries its own index as text in userData, and every row is 33 pixels
    // high.
    for (int i = 0; i < 3; ++i) {
        Control* layout = PaintManager::findSubControl(list->itemAt(i), L"ListItem");
        EXPECT_EQ(layout->userData(), std::to_wstring(i));
        EXPECT_EQ(list->itemAt(i)->fixedHeight(), 33);
    }
}

// Random takes no parameter, so the row empties and disables that list. The action and the saved
// scene text still hold "K", so switching back loses nothing.
TEST_F(ActionRows, KeypressToRandomEmptiesAndDisablesTheParameterButKeepsIt)
{
    scene()->addBranchAction(0, makeAction(KeypressAction, "K", "Hall", false));
    auto window = openBranchList();
    Combo* parameter = rowCombo(*window, 0, L"ComboParameter");
    ASSERT_TRUE(parameter->isEnabled());
    rowCombo(*window, 0, L"ComboConditions")->selectItem(RandomAction);
    auto action = scene()->getBranchAction(0, 0);
    EXPECT_EQ(action->type, RandomAction);
    EXPECT_EQ(parameter->count(), 0);
    EXPECT_FALSE(parameter->isEnabled());
    EXPECT_EQ(action->parameter, "K");
    EXPECT_NE(scene()->sceneText().find("K"), std::string::npos);
    // And back to a key: the letters return, enabled.
    rowCombo(*window, 0, L"ComboConditions")->selectItem(KeypressAction);
    EXPECT_EQ(parameter->count(), 26);
    EXPECT_TRUE(parameter->isEnabled());
}

TEST_F(ActionRows, EachControlWritesItsFieldAtOnce)
{
    scene()->addBranchAction(1, makeAction(KeypressAction, "A", "Start", false));
    auto window = openBranchList();
    // Branch 1 must be selected first so that the rows show its action and not branch 0's empty
    // list.
    window->selectBranch(1);
    auto action = scene()->getBranchAction(1, 0);
    selectComboItemByText(rowCombo(*window, 0, L"ComboParameter"), "Q");
    EXPECT_EQ(action->parameter, "Q");
    selectComboItemByText(rowCombo(*window, 0, L"ComboBranches"), "Hall");
    EXPECT_EQ(action->branchID, "Hall");
    auto* list = window->find<List>(L"BranchList");
    dynamic_cast<Option*>(PaintManager::findSubControl(list->itemAt(0), L"CheckImmediate"))->selected(true);
    EXPECT_TRUE(action->immediate);
    // The other branch's actions are untouched.
    std::vector<std::shared_ptr<Action>> first;
    scene()->getBranchActions(0, first);
    EXPECT_TRUE(first.empty());
}

// The edit renames the selected branch 0, "Start", and focus leaving the edit commits it. The
// row's own target, "Hall", is untouched; only the list of choices picks up "Lobby".
TEST_F(ActionRows, RenamingABranchRefreshesEveryRowsTargets)
{
    scene()->addBranchAction(0, makeAction(DefaultAction, "", "Hall", false));
    auto window = openBranchList();
    auto* edit = window->find<Edit>(L"EditBranchName");
    window->paintManager().setFocus(edit);
    edit->setText(L"Lobby");
    window->paintManager().setFocus(nullptr);
    Combo* targets = rowCombo(*window, 0, L"ComboBranches");
    ASSERT_NE(targets, nullptr);
    EXPECT_EQ(targets->count(), 2);
    EXPECT_EQ(targets->itemAt(0)->text(), L"Lobby");
    EXPECT_EQ(targets->text(), L"Hall");
}

// The list is left as it was both when no row is selected and when the confirmation is answered
// "No" or closed without a button.
TEST_F(ActionRows, WithoutASelectedRowOrAYesNothingIsRemoved)
{
    auto window = openWithFiveActions();
    auto* list = window->find<List>(L"BranchList");
    ASSERT_EQ(list->count(), 5);

    // Without a selected row nothing is asked.
    window->removeAction();
    EXPECT_EQ(list->count(), 5);

    // "No", and closing without a button, keep the action.
    for (auto answer : {std::function<void()>([] { press(L"ConfirmationWindow", L"ButtonNo"); }),
                        std::function<void()>([] { headless::requestClose(*windowOf(L"ConfirmationWindow")); })}) {
        // The row is selected again on each pass. The scripted answer runs once the confirmation
        // window appears, and pumping until idle lets the removal finish.
        list->selectItem(2);
        headless::script(answer);
        press(L"QuorlanWindow", L"ButtonRemoveAction");
        pumpUntilIdle();
        EXPECT_EQ(list->count(), 5);
    }
}

struct RemovalCase {
    const char* name;
    int row;
    const char* left;  // the keys of the actions that stay
};

// Gives gtest the case name to print in place of the raw bytes of the struct.
void PrintTo(const RemovalCase& c, std::ostream* out)
{
    *out << c.name;
}

class ActionRowRemoval : public ActionRows, public ::testing::WithParamInterface<RemovalCase> {};

// After "Yes", the remaining four actions keep their order. Each row's index text is renumbered
// from 0 to 3, and each row shows the parameter of the model action at the same position.
TEST_P(ActionRowRemoval, TheRowGoesAndTheOthersAreNumberedAgain)
{
    auto window = openWithFiveActions();
    auto* list = window->find<List>(L"BranchList");
    ASSERT_EQ(list->count(), 5);

    list->selectItem(GetParam().row);
    headless::script([] { press(L"ConfirmationWindow", L"ButtonYes"); });
    press(L"QuorlanWindow", L"ButtonRemoveAction");
    pumpUntilIdle();
    ASSERT_EQ(list->count(), 4);
    std::vector<std::shared_ptr<Action>> actions;
    scene()->getBranchActions(0, actions);
    std::string keys;
    for (const auto& action : actions)
        keys += action->parameter;
    EXPECT_EQ(keys, GetParam().left);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PaintManager::findSubControl(list->itemAt(i), L"ListItem")->userData(), std::to_wstring(i));
        EXPECT_EQ(toUtf8(rowCombo(*window, i, L"ComboParameter")->text()), actions[size_t(i)]->parameter);
    }
}

// The cases remove the first, a middle and the last row, and each test takes its case name as its
// suffix.
INSTANTIATE_TEST_SUITE_P(Rows, ActionRowRemoval,
                         ::testing::Values(RemovalCase{"First", 0, "BCDE"}, RemovalCase{"Third", 2, "ABDE"},
                                           RemovalCase{"Last", 4, "ABCD"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The button adds one default action whose target stays empty, because an empty target choice
// writes nothing.
TEST_F(ActionRows, AddActionAppendsADefaultRow)
{
    auto window = openBranchList();
    press(L"QuorlanWindow", L"ButtonAddAction");
    pumpUntilIdle();
    auto* list = window->find<List>(L"BranchList");
    ASSERT_EQ(list->count(), 1);
    auto action = scene()->getBranchAction(0, 0);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->type, DefaultAction);
    EXPECT_EQ(rowCombo(*window, 0, L"ComboConditions")->text(), L"Default");
    EXPECT_FALSE(rowCombo(*window, 0, L"ComboParameter")->isEnabled());
    // An empty target choice changes nothing.
    EXPECT_EQ(action->branchID, "");
}
