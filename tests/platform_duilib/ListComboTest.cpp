// Lists and combo boxes: selection by mouse and keys, scrolling, and the
// combo's drop-down.
#include "TestWindow.h"

#include <gtest/gtest.h>

using namespace DuiLib;
using Events = std::vector<std::wstring>;

namespace {

// The list shows 100 / 20 = 5 items at once; the combo's drop box is 70 high, with width 0 so that
// it takes the combo's own 150.
const char* kSkin = "<Window size='300,300'><VerticalLayout>"
                    "<List name='list' height='100' itemheight='20'/>"
                    "<Combo name='combo' height='24' width='150' dropboxsize='0,70' itemheight='20'/>"
                    "<Control name='below'/>"
                    "</VerticalLayout></Window>";

// Adds n new label items named 'item 0' to 'item n-1', in order, through the container's add.
void fill(Container* container, int n)
{
    for (int i = 0; i < n; ++i) {
        auto* e = new ListLabelElement;
        e->setText(L"item " + std::to_wstring(i));
        container->add(e);
    }
}

}  // namespace

TEST(ListCombo, ListScrollsToTheSelectionAndWithTheWheel)
{
    useHeadless();
    TestWindow window(kSkin);
    ASSERT_TRUE(window.open());
    auto* list = window.find<List>(L"list");
    fill(list, 20);  // 400 pixels of items in a 100-pixel list
    pumpUntilIdle();
    EXPECT_TRUE(list->isScrollBarVisible());
    // 20 items of 20 px make 400 px; less the 100 px shown, that leaves a range of 300.
    EXPECT_EQ(list->scrollRange(), 300);

    list->selectItem(12);
    EXPECT_EQ(list->itemAt(12)->pos().bottom, 100);  // just in view at the bottom
    // Item 12 spans 240 to 260 in the content, so scrolling by 260 - 100 = 160 brings its bottom
    // to the list's bottom edge.
    EXPECT_EQ(list->scrollPos(), 160);

    headless::wheel(window.at(L"list"), +1);
    pumpUntilIdle();
    // One wheel step up moves by one item height here: 160 - 20 = 140.
    EXPECT_EQ(list->scrollPos(), 140);
    for (int i = 0; i < 30; ++i)
        headless::wheel(window.at(L"list"), -1);
    pumpUntilIdle();
    // Thirty steps down would pass 300; the position is clamped to the range.
    EXPECT_EQ(list->scrollPos(), 300);  // stops at the end

    // A click picks the item under the pointer, wherever the list scrolled.
    window.events.clear();
    headless::click(window.at(L"list"));
    pumpUntilIdle();
    // At scroll position 300 the visible rows are items 15 to 19 (300 / 20 = 15), and the click
    // lands on one of them.
    EXPECT_EQ(list->currentSelection(), 17);
    EXPECT_EQ(window.events, (Events{L"itemselect:list"}));

    // Keys move the selection; each move reports.
    window.events.clear();
    headless::keyDown(Key::Down);
    headless::keyDown(Key::Down);
    headless::keyDown(Key::Home);
    pumpUntilIdle();
    // Down twice then Home goes 17, 18, 19, 0; each step reports, and the list scrolls back to
    // show item 0.
    EXPECT_EQ(list->currentSelection(), 0);
    EXPECT_EQ(list->scrollPos(), 0);
    EXPECT_EQ(window.eventsOf(L"itemselect").size(), 3u);

    // Removing items above the selection keeps the same item selected.
    list->selectItem(5);
    list->removeAt(1);
    // Removing index 1 shifts 'item 5' from index 5 to 4, and the selection follows it.
    EXPECT_EQ(list->currentSelection(), 4);
    EXPECT_EQ(list->itemAt(4)->text(), L"item 5");
    list->removeAt(4);
    // Removing the selected item itself leaves nothing selected.
    EXPECT_EQ(list->currentSelection(), -1);
}

