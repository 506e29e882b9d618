// The rules by which the engine window's input reaches the forms and the
// game, driven with the platform's own event values, without a display.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "game/FormRouting.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "platform/PlatformEvent.h"
#include "RecordingGame.h"

using namespace gameplay;

namespace {

// Builds a key event that sets only type, keysym, modifiers and text. Every other field keeps its
// PlatformEvent default, so each case states just what the translation reads.
PlatformEvent key(PlatformEvent::Type type, unsigned long keysym, unsigned modifiers = 0, std::string text = {})
{
    PlatformEvent event;
    event.type = type;
    event.keysym = keysym;
    event.modifiers = modifiers;
    event.text = std::move(text);
    return event;
}

// Shorthand for a key press. Empty text still types a character for Tab and Escape, as the
// character cases show, but not for Left.
PlatformEvent press(unsigned long keysym, unsigned modifiers = 0, std::string text = {})
{
    return key(PlatformEvent::KEY_PRESS, keysym, modifiers, std::move(text));
}

// Builds a pointer event. The motion cases pass button 0 for no button, and modifiers carry the
// held-button state such as MODIFIER_LEFT_BUTTON.
PlatformEvent pointer(PlatformEvent::Type type, int x, int y, unsigned button = 0, unsigned modifiers = 0)
{
    PlatformEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.button = button;
    event.modifiers = modifiers;
    return event;
}

// A game past its first frame, so that input is delivered.
class PlatformInputTest : public ::testing::Test {
protected:
    // Runs one frame before each test and then clears the record, so the lines written by
    // initialize, update and render never mix with the input under test; the gating tests show
    // that without this frame nothing is delivered at all.
    void SetUp() override
    {
        game.frame();
        game.calls.clear();
    }
    // Installs an empty FormRouting after every test, so forms installed by one test never
    // intercept input in the next.
    void TearDown() override { FormRouting::install(FormRouting()); }

