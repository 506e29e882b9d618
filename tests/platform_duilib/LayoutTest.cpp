// Layout: fixed sizes, stretching, padding (negative too), inset, child
// padding, limits, floating controls and nesting.
#include "TestWindow.h"

#include <gtest/gtest.h>

using namespace DuiLib;

namespace {

// Lays a skin out in a client area of the given size, without a window.
struct Laid {
    PaintManager manager{nullptr};
    Laid(const char* xml, Size client)
    {
        std::string error;
        Control* root = loadSkinText(xml, manager, nullptr, error);
        EXPECT_NE(root, nullptr) << error;
        manager.attachRoot(root);
        manager.setClientSize(client);
        manager.updateLayout();
    }
    Rect pos(const wchar_t* name)
    {
        Control* c = manager.findControl(name);
        EXPECT_NE(c, nullptr) << "no control named " << toUtf8(name);
        return c ? c->pos() : Rect{-1, -1, -1, -1};
    }
};

}  // namespace

TEST(Layout, VerticalGivesFixedHeightsAndSharesTheRest)
{
    Laid l("<Window><VerticalLayout>"
           "<Control name='a' height='30'/><Control name='b'/><Control name='c' height='50'/><Control name='d'/>"
           "</VerticalLayout></Window>",
           {100, 201});
    EXPECT_EQ(l.pos(L"a"), (Rect{0, 0, 100, 30}));
    EXPECT_EQ(l.pos(L"b"), (Rect{0, 30, 100, 90}));
    EXPECT_EQ(l.pos(L"c"), (Rect{0, 90, 100, 140}));
    // The last stretching child takes the odd pixel: the sizes add up.
    EXPECT_EQ(l.pos(L"d"), (Rect{0, 140, 100, 201}));
}

TEST(Layout, HorizontalWithInsetChildPaddingAndFixedWidths)
{
    Laid l("<Window><HorizontalLayout inset='4,5,6,7' childpadding='10'>"
           "<Control name='a' width='20'/><Control name='b'/><Control name='c' width='30' height='12'/>"
           "</HorizontalLayout></Window>",
           {200, 100});
    // inside: 4..194 x 5..93; 190 wide less 20 + 30 + 2 * 10 leaves 120.
    EXPECT_EQ(l.pos(L"a"), (Rect{4, 5, 24, 93}));
    EXPECT_EQ(l.pos(L"b"), (Rect{34, 5, 154, 93}));
    EXPECT_EQ(l.pos(L"c"), (Rect{164, 5, 194, 17}));
}

TEST(Layout, PaddingIsAnOuterMarginAndMayBeNegative)
{
    Laid l("<Window><VerticalLayout>"
           "<Control name='a' height='20' padding='5,10,5,3'/>"
           "<Control name='b' height='16' padding='2,-1,0,0'/>"
           "<Control name='c' width='50' height='10' padding='-4,0,0,0'/>"
           "</VerticalLayout></Window>",
           {100, 200});
    EXPECT_EQ(l.pos(L"a"), (Rect{5, 10, 95, 30}));
    // After a's bottom margin (3) the next top is 33; b moves up by one.
    EXPECT_EQ(l.pos(L"b"), (Rect{2, 32, 100, 48}));
    EXPECT_EQ(l.pos(L"c"), (Rect{-4, 48, 46, 58}));
}

TEST(Layout, NestedLayoutsStayInsideTheirParents)
{
    Laid l("<Window><VerticalLayout name='root' inset='2,2,2,2'>"
           "<HorizontalLayout name='row' height='40' childpadding='4'>"
           "<Label name='left' width='60'/>"
           "<VerticalLayout name='col'><Button name='top'/><Button name='bottom' height='10'/></VerticalLayout>"
           "</HorizontalLayout>"
           "<Control name='rest'/>"
           "</VerticalLayout></Window>",
           {300, 100});
    EXPECT_EQ(l.pos(L"row"), (Rect{2, 2, 298, 42}));
    EXPECT_EQ(l.pos(L"left"), (Rect{2, 2, 62, 42}));
    EXPECT_EQ(l.pos(L"col"), (Rect{66, 2, 298, 42}));
    EXPECT_EQ(l.pos(L"top"), (Rect{66, 2, 298, 32}));
    EXPECT_EQ(l.pos(L"bottom"), (Rect{66, 32, 298, 42}));
    EXPECT_EQ(l.pos(L"rest"), (Rect{2, 42, 298, 98}));
    // Every child lies inside its parent when no padding is negative.
    std::function<void(Control*)> inside = [&](Control* c) {
        c->forEachChild([&](Control* child) {
            EXPECT_EQ(child->pos().intersect(c->pos()), child->pos()) << toUtf8(child->name());
            inside(child);
        });
    };
    inside(l.manager.root());
}

TEST(Layout, LimitsAndFloatingControls)
{
    Laid l("<Window><VerticalLayout>"
           "<Control name='capped' maxheight='25' maxwidth='70'/>"
           "<Control name='grown' minheight='150'/>"
           "<Control name='floating' float='true' pos='10,20,40,35'/>"
           "</VerticalLayout></Window>",
           {100, 100});
    EXPECT_EQ(l.pos(L"capped"), (Rect{0, 0, 70, 25}));
    // The share left for 'grown' (75) is below its minimum.
    EXPECT_EQ(l.pos(L"grown"), (Rect{0, 25, 100, 175}));
    EXPECT_EQ(l.pos(L"floating"), (Rect{10, 20, 40, 35}));
}