TEST(ListCombo, MultiSelectionWithControlAndShift)
{
    useHeadless();
    TestWindow window(kSkin);
    ASSERT_TRUE(window.open());
    auto* list = window.find<List>(L"list");
    list->setMultiSelect(true);
    fill(list, 5);
    pumpUntilIdle();
    const Rect r = window.windowRect();
    // The list is the first child at the window's top, so the middle of row i is i * 20 + 10 below
    // it.
    auto rowPoint = [&](int i) { return Point{r.left + 20, r.top + i * 20 + 10}; };
    headless::click(rowPoint(1));
    headless::click(rowPoint(3), ModControl);
    pumpUntilIdle();
    EXPECT_EQ(list->selectedIndices(), (std::vector<int>{1, 3}));
    // Control on an already selected row takes it out of the selection.
    headless::click(rowPoint(1), ModControl);
    pumpUntilIdle();
    EXPECT_EQ(list->selectedIndices(), (std::vector<int>{3}));
    // Shift extends from the last item clicked (1) to this one.
    headless::click(rowPoint(3), ModShift);
    pumpUntilIdle();
    EXPECT_EQ(list->selectedIndices(), (std::vector<int>{1, 2, 3}));
    headless::click(rowPoint(4));
    pumpUntilIdle();
    // A plain click replaces the whole selection.
    EXPECT_EQ(list->selectedIndices(), (std::vector<int>{4}));
}

TEST(ListCombo, ComboDropDownChoosesAnItemAndClosesOnAPressOutside)
{
    useHeadless();
    TestWindow window(kSkin);
    ASSERT_TRUE(window.open());
    auto* combo = window.find<Combo>(L"combo");
    fill(combo, 6);
    // Selected before the events are cleared, so this selection's report is not counted below.
    combo->selectItem(0);
    window.events.clear();

    headless::click(window.at(L"combo"));
    pumpUntilIdle();
    ASSERT_TRUE(combo->isDroppedDown());
    WindowImplBase* drop = combo->dropWindow();
    const Rect dropRect = drop->windowRect();
    const Rect comboRect = combo->pos().offset(window.windowRect().left, window.windowRect().top);
    EXPECT_EQ(dropRect.left, comboRect.left);
    // The drop window sits directly under the combo, aligned with its left edge.
    EXPECT_EQ(dropRect.top, comboRect.bottom);
    EXPECT_EQ(dropRect.width(), 150);
    EXPECT_EQ(dropRect.height(), 70);  // six items would need 122: the drop box caps it
    EXPECT_EQ(headless::transientFor(*drop), window.nativeHandle());

    // Items beyond the drop box scroll into view with the wheel.
    auto* dropList = dynamic_cast<List*>(drop->paintManager().root());
    ASSERT_NE(dropList, nullptr);
    EXPECT_TRUE(dropList->isScrollBarVisible());
    // A point inside the drop window, so the wheel goes to its list.
    headless::wheel({dropRect.left + 30, dropRect.top + 30}, -1);
    pumpUntilIdle();
    EXPECT_GT(dropList->scrollPos(), 0);
    headless::wheel({dropRect.left + 30, dropRect.top + 30}, +1);
    pumpUntilIdle();
    EXPECT_EQ(dropList->scrollPos(), 0);

    // The third item of the drop-down (item 2), at 1 + 2 * 20 + 10.
    headless::click({dropRect.left + 30, dropRect.top + 51});
    pumpUntilIdle();
    EXPECT_FALSE(combo->isDroppedDown());
    EXPECT_EQ(combo->currentSelection(), 2);
    EXPECT_EQ(combo->text(), L"item 2");
    EXPECT_EQ(window.events, (Events{L"itemselect:combo"}));

    // A press outside closes the drop-down and changes nothing.
    headless::click(window.at(L"combo"));
    pumpUntilIdle();
    ASSERT_TRUE(combo->isDroppedDown());
    // 'below' lies outside the drop window, so this press only closes it.
    headless::click(window.at(L"below"));
    pumpUntilIdle();
    EXPECT_FALSE(combo->isDroppedDown());
    EXPECT_EQ(combo->currentSelection(), 2);
    EXPECT_EQ(window.eventsOf(L"itemselect").size(), 1u);

    // Keys on the focused combo step through the items.
    headless::click(window.at(L"combo"));
    // The drop-down opened by this click is closed with Escape before the keys are tried on the
    // combo.
    headless::keyDown(Key::Escape);
    pumpUntilIdle();
    combo->setFocus();
    headless::keyDown(Key::Down);
    pumpUntilIdle();
    // Down moves one step, from item 2 to item 3.
    EXPECT_EQ(combo->currentSelection(), 3);

    // Emptying the combo while it is dropped down closes it quietly.
    headless::click(window.at(L"combo"));
    pumpUntilIdle();
    window.events.clear();
    // Clearing the items while the drop-down is open closes it without reporting an itemselect.
    combo->removeAll();
    pumpUntilIdle();
    EXPECT_FALSE(combo->isDroppedDown());
    EXPECT_TRUE(window.events.empty());
}