    // The resize test reaches this member through Game::getInstance, which is how delivery finds
    // the game while a fixture test runs.
    RecordingGame game;
};

// One row of the key table: the X keysym, the modifier mask held with it, and the engine key code
// that the press must report.
struct KeyCase {
    unsigned long keysym;
    unsigned modifiers;
    int expected;
};

TEST_F(PlatformInputTest, KeySymbolAndModifiersGiveTheEngineKeyCode)
{
    const unsigned S = MODIFIER_SHIFT, C = MODIFIER_CAPS_LOCK, N = MODIFIER_NUM_LOCK;
    const KeyCase cases[] = {
        // letters: shift exclusive-or caps lock
        {XK_a, 0, 'a'}, {XK_a, S, 'A'}, {XK_a, C, 'A'}, {XK_a, S | C, 'a'}, {XK_z, S, 'Z'},
        // caps lock shifts digits and punctuation too
        {XK_1, 0, '1'}, {XK_1, C, '!'}, {XK_0, S, ')'}, {XK_2, S, '@'}, {XK_9, S, '('}, {XK_6, S | C, '6'},
        {XK_semicolon, S, ':'}, {XK_equal, 0, '='}, {XK_equal, S, '+'}, {XK_comma, S, '<'}, {XK_minus, S, '_'},
        {XK_period, 0, '.'}, {XK_slash, S, '?'}, {XK_grave, C, '~'}, {XK_bracketleft, 0, '['},
        {XK_backslash, S, '|'}, {XK_bracketright, S, '}'}, {XK_apostrophe, S, '"'},
        // control keys
        {XK_BackSpace, 0, 8}, {XK_Tab, 0, 9}, {XK_Tab, S, 137}, {XK_Return, 0, 13}, {XK_KP_Enter, 0, 13},
        {XK_Escape, 0, 27}, {XK_space, S, 32}, {XK_Pause, 0, 19}, {XK_Shift_L, 0, 225}, {XK_Shift_R, S, 225},
        {XK_Control_R, 0, 227}, {XK_Caps_Lock, C, 229},
        // navigation
        {XK_Home, 0, 4176}, {XK_Left, 0, 4177}, {XK_Up, 0, 4178}, {XK_Right, 0, 4179}, {XK_Down, 0, 4180},
        {XK_Prior, 0, 4181}, {XK_Next, 0, 4182}, {XK_End, 0, 4183}, {XK_Insert, 0, 4195}, {XK_Delete, 0, 4351},
        // keypad with and without Num Lock; Shift gives the navigation keys back
        {XK_KP_Insert, N, 4272}, {XK_KP_End, N, 4273}, {XK_KP_Begin, N, 4277}, {XK_KP_Prior, N, 4281},
        {XK_KP_Delete, N, 4270}, {XK_KP_End, 0, 4183}, {XK_KP_Up, 0, 4178}, {XK_KP_Delete, 0, 4351},
        {XK_KP_Begin, 0, 0}, {XK_KP_Home, N | S, 4176}, {XK_KP_Multiply, 0, 4266}, {XK_KP_Add, N, 4267},
        {XK_KP_Subtract, 0, 4269}, {XK_KP_Divide, 0, 4271},
        // function and other keys
        {XK_F1, 0, 190}, {XK_F9, 0, 198}, {XK_F11, 0, 200}, {XK_F12, S, 201}, {XK_F13, 0, 0},
        {XK_Super_L, 0, 4333}, {XK_Super_R, 0, 4333}, {XK_Menu, 0, 4199}, {XK_Num_Lock, N, 4223},
        {XK_Scroll_Lock, 0, 4116}, {XF86XK_Search, 0, 65450}, {XK_Print, 0, 0},
    };
    // Each case clears the record and checks only the first input line, the press itself, so any
    // character event after it is ignored here. ASSERT stops the whole test at a row that
    // delivered nothing, and the hex keysym in the message names that row.
    for (const KeyCase& c : cases) {
        game.calls.clear();
        deliverPlatformEvent(press(c.keysym, c.modifiers));
        ASSERT_FALSE(game.input().empty()) << "keysym 0x" << std::hex << c.keysym;
        EXPECT_EQ(game.input().front(), "key 0 " + std::to_string(c.expected))
            << "keysym 0x" << std::hex << c.keysym << " modifiers 0x" << c.modifiers;
    }
}

TEST_F(PlatformInputTest, ReleaseUsesTheSameTranslation)
{
    // A release reports event 1 with the code a press would give: Shift still raises the letter
    // (66 for B), and Num Lock still selects the keypad code.
    deliverPlatformEvent(key(PlatformEvent::KEY_RELEASE, XK_b, MODIFIER_SHIFT));
    deliverPlatformEvent(key(PlatformEvent::KEY_RELEASE, XK_KP_Next, MODIFIER_NUM_LOCK));
    EXPECT_EQ(game.input(), (std::vector<std::string>{"key 1 66", "key 1 4275"}));
}

TEST_F(PlatformInputTest, PressesTypeTheirCharactersAfterTheKeyEvent)
{
    struct CharCase {
        unsigned long keysym;
        unsigned modifiers;
        std::string text;
        std::vector<std::string> expected;
    };
    // Each row pairs the text the window system attached with the full input expected: the key
    // event, then a character event 2 unless the key types nothing. The character comes from the
    // text, not the key code: Shift+Tab keeps 137 as its key but types 9, Control+a types 1, é
    // arrives as 233 decoded from two UTF-8 bytes, and a lone lead byte becomes 65533.
    const CharCase cases[] = {
        {XK_a, 0, "a", {"key 0 97", "key 2 97"}},
        {XK_a, MODIFIER_SHIFT, "A", {"key 0 65", "key 2 65"}},
        {XK_BackSpace, 0, "\b", {"key 0 8", "key 2 8"}},
        {XK_Tab, 0, "\t", {"key 0 9", "key 2 9"}},
        {XK_Return, 0, "\r", {"key 0 13", "key 2 13"}},
        {XK_Escape, 0, "\x1b", {"key 0 27", "key 2 27"}},
        // an input method that types nothing for the control keys
        {XK_Tab, MODIFIER_SHIFT, "", {"key 0 137", "key 2 9"}},
        {XK_Escape, 0, "", {"key 0 27", "key 2 27"}},
        // control codes as the window system makes them
        {XK_a, MODIFIER_CONTROL, "\x01", {"key 0 97", "key 2 1"}},
        {XK_bracketleft, MODIFIER_CONTROL, "\x1b", {"key 0 91", "key 2 27"}},
        // Delete types nothing; keys without text give only the key event
        {XK_Delete, 0, "\x7f", {"key 0 4351"}},
        {XK_Left, 0, "", {"key 0 4177"}},
        // text beyond ASCII, and damaged text replaced rather than dropped
        {XK_e, 0, "\xc3\xa9", {"key 0 101", "key 2 233"}},
        {XK_e, 0, "\xc3", {"key 0 101", "key 2 65533"}},
    };
    for (const CharCase& c : cases) {
        game.calls.clear();
        deliverPlatformEvent(press(c.keysym, c.modifiers, c.text));
        EXPECT_EQ(game.input(), c.expected) << "keysym 0x" << std::hex << c.keysym;
    }
    // A release carrying text still types nothing; only the release event reaches the game.
    game.calls.clear();
    deliverPlatformEvent(key(PlatformEvent::KEY_RELEASE, XK_a, 0, "a"));
    EXPECT_EQ(game.input(), (std::vector<std::string>{"key 1 97"}));
}

TEST_F(PlatformInputTest, TheRawEventComesBeforeTheKeyEvents)
{
    // The raw line records windowMessageEvent with the keysym, and it must precede both key
    // events. input() filters raw lines out, so this test compares calls directly.
    deliverPlatformEvent(press(XK_x, 0, "x"));
    EXPECT_EQ(game.calls, (std::vector<std::string>{"raw " + std::to_string(XK_x), "key 0 120", "key 2 120"}));
}

TEST_F(PlatformInputTest, AltF10AndKeysWithAltNeverReachTheGame)
{
    // The record must stay empty, raw lines included. Alt pressed alone, any key with MODIFIER_ALT
    // held, and F10 pressed or released are all dropped before windowMessageEvent.
    deliverPlatformEvent(press(XK_Alt_L));
    deliverPlatformEvent(press(XK_Alt_R));
    deliverPlatformEvent(press(XK_a, MODIFIER_ALT, "a"));
    deliverPlatformEvent(key(PlatformEvent::KEY_RELEASE, XK_a, MODIFIER_ALT));
    deliverPlatformEvent(key(PlatformEvent::KEY_RELEASE, XK_Alt_L, MODIFIER_ALT));
    deliverPlatformEvent(press(XK_F10));
    deliverPlatformEvent(key(PlatformEvent::KEY_RELEASE, XK_F10));
    EXPECT_TRUE(game.calls.empty());

    // Its neighbours do.
    deliverPlatformEvent(press(XK_F9));
    // F9 and F11 give 198 and 200, as in the key table, and Control alone blocks nothing.
    deliverPlatformEvent(press(XK_F11));
    deliverPlatformEvent(press(XK_a, MODIFIER_CONTROL));
    EXPECT_EQ(game.input(), (std::vector<std::string>{"key 0 198", "key 0 200", "key 0 97"}));
}

TEST_F(PlatformInputTest, AutoRepeatGivesPressesWithoutReleases)
{
    // Detectable auto-repeat: the held key sends press after press, each
    // typing its character, and one release at the end.
    deliverPlatformEvent(press(XK_k, 0, "k"));
    deliverPlatformEvent(press(XK_k, 0, "k"));
    deliverPlatformEvent(press(XK_k, 0, "k"));
    deliverPlatformEvent(key(PlatformEvent::KEY_RELEASE, XK_k));
    // Every repeat yields its own key and character pair; nothing collapses repeated presses into
    // one.
    EXPECT_EQ(game.input(), (std::vector<std::string>{"key 0 107", "key 2 107", "key 0 107", "key 2 107",
                                                      "key 0 107", "key 2 107", "key 1 107"}));
}

TEST_F(PlatformInputTest, ShiftComesFromEachEventSoAMissedReleaseDoesNotStick)
{
    // Shift went down while another window had the focus, and came up
    // there too: this window saw neither, and the next key is unshifted.
    deliverPlatformEvent(press(XK_Shift_L));
    deliverPlatformEvent(press(XK_q, MODIFIER_SHIFT));
    deliverPlatformEvent(press(XK_q, 0));
    // Caps Lock switched on elsewhere shows in the state of the next key.
    deliverPlatformEvent(press(XK_q, MODIFIER_CAPS_LOCK));
    // The Shift press itself reports 225. The q presses then follow only their own modifier bits:
    // 81 with Shift, 113 without, and 81 again with Caps Lock.
    EXPECT_EQ(game.input(), (std::vector<std::string>{"key 0 225", "key 0 81", "key 0 113", "key 0 81"}));
}

TEST_F(PlatformInputTest, MouseButtonsWheelAndMovesWithTheirFourthArgument)
{
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 10, 20, BUTTON_MIDDLE));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_RELEASE, 11, 21, BUTTON_MIDDLE));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 12, 22, BUTTON_RIGHT));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_RELEASE, 13, 23, BUTTON_RIGHT));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 14, 24, BUTTON_WHEEL_UP));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_RELEASE, 14, 24, BUTTON_WHEEL_UP));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 15, 25, BUTTON_WHEEL_DOWN));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_RELEASE, 15, 25, BUTTON_WHEEL_DOWN));
    deliverPlatformEvent(pointer(PlatformEvent::MOTION, -3, 4000));
    // Side buttons are not the engine's.
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 1, 1, 8));
    // Each line is event, x, y and the fourth argument. Middle and right map to events 3 to 6 with
    // the fourth argument 0. The wheel reports only its press, as event 8 with +1 up and -1 down,
    // and its releases are dropped. Motion passes coordinates outside the window unchanged, and
    // button 8 produces nothing.
    EXPECT_EQ(game.input(), (std::vector<std::string>{"mouse 3 10 20 0", "mouse 4 11 21 0", "mouse 5 12 22 0",
                                                      "mouse 6 13 23 0", "mouse 8 14 24 1", "mouse 8 15 25 -1",
                                                      "mouse 7 -3 4000 0"}));
}

