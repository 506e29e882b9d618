// The notification rules the windows rely on.
#include "TestWindow.h"

#include <gtest/gtest.h>

using namespace DuiLib;
using Events = std::vector<std::wstring>;

namespace {

// Options a, b and c share the group "tools", with a preselected. "check" has no group, so it
// toggles on its own.
const char* kSkin =
    "<Window size='400,300'><VerticalLayout>"
    "<List name='list' height='100'/>"
    "<Combo name='combo' height='24'/>"
    "<HorizontalLayout height='24'>"
    "<Option name='a' group='tools' selected='true'/><Option name='b' group='tools'/><Option name='c' group='tools'/>"
    "<Option name='check'/>"
    "</HorizontalLayout>"
    "<Edit name='edit' height='24'/>"
    "<Button name='button' height='24'/>"
    "<Control/>"
    "</VerticalLayout></Window>";

// The element is allocated with new, and the container it is added to is then responsible for it.
ListLabelElement* item(const wchar_t* text)
{
    auto* e = new ListLabelElement;
    e->setText(text);
    return e;
}

// A row as the windows build them: a container element holding a
// horizontal layout with a button.
ListContainerElement* row(int index)
{
    auto* element = new ListContainerElement;
    element->setName(L"Row");
    element->setFixedHeight(20);
    auto* line = new HorizontalLayout;
    auto* button = new Button;
    button->setName(L"RowButton" + std::to_wstring(index));
    line->add(button);
    element->add(line);
    return element;
}

// The destructor sets the flag it was given, so a test can see exactly when the toolkit deletes
// the control. The flag must outlive the control.
class Tracked : public Button {
public:
    explicit Tracked(bool* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

}  // namespace

TEST(Notify, SelectionFromCodeNotifiesOnlyInAWindowAndOnChange)
{
    useHeadless();
    // Before the window exists: filling and selecting reports nothing.
    TestWindow window(kSkin);
    // This list belongs to no window, so selecting in it reports nothing. It is deleted directly
    // because no container owns it.
    auto* loose = new List;
    loose->add(item(L"x"));
    loose->add(item(L"y"));
    EXPECT_TRUE(loose->selectItem(1));
    EXPECT_EQ(loose->currentSelection(), 1);
    delete loose;

    ASSERT_TRUE(window.open());
    window.events.clear();
    auto* list = window.find<List>(L"list");
    auto* combo = window.find<Combo>(L"combo");
    // The same checks run for both the List and the Combo through ListOwner. container picks the
    // object that takes add() and removeAll().
    for (ListOwner* owner : {static_cast<ListOwner*>(list), static_cast<ListOwner*>(combo)}) {
        Container* container = list;
        std::wstring name = L"list";
        if (owner == combo) {
            container = combo;
            name = L"combo";
        }
        for (const wchar_t* text : {L"zero", L"one", L"two"})
            container->add(item(text));
        EXPECT_TRUE(owner->selectItem(1));
        EXPECT_TRUE(owner->selectItem(1));  // the same index again: quiet
        EXPECT_TRUE(owner->selectItem(2));
        EXPECT_FALSE(owner->selectItem(7));  // out of range: no change
        // Traced: selecting 1 reports, selecting 1 again is unchanged and quiet, selecting 2
        // reports, and selecting 7 fails. That makes two reports.
        EXPECT_EQ(window.events, (Events{L"itemselect:" + name, L"itemselect:" + name}));
        EXPECT_EQ(owner->currentSelection(), 2);
        // Emptying clears the selection without a report.
        container->removeAll();
        EXPECT_EQ(owner->currentSelection(), -1);
        EXPECT_EQ(window.events.size(), 2u);
        window.events.clear();
    }
    EXPECT_EQ(combo->text(), L"");
}

TEST(Notify, OnlyTheNewlySelectedOptionOfAGroupReports)
{
    useHeadless();
    TestWindow window(kSkin);
    ASSERT_TRUE(window.open());
    window.events.clear();
    auto* a = window.find<Option>(L"a");
    auto* b = window.find<Option>(L"b");
    auto* c = window.find<Option>(L"c");
    ASSERT_TRUE(a->isSelected());

    // Selecting b from code reports only b. a is cleared silently.
    b->selected(true);
    EXPECT_EQ(window.events, (Events{L"selectchanged:b"}));
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());

    // A click selects within the group: the click, then the one report.
    window.events.clear();
    headless::click(window.at(L"c"));
    pumpUntilIdle();
    EXPECT_EQ(window.eventsOf(L"selectchanged"), (Events{L"selectchanged:c"}));
    EXPECT_EQ(window.eventsOf(L"click"), (Events{L"click:c"}));
    EXPECT_TRUE(c->isSelected());
    EXPECT_FALSE(b->isSelected());

    // Clicking the selected one of a group changes nothing.
    window.events.clear();
    headless::click(window.at(L"c"));
    pumpUntilIdle();
    EXPECT_TRUE(window.eventsOf(L"selectchanged").empty());

