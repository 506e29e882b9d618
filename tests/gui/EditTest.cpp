// Edit fields: which characters they take, the caret and backspace by
// whole characters, number modes and their limits, and the caret's blink
// with millisecond frame times.
#include "GUIEdit.h"
#include "GuiFixture.h"
#include "support/LogCapture.h"

using guitest::GuiFixture;

namespace {

// Each test gets its field from the fixture's layout() call and drives it only through its public
// input, draw and text methods.
class EditFixture : public GuiFixture {
protected:
    // A focused field at (100, 100), 200 x 40, with the given properties.
    GUIEdit* field(const std::string& properties = "")
    {
        // The caller's properties are spliced in just before the closing Edit tag, so they become
        // extra children of the same Edit element as the fixed position, size and Enabled tags.
        GUILayer* loaded = layout("<Layout><Edit><Name>Field</Name><X>100</X><Y>100</Y><Width>200</Width>"
                                  "<Height>40</Height><PointSize>28</PointSize><Enabled>true</Enabled>" +
                                  properties + "</Edit></Layout>");
        // layout() gives null when the markup does not load, so each caller asserts on the result
        // before using it.
        if (!loaded)
            return nullptr;
        // The layout holds only this Edit, so it is child 0 and the cast has nothing else to meet.
        auto* edit = static_cast<GUIEdit*>(loaded->getChildren()[0]);
        // Focus comes first because an unfocused field turns input away, as
        // IgnoresInputWhenHiddenOrUnfocused shows.
        edit->setFocused(true);
        return edit;
    }

    // Each code point goes in whole as an int, so a character above U+FFFF such as U+1F600 is one
    // call, not two.
    static void type(GUIEdit* edit, const std::u32string& text)
    {
        for (char32_t c : text)
            EXPECT_TRUE(edit->characterInput(int(c)));
    }
};

}  // namespace

TEST_F(EditFixture, TakesCharactersByMode)
{
    struct Case {
        const char* mode;
        int character;
        bool accepted;
    };
    // In the plain mode this table accepts printable code points up to U+1F600 and refuses DEL, C1
    // controls, a surrogate, values past U+10FFFF and negatives; the Decimal and WholeNumber rows
    // refuse '-', '.', 'e' and a non-ASCII digit.
    const Case cases[] = {
        {"", 'a', true},
        {"", ' ', true},
        {"", '-', true},
        {"", 0x7F, false},      // DEL
        {"", 0x85, false},      // a C1 control
        {"", 0xE9, true},       // é
        {"", 0x20AC, true},     // €
        {"", 0x1F600, true},    // 😀
        {"", 0xD800, false},    // a surrogate
        {"", 0x110000, false},  // beyond Unicode
        {"", -5, false},
        {"<Decimal>true</Decimal>", '7', true},
        {"<Decimal>true</Decimal>", '-', false},
        {"<Decimal>true</Decimal>", '.', false},
        {"<WholeNumber>true</WholeNumber>", '0', true},
        {"<WholeNumber>true</WholeNumber>", 'e', false},
        {"<WholeNumber>true</WholeNumber>", 0x0663, false},  // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.character));
        // A fresh field per case starts empty, so the text holds at most the one character tried
        // here.
        GUIEdit* edit = field(c.mode);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->isAcceptedCharacter(c.character), c.accepted);
        // A focused field reports the character as handled even when it refuses it.
        EXPECT_TRUE(edit->characterInput(c.character)) << "handled either way";
        // The text stays empty exactly when the character was refused.
        EXPECT_EQ(edit->getText().empty(), !c.accepted);
    }
}

TEST_F(EditFixture, IgnoresInputWhenHiddenOrUnfocused)
{
    GUIEdit* edit = field();
    ASSERT_NE(edit, nullptr);
    // Unfocused, both characterInput and keyDown return false, so the event is not taken by the
    // field.
    edit->setFocused(false);
    EXPECT_FALSE(edit->characterInput('a'));
    EXPECT_FALSE(edit->keyDown(GUIEdit::KeyBack));
    edit->setFocused(true);
    // Focused but hidden still refuses input, and nothing reaches the text.
    edit->setHidden(true);
    EXPECT_FALSE(edit->characterInput('a'));
    EXPECT_EQ(edit->getText(), "");
}