TEST_F(PlatformInputTest, TheLeftButtonMakesTouchesOnlyWhenTheMouseEventIsNotConsumed)
{
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 5, 6, BUTTON_LEFT));
    deliverPlatformEvent(pointer(PlatformEvent::MOTION, 7, 8, 0, MODIFIER_LEFT_BUTTON));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_RELEASE, 9, 10, BUTTON_LEFT, MODIFIER_LEFT_BUTTON));
    deliverPlatformEvent(pointer(PlatformEvent::MOTION, 11, 12));  // no button: no touch
    // While mouseEvent returns false, each left press, move with the left button held, and release
    // is followed by a touch on contact 0 at the same point, as touch events 0, 2 and 1.
    EXPECT_EQ(game.input(),
              (std::vector<std::string>{"mouse 0 5 6 0", "touch 0 5 6 0", "mouse 7 7 8 0", "touch 2 7 8 0",
                                        "mouse 1 9 10 0", "touch 1 9 10 0", "mouse 7 11 12 0"}));

    game.calls.clear();
    // Once the game claims mouse events, the same three deliver no touches.
    game.consumeMouse = true;
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 5, 6, BUTTON_LEFT));
    deliverPlatformEvent(pointer(PlatformEvent::MOTION, 7, 8, 0, MODIFIER_LEFT_BUTTON));
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_RELEASE, 9, 10, BUTTON_LEFT, MODIFIER_LEFT_BUTTON));
    EXPECT_EQ(game.input(), (std::vector<std::string>{"mouse 0 5 6 0", "mouse 7 7 8 0", "mouse 1 9 10 0"}));
}

