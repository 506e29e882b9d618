// The action rows of the branch list: one row of controls per action of the
// chosen branch, built in code. Every change is written at once into the
// scene's own Action object.
#include "Action.h"
#include "BranchList.h"
#include "Editor.h"
#include "SceneManager.h"
#include "Translations.h"
#include "Utility.h"
#include "ZoneManager.h"

#include <vector>

using namespace DuiLib;

namespace {

// Builds one combo box of an action row, styled with the given drop-down height and fixed at 28
// pixels tall so it fits the 33-pixel row; the caller adds it to the row's layout.
Combo* newRowCombo(const wchar_t* name, const wchar_t* toolTip, int dropHeight)
{
    auto* combo = new Combo;
    combo->setName(name);
    combo->setToolTip(toolTip);
    styleComboBox(combo, dropHeight);
    combo->setFixedHeight(28);
    return combo;
}

// Searches a row's sub-controls for a named combo; a null row, or a control of another kind, gives
// null, which every fill method accepts and ignores.
Combo* rowCombo(Control* row, const wchar_t* name)
{
    return row ? dynamic_cast<Combo*>(PaintManager::findSubControl(row, name)) : nullptr;
}

}  // namespace

// With a scene and a chosen branch, shows that branch's video and rebuilds its rows; otherwise
// empties the list so that no rows of an earlier branch stay on screen.
void BranchList::fillActionList()
{
    auto scene = getSceneManager();
    const int index = selectedBranchIndex();
    if (scene && index != -1) {
        showBranchVideo(scene->getBranchFilename(index));
        fillActionRows(index);
    } else if (auto* list = find<List>(L"BranchList")) {
        list->removeAll();
    }
}

// Rebuilds every row from nothing, one per action in the scene's order, so row i always edits the
// scene's action i of this branch.
void BranchList::fillActionRows(int branchIndex)
{
    auto* list = find<List>(L"BranchList");
    auto scene = getSceneManager();
    if (!list || !scene)
        return;
    list->removeAll();
    std::vector<std::shared_ptr<Action>> actions;
    scene->getBranchActions(branchIndex, actions);
    for (size_t i = 0; i < actions.size(); ++i) {
        const Action& action = *actions[i];
        auto* item = new ListContainerElement;
        item->setName(L"ListContainer");
        item->setFixedHeight(33);
        auto* layout = new HorizontalLayout;
        layout->setName(L"ListItem");
        // The row's index is stored as text on the layout, which is the parent of each row
        // control; actionIndexOfRow reads it back to find the action a control belongs to.
        layout->setUserData(fromUtf8(formatString("%d", static_cast<int>(i))));

        Combo* conditions = newRowCombo(L"ComboConditions", L"Action condition", 120);
        fillConditionList(conditions, action.type);
        Combo* parameter = newRowCombo(L"ComboParameter", L"Action parameter", 540);
        layout->add(conditions);
        layout->add(parameter);
        // The parameter items depend on the action type and must exist before the stored text is
        // looked up. For a keypress action with parameter "Q", the letters A to Z are added and
        // "Q" is item 16.
        fillParameterList(parameter, action.type);
        selectComboItemByText(parameter, action.parameter);
        Combo* branches = newRowCombo(L"ComboBranches", L"Branch to activate", 540);
        layout->add(branches);
        fillBranchChoices(branches);
        selectComboItemByText(branches, action.branchID);
        branches->invalidate();

        auto* immediate = new Option;
        immediate->setName(L"CheckImmediate");
        immediate->setToolTip(L"Activate immediately");
        immediate->setPadding({94, 8, 0, 0});
        // Pins the check box at 18 by 18 pixels by setting its fixed, minimum and maximum sizes
        // through one loop over member pointers.
        for (auto set : {&Control::setFixedWidth, &Control::setFixedHeight, &Control::setMinWidth,
                         &Control::setMaxWidth, &Control::setMinHeight, &Control::setMaxHeight})
            (immediate->*set)(18);
        immediate->setAttribute(L"normalimage", L"file='OptionNormal.png'");
        immediate->setAttribute(L"hotimage", L"file='OptionHover.png'");
        immediate->setAttribute(L"selectedimage", L"file='OptionClick.png'");
        immediate->setAttribute(L"disabledimage", L"file='OptionInactive.png'");
        immediate->selected(action.immediate, false);
        layout->add(immediate);

        item->add(layout);
        // Filled and selected before it joins the list: building reports nothing.
        list->add(item);
    }
}

// Item order is the action type order, so a combo index and a type are used interchangeably:
// selectItem(type) here, and currentSelection() stored as the type in setActionType and compared
// with ZoneAction in refreshZoneChoices.
void BranchList::fillConditionList(Combo* combo, int type)
{
    if (!combo)
        return;
    combo->removeAll();
    for (const char* key : {"Default", "Keypress", "Zone", "Random"})
        addComboItem(combo, translate(key));
    combo->selectItem(type, false);
}