// The editor styles combo boxes made in code attribute by attribute.
TEST(ListCombo, TheEditorsComboAttributesApply)
{
    // A combo with no window or paint manager: setAttribute alone must store each value.
    Combo combo;
    const std::pair<const wchar_t*, const wchar_t*> style[] = {
        {L"itembkimage", L"file='ComboItemNormal.png' corner='1,1,1,1'"},
        {L"itemselectedimage", L"file='ComboItemSelected.png' corner='1,1,1,1'"},
        {L"itemhotimage", L"file='ComboItemHover.png' corner='1,1,1,1'"},
        {L"normalimage", L"file='ComboNormal.png' corner='5,4,28,4'"},
        {L"hotimage", L"file='ComboHover.png' corner='5,4,28,4'"},
        {L"pushedimage", L"file='ComboClick.png' corner='5,4,28,4'"},
        {L"disabledimage", L"file='ComboInactive.png' corner='5,4,28,4'"},
        {L"itemtextcolor", L"0xFF000000"},
        {L"itemselectedtextcolor", L"0xFF000000"},
        {L"itemselectedbkcolor", L"0xFFC1E3FF"},
        {L"itemhottextcolor", L"0xFF000000"},
        {L"itemhotbkcolor", L"0xFFE9F5FF"},
        {L"itemdisabledtextcolor", L"0xFFCCCCCC"},
        {L"itemdisabledbkcolor", L"0xFFFFFFFF"},
        {L"width", L"200"},
        {L"dropboxsize", L"0,540"},
        {L"padding", L"5,1,5,1"},
        {L"itemtextpadding", L"5,1,5,1"},
        {L"itemfont", L"0"},
    };
    for (const auto& [name, value] : style)
        combo.setAttribute(name, value);
    // The item attributes land in the shared ListInfo; the others are stored on the combo itself.
    const ListInfo& info = combo.listInfo();
    EXPECT_EQ(info.bkImage, L"file='ComboItemNormal.png' corner='1,1,1,1'");
    EXPECT_EQ(info.selectedImage, L"file='ComboItemSelected.png' corner='1,1,1,1'");
    EXPECT_EQ(info.hotImage, L"file='ComboItemHover.png' corner='1,1,1,1'");
    EXPECT_EQ(info.textColor, 0xFF000000u);
    EXPECT_EQ(info.selectedBkColor, 0xFFC1E3FFu);
    EXPECT_EQ(info.hotBkColor, 0xFFE9F5FFu);
    EXPECT_EQ(info.disabledTextColor, 0xFFCCCCCCu);
    EXPECT_EQ(info.disabledBkColor, 0xFFFFFFFFu);
    EXPECT_EQ(info.textPadding, (Rect{5, 1, 5, 1}));
    EXPECT_EQ(info.font, 0);
    EXPECT_EQ(combo.fixedWidth(), 200);
    EXPECT_EQ(combo.dropBoxSize(), (Size{0, 540}));
    EXPECT_EQ(combo.padding(), (Rect{5, 1, 5, 1}));
    EXPECT_EQ(combo.textPadding(), (Rect{5, 1, 5, 1}));
}