// Forms that take what lies in their left half and record what they see.
std::vector<std::string> formCalls;

// Logs every call into formCalls and reports a consumed event by returning true. Keys are consumed
// only for 'f', mouse and touch events only when x is below 100, and resize is only logged.
FormRouting leftHalfForm()
{
    FormRouting routing;
    routing.routeKeyEvent = [](int event, int key) {
        formCalls.push_back("form key " + std::to_string(event) + " " + std::to_string(key));
        return key == 'f';
    };
    routing.routeMouseEvent = [](int event, int x, int, int) {
        formCalls.push_back("form mouse " + std::to_string(event));
        return x < 100;
    };
    routing.routeTouchEvent = [](int event, int x, int, unsigned) {
        formCalls.push_back("form touch " + std::to_string(event));
        return x < 100;
    };
    routing.routeResizeEvent = [] { formCalls.push_back("form resize"); };
    return routing;
}

TEST_F(PlatformInputTest, FormsSeeInputFirstAndMouseTouchesGoStraightToTheGame)
{
    formCalls.clear();
    FormRouting::install(leftHalfForm());

    // Consumed by the form: the game sees nothing, no touch is made.
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 50, 0, BUTTON_LEFT));
    // With empty text the consumed 'f' stops at the form, so the game gets neither the key event
    // nor a character.
    deliverPlatformEvent(press(XK_f, 0, ""));
    EXPECT_TRUE(game.input().empty());
    EXPECT_EQ(formCalls, (std::vector<std::string>{"form mouse 0", "form key 0 102"}));

    // Not consumed: the game gets the mouse event, then the touch made of
    // it, which the forms are not asked about again.
    formCalls.clear();
    deliverPlatformEvent(pointer(PlatformEvent::BUTTON_PRESS, 150, 0, BUTTON_LEFT));
    EXPECT_EQ(formCalls, (std::vector<std::string>{"form mouse 0"}));
    EXPECT_EQ(game.input(), (std::vector<std::string>{"mouse 0 150 0 0", "touch 0 150 0 0"}));

    // A real touch is offered to the forms first.
    formCalls.clear();
    game.calls.clear();
    // Touches given to Platform::dispatchTouchEvent go to the forms first. Only the one outside
    // the left half reaches the game, and it keeps its contact 1.
    Platform::dispatchTouchEvent(Touch::TOUCH_PRESS, 50, 0, 1, false);
    Platform::dispatchTouchEvent(Touch::TOUCH_PRESS, 150, 0, 1, false);
    EXPECT_EQ(formCalls, (std::vector<std::string>{"form touch 0", "form touch 0"}));
    EXPECT_EQ(game.input(), (std::vector<std::string>{"touch 0 150 0 1"}));
}