void BranchList::fillParameterList(Combo* combo, int type)
{
    if (!combo)
        return;
    combo->removeAll();
    // Default and random actions take no parameter, so their combo stays empty and disabled; an
    // unknown type leaves it empty without changing whether it is enabled.
    switch (type) {
    case DefaultAction:
    case RandomAction:
        combo->setEnabled(false);
        break;
    case KeypressAction:
        combo->setEnabled(true);
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            addComboItem(combo, std::string(1, letter));
        break;
    case ZoneAction:
        combo->setEnabled(true);
        fillZoneChoices(combo);
        break;
    default:
        break;
    }
    combo->invalidate();
}

// Zone names come from the zones loaded for the video shown in the video combo. With no video
// shown or no zones loaded for it, the combo keeps its earlier items, because removeAll comes only
// after these checks.
void BranchList::fillZoneChoices(Combo* combo)
{
    if (!combo)
        return;
    const std::string video = controlText(find<Combo>(L"ComboVideoName"));
    if (video.empty())
        return;
    const auto found = videoZones_.find(video);
    if (found == videoZones_.end() || !found->second)
        return;
    combo->removeAll();
    const ZoneManager& zones = *found->second;
    for (size_t i = 0; i < zones.zones.size(); ++i)
        addComboItem(combo, zones.getZoneName(static_cast<int>(i)));
    combo->invalidate();
}

// Lists every branch ID in scene order; it fills both the rows' target combos and the branch-name
// combo.
void BranchList::fillBranchChoices(Combo* combo)
{
    auto scene = getSceneManager();
    if (!combo || !scene)
        return;
    combo->removeAll();
    std::vector<std::string> ids;
    scene->getBranchIDs(ids);
    for (const std::string& id : ids)
        addComboItem(combo, id);
}

// Runs after branch IDs change, for example on a rename or a new branch, so every row's target
// list shows the current IDs.
void BranchList::refreshBranchChoices()
{
    auto* list = find<List>(L"BranchList");
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i)
        fillBranchChoices(rowCombo(list->itemAt(i), L"ComboBranches"));
}

// Only rows whose condition is Zone are refilled, since only they list zone names.
void BranchList::refreshZoneChoices()
{
    auto* list = find<List>(L"BranchList");
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        Combo* conditions = rowCombo(list->itemAt(i), L"ComboConditions");
        if (conditions && conditions->currentSelection() == ZoneAction)
            fillZoneChoices(rowCombo(list->itemAt(i), L"ComboParameter"));
    }
}

// Row controls sit directly in the row layout, so the parent's user data holds the index; a
// control without a parent, or a parent without data, gives -1.
int BranchList::actionIndexOfRow(Control* control)
{
    if (!control || !control->parent() || control->parent()->userData().empty())
        return -1;
    return convertWideStringToInt(control->parent()->userData());
}

namespace {

// The scene's own action of a row's control, or null.
std::shared_ptr<Action> actionOfRow(BranchList& window, Control* control)
{
    auto scene = getSceneManager();
    const int branch = window.selectedBranchIndex();
    const int index = window.actionIndexOfRow(control);
    // A row index means something only together with the selected branch, because the list always
    // shows that branch's actions.
    if (!scene || branch == -1 || index < 0)
        return nullptr;
    return scene->getBranchAction(branch, index);
}

}  // namespace

void BranchList::setActionType(Combo* combo)
{
    if (auto action = actionOfRow(*this, combo))
        action->type = combo->currentSelection();
}

void BranchList::setActionParameter(Combo* combo)
{
    if (auto action = actionOfRow(*this, combo))
        action->parameter = controlText(combo);
}

void BranchList::setActionBranch(Combo* combo)
{
    // An empty selection leaves the stored branch ID as it was.
    auto action = actionOfRow(*this, combo);
    const std::string text = controlText(combo);
    if (action && !text.empty())
        action->branchID = text;
}

void BranchList::setActionImmediate(Option* option)
{
    if (auto action = actionOfRow(*this, option))
        action->immediate = option->isSelected();
}

// The new action is handed to the scene, then the whole list is rebuilt so that row indices again
// match action indices.
void BranchList::addAction()
{
    auto scene = getSceneManager();
    const int branch = selectedBranchIndex();
    if (!scene || branch == -1)
        return;
    if (auto action = Action::create())
        scene->addBranchAction(branch, action);
    fillActionList();
}

void BranchList::removeAction()
{
    auto scene = getSceneManager();
    auto* list = find<List>(L"BranchList");
    const int branch = selectedBranchIndex();
    if (!scene || !list || branch == -1)
        return;
    // The selected row's index is used directly as the action index, which holds because
    // fillActionRows numbers the rows in action order; the rebuild after removal renumbers them.
    const int row = list->currentSelection();
    if (row < 0)
        return;
    if (!ask("Remove Action?", "Are you sure you want to remove the action?", false))
        return;
    scene->removeBranchAction(branch, row);
    fillActionList();
}