    // Without a group every change reports, from code and from clicks.
    auto* check = window.find<Option>(L"check");
    window.events.clear();
    check->selected(true);
    check->selected(true);
    headless::click(window.at(L"check"));
    pumpUntilIdle();
    // Traced: the first selected(true) reports, the second changes nothing and stays quiet, and
    // the click toggles the option off and reports. That makes two reports, and the option ends
    // unselected.
    EXPECT_EQ(window.eventsOf(L"selectchanged"), (Events{L"selectchanged:check", L"selectchanged:check"}));
    EXPECT_FALSE(check->isSelected());
    check->selected(true, false);  // quietly
    EXPECT_EQ(window.eventsOf(L"selectchanged").size(), 2u);
}

TEST(Notify, TheControlLosingFocusReportsBeforeTheClick)
{
    useHeadless();
    TestWindow window(kSkin);
    ASSERT_TRUE(window.open());
    headless::click(window.at(L"edit"));
    pumpUntilIdle();
    ASSERT_TRUE(window.find<Edit>(L"edit")->isFocused());
    window.events.clear();

    headless::click(window.at(L"button"));
    pumpUntilIdle();
    EXPECT_EQ(window.events, (Events{L"killfocus:edit", L"click:button"}));

    // A press on any other control takes the focus from the edit too.
    headless::click(window.at(L"edit"));
    pumpUntilIdle();
    window.events.clear();
    // The button is 24 px tall. A point 30 px below the point at() gives for it lies in the
    // trailing Control, which still takes the focus from the edit.
    Point empty = window.at(L"button");
    empty.y += 30;
    headless::click(empty);
    pumpUntilIdle();
    EXPECT_EQ(window.eventsOf(L"killfocus"), (Events{L"killfocus:edit"}));
}

TEST(Notify, AControlRemovedInsideAHandlerLivesUntilTheDispatchEnds)
{
    useHeadless();
    TestWindow window(kSkin);
    ASSERT_TRUE(window.open());
    auto* list = window.find<List>(L"list");
    bool destroyed = false;
    auto* element = new ListContainerElement;
    element->setFixedHeight(20);
    auto* tracked = new Tracked(&destroyed);
    tracked->setName(L"tracked");
    element->add(tracked);
    list->add(element);
    list->add(row(1));
    pumpUntilIdle();

    bool aliveAfterRemoval = false;
    std::wstring nameAfterRemoval;
    // Removing the rows inside the click dispatch detaches the sender at once: it has no manager
    // and can no longer be found by name. It is deleted only after the dispatch returns.
    window.onNotify = [&](Notification& n) {
        if (n.type != L"click" || n.sender->name() != L"tracked")
            return;
        list->removeAll();
        aliveAfterRemoval = !destroyed;
        nameAfterRemoval = n.sender->name();  // the sender is still usable
        EXPECT_EQ(n.sender->manager(), nullptr);
        EXPECT_EQ(window.paintManager().findControl(L"tracked"), nullptr);
    };
    headless::click(window.at(L"tracked"));
    pumpUntilIdle();
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_EQ(nameAfterRemoval, L"tracked");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentSelection(), -1);

    // Outside any dispatch removal destroys at once.
    destroyed = false;
    // Here no dispatch is running, so remove() deletes the control before it returns.
    auto* again = new Tracked(&destroyed);
    list->add(again);
    list->remove(again);
    EXPECT_TRUE(destroyed);
}

TEST(Notify, WindowInitComesOnceAfterTheFirstLayout)
{
    useHeadless();
    TestWindow window(kSkin);
    Rect listAtInit;
    window.onNotify = [&](Notification& n) {
        if (n.type == L"windowinit")
            listAtInit = window.paintManager().findControl(L"list")->pos();
    };
    ASSERT_TRUE(window.open());
    // Forcing another layout and paint must not send windowinit a second time.
    window.paintManager().needUpdate();
    window.paintNow();
    EXPECT_EQ(window.eventsOf(L"windowinit").size(), 1u);
    EXPECT_EQ(listAtInit, (Rect{0, 0, 400, 100}));
}

TEST(Notify, ClicksOnRowsSelectTheRowAndButtonsInsideKeepTheirClicks)
{
    useHeadless();
    TestWindow window(kSkin);
    ASSERT_TRUE(window.open());
    auto* list = window.find<List>(L"list");
    for (int i = 0; i < 3; ++i) {
        auto* element = new ListContainerElement;
        element->setFixedHeight(20);
        auto* line = new HorizontalLayout;
        auto* text = new Text;
        text->setName(L"ListItem" + std::to_wstring(i));
        line->add(text);
        auto* button = new Button;
        button->setName(L"RowButton" + std::to_wstring(i));
        button->setFixedWidth(30);
        line->add(button);
        element->add(line);
        list->add(element);
    }
    pumpUntilIdle();
    window.events.clear();
    // A click on the row's text selects row 1 with one itemselect. A click on the 30 px button
    // keeps its own click and leaves the selection at 1.
    headless::click(window.at(L"ListItem1"));
    pumpUntilIdle();
    EXPECT_EQ(list->currentSelection(), 1);
    EXPECT_EQ(window.eventsOf(L"itemselect"), (Events{L"itemselect:list"}));
    headless::click(window.at(L"RowButton2"));
    pumpUntilIdle();
    EXPECT_EQ(list->currentSelection(), 1);
    EXPECT_EQ(window.eventsOf(L"click"), (Events{L"click:RowButton2"}));
}

TEST(Notify, APressOnTheCaptionMovesTheWindowUnlessAControlTakesIt)
{
    useHeadless();
    // The caption covers the top 30 px. A press on the label there requests a move. The close
    // button takes its press itself, and "below" lies outside the caption, so the move count stays
    // at 1.
    TestWindow window("<Window size='300,200' caption='0,0,0,30'><VerticalLayout>"
                      "<HorizontalLayout height='30'><Label name='title' text='Quorlan'/>"
                      "<Button name='closebutton' width='30'/></HorizontalLayout>"
                      "<Button name='below' height='30'/><Control/></VerticalLayout></Window>");
    ASSERT_TRUE(window.open());
    headless::click(window.at(L"title"));
    pumpUntilIdle();
    EXPECT_EQ(headless::moveRequests(window), 1);
    headless::click(window.at(L"closebutton"));
    headless::click(window.at(L"below"));
    pumpUntilIdle();
    EXPECT_EQ(headless::moveRequests(window), 1);
    EXPECT_EQ(window.eventsOf(L"click"), (Events{L"click:closebutton", L"click:below"}));
}