TEST_F(EditFixture, MovesTheCaretAndErasesByWholeCharacters)
{
    struct Step {
        const char* what;
        // caretOffset counts characters back from the end: in "abc" an offset of 1 sits between b
        // and c, which is why typing X there gives "abXc".
        int key;           // 0: type `typed`
        std::u32string typed;
        const char* text;
        int caretOffset;
    };
    // Back removes the character before the caret, so with offset 3 in "abc" it changes nothing;
    // Left and Right stop at offsets 3 and 0.
    const Step steps[] = {
        {"type", 0, U"ab", "ab", 0},
        {"back at the end", GUIEdit::KeyBack, U"", "a", 0},
        {"type more", 0, U"bc", "abc", 0},
        {"left", GUIEdit::KeyLeft, U"", "abc", 1},
        {"insert at the caret", 0, U"X", "abXc", 1},
        {"back before the caret", GUIEdit::KeyBack, U"", "abc", 1},
        {"left", GUIEdit::KeyLeft, U"", "abc", 2},
        {"left", GUIEdit::KeyLeft, U"", "abc", 3},
        {"left stops at the start", GUIEdit::KeyLeft, U"", "abc", 3},
        {"back at the start", GUIEdit::KeyBack, U"", "abc", 3},
        {"insert at the start", 0, U"0", "0abc", 3},
        {"right", GUIEdit::KeyRight, U"", "0abc", 2},
        {"right", GUIEdit::KeyRight, U"", "0abc", 1},
        {"right", GUIEdit::KeyRight, U"", "0abc", 0},
        {"right stops at the end", GUIEdit::KeyRight, U"", "0abc", 0},
        {"an unhandled key", 0x41, U"", "0abc", 0},
    };
    GUIEdit* edit = field();
    ASSERT_NE(edit, nullptr);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // A nonzero key goes to keyDown and must be reported handled, even 0x41, which leaves text
        // and caret alone.
        if (s.key)
            EXPECT_TRUE(edit->keyDown(s.key));
        else
            type(edit, s.typed);
        EXPECT_EQ(edit->getText(), s.text);
        EXPECT_EQ(edit->getCaretOffset(), s.caretOffset);
    }
}