TEST_F(PlatformInputTest, ResizeGoesToTheGameThenToTheForms)
{
    formCalls.clear();
    FormRouting routing = leftHalfForm();
    // Reads the width through Game::getInstance at call time, so a logged 640 shows the game
    // already held the new size when the forms ran.
    routing.routeResizeEvent = [] {
        Game* game = Game::getInstance();
        formCalls.push_back("form resize after game at " + std::to_string(game->getWidth()));
    };
    FormRouting::install(routing);

    // Only type, width and height are set; the other fields keep their defaults.
    PlatformEvent resize;
    resize.type = PlatformEvent::RESIZE;
    resize.width = 640;
    resize.height = 480;
    deliverPlatformEvent(resize);
    EXPECT_EQ(game.input(), (std::vector<std::string>{"resize 640 480"}));
    EXPECT_EQ(formCalls, (std::vector<std::string>{"form resize after game at 640"}));

    // The same size again: the forms lay out, the game hears nothing.
    deliverPlatformEvent(resize);
    EXPECT_EQ(game.input().size(), 1u);
    EXPECT_EQ(formCalls.size(), 2u);
    // The stored size stays 640 by 480 after the repeat.
    EXPECT_EQ(game.getWidth(), 640u);
    EXPECT_EQ(game.getHeight(), 480u);
}

