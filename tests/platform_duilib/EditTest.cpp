// The edit: typing, caret keys, selection, deleting, the clipboard, limits.
#include "TestWindow.h"

#include <gtest/gtest.h>

using namespace DuiLib;

namespace {

// Only 'edit' has maxchar, capping it at 12 characters; 'other' has none and serves as the paste
// target.
const char* kSkin = "<Window size='300,100'><VerticalLayout>"
                    "<Edit name='edit' height='24' maxchar='12'/><Edit name='other' height='24'/><Control/>"
                    "</VerticalLayout></Window>";

struct EditFixture : ::testing::Test {
    TestWindow window{kSkin};
    Edit* edit = nullptr;
    void SetUp() override
    {
        useHeadless();
        ASSERT_TRUE(window.open());
        edit = window.find<Edit>(L"edit");
        // Focus comes from a real click; the events that click reports are cleared so each test
        // counts only its own.
        headless::click(window.at(L"edit"));
        pumpUntilIdle();
        ASSERT_TRUE(edit->isFocused());
        window.events.clear();
    }
    // Every key in the list gets the same modifiers, and the queue is pumped once after the last
    // key.
    void keys(std::initializer_list<unsigned> list, unsigned modifiers = 0)
    {
        for (unsigned k : list)
            headless::keyDown(k, modifiers);
        pumpUntilIdle();
    }
};

}  // namespace

TEST_F(EditFixture, TypingInsertsAtTheCaretAndReportsEachChange)
{
    headless::type(L"Zne 1");
    pumpUntilIdle();
    EXPECT_EQ(edit->text(), L"Zne 1");
    // Five characters typed, five textchanged events: one per insertion.
    EXPECT_EQ(window.eventsOf(L"textchanged").size(), 5u);
    keys({Key::Home, Key::Right});
    headless::type(L"o");
    pumpUntilIdle();
    EXPECT_EQ(edit->text(), L"Zone 1");
    // Home then Right leaves the caret at 1; inserting 'o' moves it to 2.
    EXPECT_EQ(edit->caret(), 2);
    // Wide characters and control characters from the input method.
    keys({Key::End});
    // The trailing \x08 and \x1B arrive as characters and are not inserted; this backspace deletes
    // nothing.
    headless::type(L"\u00E9\u4E2D\x08\x1B");
    pumpUntilIdle();
    EXPECT_EQ(edit->text(), L"Zone 1\u00E9\u4E2D");
    // The field holds at most maxchar characters.
    headless::type(L"abcdefgh");
    pumpUntilIdle();
    // Worked: 'Zone 1' plus the two wide characters is 8, so only 4 of the 8 typed letters fit
    // under maxchar 12.
    EXPECT_EQ(edit->text(), L"Zone 1\u00E9\u4E2Dabcd");
}

TEST_F(EditFixture, BackspaceDeleteAndSelections)
{
    headless::type(L"abcdef");
    pumpUntilIdle();
    keys({Key::Back});
    EXPECT_EQ(edit->text(), L"abcde");
    keys({Key::Home, Key::Delete});
    EXPECT_EQ(edit->text(), L"bcde");
    keys({Key::Back});  // at the start: nothing
    EXPECT_EQ(edit->text(), L"bcde");
    keys({Key::Right, Key::Right}, ModShift);
    EXPECT_EQ(edit->selectedText(), L"bc");
    headless::type(L"X");
    pumpUntilIdle();
    EXPECT_EQ(edit->text(), L"Xde");
    keys({Key::End});
    keys({Key::Left, Key::Left}, ModShift);
    EXPECT_EQ(edit->selectedText(), L"de");
    keys({Key::Left});  // collapses to the selection's start
    // In 'Xde' the selection 'de' runs from 1 to 3, so collapsing to its start puts the caret at
    // 1.
    EXPECT_EQ(edit->caret(), 1);
    EXPECT_EQ(edit->selectedText(), L"");
    keys({'A'}, ModControl);
    keys({Key::Delete});
    EXPECT_EQ(edit->text(), L"");
}

TEST_F(EditFixture, ClipboardRoundTripWithinTheProcess)
{
    headless::type(L"Branch 7");
    pumpUntilIdle();
    keys({'A'}, ModControl);
    keys({'C'}, ModControl);
    EXPECT_EQ(PaintManager::clipboardText(), L"Branch 7");
    keys({Key::End});
    keys({Key::Left, Key::Left}, ModShift);
    // Cutting the selected ' 7' removes it from the text and replaces the clipboard.
    keys({'X'}, ModControl);
    EXPECT_EQ(edit->text(), L"Branch");
    EXPECT_EQ(PaintManager::clipboardText(), L" 7");

    headless::click(window.at(L"other"));
    pumpUntilIdle();
    auto* other = window.find<Edit>(L"other");
    ASSERT_TRUE(other->isFocused());
    keys({'V'}, ModControl);
    keys({'V'}, ModControl);
    // Each paste inserts at the caret, which then moves past it, so the text appears twice.
    EXPECT_EQ(other->text(), L" 7 7");
    // Only the first line of pasted text goes in.
    PaintManager::setClipboardText(L"one\ntwo");
    keys({'V'}, ModControl);
    EXPECT_EQ(other->text(), L" 7 7one");
}

TEST_F(EditFixture, MouseSetsTheCaretAndDragSelects)
{
    edit->setText(L"abcdefghij");
    window.paintNow();
    const Rect r = edit->pos().offset(window.windowRect().left, window.windowRect().top);
    const int left = r.left + edit->textPadding().left;
    const Font* font = window.paintManager().font(-1);
    // Positions come from the font the paint manager draws with, so the pointer lands on the
    // boundaries before characters 3 and 7 whatever that font's metrics are.
    const int x3 = left + textXFromIndex(L"abcdefghij", font, 3);
    const int x7 = left + textXFromIndex(L"abcdefghij", font, 7);
    headless::mouseDown({x3, r.top + 10});
    headless::mouseMove({x7, r.top + 10});
    headless::mouseUp({x7, r.top + 10});
    pumpUntilIdle();
    EXPECT_EQ(edit->selectionStart(), 3);
    EXPECT_EQ(edit->selectionEnd(), 7);
    EXPECT_EQ(edit->selectedText(), L"defg");
}

TEST_F(EditFixture, ReadOnlyTakesNoInputAndCodeDoesNotReport)
{
    edit->setText(L"fixed");
    edit->setReadOnly(true);
    headless::type(L"x");
    keys({Key::Back});
    keys({'V'}, ModControl);
    EXPECT_EQ(edit->text(), L"fixed");
    // setText from code raises no textchanged, and no input got through, so the list stays empty.
    EXPECT_TRUE(window.eventsOf(L"textchanged").empty());
}