TEST_F(EditFixture, TypesAndErasesCharactersBeyondAscii)
{
    GUIEdit* edit = field();
    ASSERT_NE(edit, nullptr);
    type(edit, U"é€😀");
    // The three characters are 2, 3 and 4 bytes of UTF-8, 9 in all; getText returns those bytes.
    EXPECT_EQ(edit->getText(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_TRUE(edit->keyDown(GUIEdit::KeyLeft));
    // Left steps over the 4-byte emoji as one character, so Back then removes all 3 bytes of the
    // euro sign.
    EXPECT_TRUE(edit->keyDown(GUIEdit::KeyBack));
    EXPECT_EQ(edit->getText(), "\xC3\xA9\xF0\x9F\x98\x80") << "the euro sign, whole";
    type(edit, U"a");
    EXPECT_EQ(edit->getText(), "\xC3\xA9" "a\xF0\x9F\x98\x80");
    // Right puts the caret back at the end, so the three Backs remove the emoji, then "a", then
    // "é".
    EXPECT_TRUE(edit->keyDown(GUIEdit::KeyRight));
    for (const char* left : {"\xC3\xA9" "a", "\xC3\xA9", ""}) {
        EXPECT_TRUE(edit->keyDown(GUIEdit::KeyBack));
        EXPECT_EQ(edit->getText(), left);
    }
}

TEST_F(EditFixture, KeepsTheCaretInsideAShorterText)
{
    GUIEdit* edit = field();
    ASSERT_NE(edit, nullptr);
    type(edit, U"abcdef");
    for (int i = 0; i < 5; ++i)
        edit->keyDown(GUIEdit::KeyLeft);
    // Five Lefts in "abcdef" leave offset 5, just after "a"; the rest of the test relies on that
    // start.
    ASSERT_EQ(edit->getCaretOffset(), 5);
    edit->setText("xy");
    // The offset is cut to the new length of 2, putting the caret at the start of "xy".
    EXPECT_EQ(edit->getCaretOffset(), 2);
    type(edit, U"Z");
    EXPECT_EQ(edit->getText(), "Zxy");
    // After typing Z the offset is still 2, so the caret sits after Z and Back removes it.
    edit->keyDown(GUIEdit::KeyBack);
    EXPECT_EQ(edit->getText(), "xy") << "the caret moved on past what was typed";
    edit->keyDown(GUIEdit::KeyBack);
    EXPECT_EQ(edit->getText(), "xy") << "nothing before a caret at the start";
}

TEST_F(EditFixture, HoldsNumbersWithinTheirLimitsWhenAPressGoesElsewhere)
{
    struct Case {
        const char* properties;
        const char* typed;
        const char* committed;
    };
    // Decimal commits with two places: 3 raised to the minimum 5 shows "5.00", and 95 lowered to
    // 9.5 shows "9.50"; a 32-digit whole number under a 1e30 maximum commits as 2147483647.
    const Case cases[] = {
        {"<WholeNumber>true</WholeNumber><MinValue>5</MinValue>", "3", "5"},
        {"<Decimal>true</Decimal><MinValue>5</MinValue>", "3", "5.00"},
        {"<WholeNumber>true</WholeNumber><MaxValue>10</MaxValue>", "12", "10"},
        {"<Decimal>true</Decimal><MinValue>1</MinValue><MaxValue>9.5</MaxValue>", "95", "9.50"},
        {"<WholeNumber>true</WholeNumber><MinValue>5</MinValue><MaxValue>10</MaxValue>", "7", "7"},
        {"<WholeNumber>true</WholeNumber><MaxValue>1e30</MaxValue>", "99999999999999999999999999999999", "2147483647"},
        {"<WholeNumber>true</WholeNumber>", "3", "3"},
        {"<MinValue>5</MinValue>", "3", "3"},  // only number modes are held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.properties) + " " + c.typed);
        GUIEdit* edit = field(c.properties);
        ASSERT_NE(edit, nullptr);
        for (const char* p = c.typed; *p; ++p)
            edit->characterInput(*p);
        EXPECT_EQ(edit->getText(), c.typed);
        // (1000, 1000) lies outside the field's 100..300 by 100..140 box, so the press is not
        // taken but still commits the number.
        EXPECT_FALSE(edit->mouseDown(1000, 1000));
        EXPECT_EQ(edit->getText(), c.committed);
        // The caret offset never exceeds the committed text's byte length.
        EXPECT_LE(edit->getCaretOffset(), int(edit->getText().size()));
    }
}

TEST_F(EditFixture, ClearsItsDefaultTextOnTheFirstEnabledPress)
{
    GUIEdit* edit = field("<DefaultText>Name</DefaultText><ClearDefault>true</ClearDefault>");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getText(), "Name");
    // (150, 110) is inside the field; the first press there clears the default text.
    EXPECT_TRUE(edit->mouseDown(150, 110));
    EXPECT_EQ(edit->getText(), "");
    EXPECT_EQ(guitest::playedSounds, std::vector<std::string>{}) << "EditClickSound is not in the table";
    type(edit, U"Bo");
    // A second press keeps what was typed, since only the first clears.
    EXPECT_TRUE(edit->mouseDown(150, 110));
    EXPECT_EQ(edit->getText(), "Bo");
    EXPECT_TRUE(edit->mouseUp(150, 110));
    // mouseUp is taken inside the box and not outside it.
    EXPECT_FALSE(edit->mouseUp(10, 10));
    edit->setEnabled(false);
    // A disabled field refuses presses even inside its box.
    EXPECT_FALSE(edit->mouseDown(150, 110));
}

TEST_F(EditFixture, BlinksTheCaretEveryHalfSecondOfFrameTime)
{
    GUIEdit* edit = field();
    ASSERT_NE(edit, nullptr);
    // 50 frames a second: the caret changes on the 25th frame (500 ms).
    for (int frame = 1; frame <= 24; ++frame)
        edit->draw(20);
    // 24 frames of 20 ms are 480 ms, short of the 500 ms that toggle the caret.
    EXPECT_TRUE(edit->isCaretVisible());
    edit->draw(20);
    EXPECT_FALSE(edit->isCaretVisible());
    for (int frame = 1; frame <= 24; ++frame)
        edit->draw(20);
    EXPECT_FALSE(edit->isCaretVisible());
    edit->draw(20);
    EXPECT_TRUE(edit->isCaretVisible());
    // One long frame changes it once.
    edit->draw(1500);
    EXPECT_FALSE(edit->isCaretVisible());
    // Only while focused.
    edit->setFocused(false);
    // 100 frames of 20 ms, two seconds, while unfocused leave the caret hidden throughout.
    for (int frame = 0; frame < 100; ++frame)
        edit->draw(20);
    EXPECT_FALSE(edit->isCaretVisible());
}

TEST_F(EditFixture, LogsAMalformedNumberAndCountsItAsZero)
{
    // A fresh log keeps earlier messages from matching the search below.
    startFreshLog();
    GUIEdit* edit = field("<WholeNumber>true</WholeNumber><MinValue>2</MinValue>");
    ASSERT_NE(edit, nullptr);
    // "x" fails to convert, is logged and counts as 0, which the minimum 2 then raises to "2".
    edit->setText("x");
    EXPECT_EQ(edit->getText(), "2");
    EXPECT_NE(takeLogText().find("convertStringToFloat: Error"), std::string::npos);
}