TEST(PlatformInputGating, NothingIsDeliveredBeforeTheFirstFrame)
{
    formCalls.clear();
    FormRouting::install(leftHalfForm());
    RecordingGame game;
    PlatformEvent resize;
    resize.type = PlatformEvent::RESIZE;
    resize.width = 10;
    resize.height = 10;
    // Outside the fixture, so no frame has run yet. Every kind of event here, resize included,
    // must be dropped before both the forms and the game.
    const PlatformEvent early[] = {press(XK_a, 0, "a"), key(PlatformEvent::KEY_RELEASE, XK_a),
                                   pointer(PlatformEvent::BUTTON_PRESS, 150, 1, BUTTON_LEFT),
                                   pointer(PlatformEvent::MOTION, 150, 2, 0, MODIFIER_LEFT_BUTTON),
                                   pointer(PlatformEvent::BUTTON_PRESS, 150, 1, BUTTON_WHEEL_DOWN), resize};
    for (const PlatformEvent& event : early)
        deliverPlatformEvent(event);
    EXPECT_TRUE(game.calls.empty());
    EXPECT_TRUE(formCalls.empty());

    // The first frame calls initialize before anything else. After it the same events all arrive,
    // and the left press at x 150 passes the form and becomes a touch.
    game.frame();
    EXPECT_EQ(game.calls.front(), "initialize");
    game.calls.clear();
    for (const PlatformEvent& event : early)
        deliverPlatformEvent(event);
    EXPECT_EQ(game.input(), (std::vector<std::string>{"key 0 97", "key 2 97", "key 1 97", "mouse 0 150 1 0",
                                                      "touch 0 150 1 0", "mouse 7 150 2 0", "touch 2 150 2 0",
                                                      "mouse 8 150 1 -1", "resize 10 10"}));
    // This test has no fixture TearDown, so it removes its forms itself.
    FormRouting::install(FormRouting());
}

TEST(PlatformInputGating, NoGameNoDelivery)
{
    // No RecordingGame exists in this test, so delivery finds no game instance, and the check
    // after it confirms none was created.
    deliverPlatformEvent(press(XK_a, 0, "a"));  // must not crash
    EXPECT_EQ(Game::getInstance(), nullptr);
}

TEST(PlatformCreate, ADisplayThatNeverAnswersEndsWithTheDisplayMessage)
{
    // EXPECT_EXIT runs the block in a child process, so the DISPLAY set there leaves this process
    // untouched. create must exit with code 255 and print text that matches the regular
    // expression.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":65002", 1);  // no server there
            RecordingGame game;
            Platform::create(&game);
        },
        ::testing::ExitedWithCode(255), "gameplay::Platform::create -- Failed to open the X display\\.");
}

TEST(PlatformArguments, AreTheProcesssCommandLine)
{
    int argc = 0;
    char** argv = nullptr;
    // Writes the count and the vector through the two pointers.
    Platform::getArguments(&argc, &argv);
    // GoogleTest has taken its own flags out of the vector by now; the
    // program's name is left.
    ASSERT_GE(argc, 1);
    ASSERT_NE(argv, nullptr);
    ASSERT_NE(argv[0], nullptr);
    // Depends on the file name of the test binary.
    EXPECT_NE(std::string(argv[0]).find("engine_platform_input_test"), std::string::npos);
    Platform::getArguments(nullptr, nullptr);  // either may be left out
}

TEST(PlatformInputMerge, OnlyTheLastOfEachRunOfMovesIsKept)
{
    // Moves at x 1 and 2 form one run, and 4, 5 and 6 form another even though 5 has the left
    // button held; 7 stands alone. The button press and the key press split the runs.
    std::vector<PlatformEvent> events = {
        pointer(PlatformEvent::MOTION, 1, 1), pointer(PlatformEvent::MOTION, 2, 2),
        pointer(PlatformEvent::BUTTON_PRESS, 3, 3, BUTTON_LEFT), pointer(PlatformEvent::MOTION, 4, 4),
        pointer(PlatformEvent::MOTION, 5, 5, 0, MODIFIER_LEFT_BUTTON), pointer(PlatformEvent::MOTION, 6, 6),
        press(XK_a), pointer(PlatformEvent::MOTION, 7, 7)};
    // Works in place on the vector, keeping the last move of each run where the run stood.
    mergeMoves(events);
    // Eight events become five: 2, the button press, 6, the key press, 7.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].x, 2);
    EXPECT_EQ(events[1].type, PlatformEvent::BUTTON_PRESS);
    EXPECT_EQ(events[2].x, 6);
    EXPECT_EQ(events[3].type, PlatformEvent::KEY_PRESS);
    EXPECT_EQ(events[4].x, 7);
}

}  // namespace
