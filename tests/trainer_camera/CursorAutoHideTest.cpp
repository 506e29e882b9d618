/*
 * Checks CursorAutoHide against tables of steps, each a frame's elapsed time, a mouse event or a
 * wake request, and compares the Change it returns. run turns a step's text into one call. A mouse
 * event carrying kCameraMarker stands for a camera shot. Each case starts with the wake flag
 * cleared and the stored mouse position at (-100, -100).
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/CameraInterface.h"
#include "services/CursorAutoHide.h"
#include "services/ProgramState.h"

namespace {

using Change = CursorAutoHide::Change;

struct Step {
    const char* what;  // "frame MS", "press", "move X Y", "camera press", "camera move X Y", "list wake"
    int a = 0, b = 0;
    Change expected;
};

// The steps share one cursor, so each result depends on the time and events of the steps before
// it.
void run(CursorAutoHide& cursor, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string what = s.what;
        Change got = Change::None;
        if (what == "frame")
            got = cursor.update(float(s.a));
        else if (what == "press")
            got = cursor.mouseEvent(0, s.a, s.b, 0);
        else if (what == "move")
            got = cursor.mouseEvent(7, s.a, s.b, 0);
        else if (what == "camera press")
            got = cursor.mouseEvent(0, s.a, s.b, kCameraMarker);
        else if (what == "camera move")
            got = cursor.mouseEvent(7, s.a, s.b, kCameraMarker);
        else if (what == "list wake") {
            // The wake goes through the shared flag cursorWakeRequested. update(0) adds no time,
            // so only the flag can make it return Show.
            cursorWakeRequested = true;
            got = cursor.update(0);
        }
        EXPECT_EQ(int(got), int(s.expected)) << s.what << " " << s.a << " " << s.b;
    }
}

TEST(CursorAutoHide, InputTable)
{
    struct Case {
        const char* name;
        float delay;
        std::vector<Step> steps;
    };
    // In the first case, frames of 1000, 249 and 1 reach the 1.25 delay at 1250, so only the third
    // frame hides. The fourth frame changes nothing.
    const std::vector<Case> cases = {
        {"hides after the delay",
         1.25f,
         {{"frame", 1000, 0, Change::None}, {"frame", 249, 0, Change::None}, {"frame", 1, 0, Change::Hide},
          {"frame", 1000, 0, Change::None}}},
        {"a camera press never shows it", 0.5f,
         {{"frame", 500, 0, Change::Hide}, {"camera press", 10, 10, Change::None}, {"camera move", 30, 40, Change::None},
          {"frame", 16, 0, Change::None}}},
        {"a real move shows it, a move to the same place does not", 0.5f,
         {{"move", 5, 5, Change::None}, {"frame", 500, 0, Change::Hide}, {"move", 5, 5, Change::None},
          {"move", 6, 5, Change::Show}, {"frame", 499, 0, Change::None}, {"frame", 1, 0, Change::Hide}}},
        {"a real press shows it and counts the delay afresh", 0.5f,
         {{"frame", 400, 0, Change::None}, {"press", 1, 1, Change::None}, {"frame", 400, 0, Change::None},
          {"frame", 100, 0, Change::Hide}, {"press", 1, 1, Change::Show}}},
        {"the scene list's windows wake it", 0.5f,
         {{"frame", 500, 0, Change::Hide}, {"list wake", 0, 0, Change::Show}, {"frame", 499, 0, Change::None}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag and the stored position outlive each cursor, so they are reset for every case.
        cursorWakeRequested = false;
        storeMousePosition(-100, -100);
        CursorAutoHide cursor(c.delay);
        run(cursor, c.steps);
    }
}

TEST(CursorAutoHide, NewDelayCountsAfresh)
{
    CursorAutoHide cursor;
    EXPECT_EQ(int(cursor.update(1000)), int(Change::None));
    cursor.setDelay(3.0f);
    // setDelay starts the count again. The earlier 1000 is dropped, so the hide comes at 2900 +
    // 100 = 3000, not at 2900.
    EXPECT_EQ(int(cursor.update(2900)), int(Change::None));
    EXPECT_EQ(int(cursor.update(100)), int(Change::Hide));
    EXPECT_TRUE(cursor.isHidden());
}

}  // namespace