TEST(Layout, HiddenControlsTakeNoSpaceAndShowingThemLaysOutAgain)
{
    Laid l("<Window><VerticalLayout><Control name='a' height='30' visible='false'/><Control name='b' height='20'/>"
           "</VerticalLayout></Window>",
           {50, 100});
    EXPECT_EQ(l.pos(L"b"), (Rect{0, 0, 50, 20}));
    l.manager.findControl(L"a")->setVisible(true);
    EXPECT_TRUE(l.manager.isUpdateNeeded());
    l.manager.updateLayout();
    EXPECT_EQ(l.pos(L"b"), (Rect{0, 30, 50, 50}));
}

// "autoheight": a wrapping label as tall as its text at the width it gets
// (never below its minimum), a vertical layout as tall as what it holds,
// which scrolls past its maximum; the stretching control beside them gives
// up the room. A new text lays the window out again.
TEST(Layout, AutoHeightFollowsTheTextAndScrollsPastTheMaximum)
{
    Laid l("<Window><VerticalLayout>"
           "<Control name='rest'/>"
           "<VerticalLayout name='area' autoheight='true' maxheight='80' vscrollbar='true' padding='0,4,0,0'>"
           "<Text name='line' autoheight='true' minheight='20' textpadding='2,1,2,1'/>"
           "</VerticalLayout></VerticalLayout></Window>",
           {200, 300});
    Control* line = l.manager.findControl(L"line");
    auto* area = dynamic_cast<Container*>(l.manager.findControl(L"area"));
    ASSERT_NE(area, nullptr);
    const int lineHeight = defaultFont()->lineHeight();
    struct Case {
        const char* what;
        std::wstring text;
        bool scrolls;
    };
    const Case cases[] = {
        {"one short line", L"one", false},
        {"three lines", L"one\ntwo\nthree", false},
        {"words wrapped at the width", std::wstring(30, L'w') + L" " + std::wstring(30, L'w'), false},
        {"more than the maximum", L"1\n2\n3\n4\n5\n6\n7\n8\n9", true},
        {"nothing again", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line->setText(c.text);
        EXPECT_TRUE(l.manager.isUpdateNeeded());
        l.manager.updateLayout();
        const Rect box = l.pos(L"line"), held = l.pos(L"area");
        // what the text takes at the width the line got, padding included
        const int wanted = c.text.empty() ? 0 : measureText(c.text, defaultFont(), box.width() - 4).cy + 2;
        EXPECT_EQ(box.height(), std::max(20, wanted));
        EXPECT_EQ(area->isScrollBarVisible(), c.scrolls);
        EXPECT_EQ(held.height(), c.scrolls ? 80 : box.height());
        EXPECT_EQ(held.bottom, 300);
        EXPECT_EQ(l.pos(L"rest").bottom + 4, held.top);
        if (c.scrolls) {
            // scrolled to its end, the last line shows at the bottom
            area->setScrollPos(area->scrollRange());
            EXPECT_EQ(l.pos(L"line").bottom, held.bottom);
            EXPECT_GE(box.height(), 9 * lineHeight);
        }
    }
}

TEST(Layout, AutoHeightMeasuresAtTheWidthTheLayoutGives)
{
    // many short words, so any other width wraps into another number of lines
    std::wstring words;
    for (int i = 0; i < 40; ++i)
        words += L"ww ";
    struct Case {
        const char* what;
        const char* area;
        const char* line;
        int width;  // the line's
    };
    const Case cases[] = {
        {"no limits", "", "", 200},
        {"a fixed width", "", "width='90'", 90},
        {"a maximum width", "", "maxwidth='100'", 100},
        {"a minimum over the maximum", "", "minwidth='120' maxwidth='60'", 120},
        {"padding on both sides", "", "padding='10,0,30,0'", 160},
        {"the area's maximum width", "maxwidth='110'", "", 110},
        {"the area's minimum over its maximum", "minwidth='150' maxwidth='50'", "", 150},
        {"the area's fixed width and inset", "width='130' inset='7,0,5,0'", "", 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = std::string("<Window><VerticalLayout><Control name='rest'/>"
                                            "<VerticalLayout name='area' autoheight='true' ") +
                                c.area + "><Text name='line' autoheight='true' textpadding='2,1,2,1' " + c.line +
                                "/></VerticalLayout></VerticalLayout></Window>";
        Laid l(xml.c_str(), {200, 300});
        l.manager.findControl(L"line")->setText(words);
        l.manager.updateLayout();
        const Rect box = l.pos(L"line"), held = l.pos(L"area");
        EXPECT_EQ(box.width(), c.width);
        EXPECT_EQ(box.height(), measureText(words, defaultFont(), box.width() - 4).cy + 2);
        EXPECT_EQ(held.height(), box.height());
        EXPECT_EQ(held.bottom, 300);
    }
}
