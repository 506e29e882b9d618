// Modal windows: nested loops, the disabled owner, posted close, and the
// quit message that the window sequence waits for.
#include "TestWindow.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DuiLib;

namespace {

const char* kMainSkin = "<Window size='400,300'><VerticalLayout>"
                        "<Button name='open' height='30'/><Button name='exit' height='30'/><Control/>"
                        "</VerticalLayout></Window>";
const char* kDialogSkin = "<Window size='200,100'><HorizontalLayout>"
                          "<Button name='yes'/><Button name='no'/></HorizontalLayout></Window>";

// A window that ends its sequence as the program's windows do: its
// destruction posts the quit message that the sequence's loop waits for.
class SequenceWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    // The destruction of a window posts quit code 0, so the messageLoop() that follows its
    // showModal() returns 0. An EraseBackground message is reported as handled (1) and does not
    // reach TestWindow.
    long handleMessage(const Message& msg) override
    {
        if (msg.type == MessageType::Destroy)
            postQuitMessage(0);
        if (msg.type == MessageType::EraseBackground)
            return 1;
        return TestWindow::handleMessage(msg);
    }
};

// create, centre, show modally, then the loop until the quit message.
int runSequence(WindowImplBase& window, WindowImplBase* owner, int* quitCode = nullptr)
{
    // A failed create returns -100, which matches none of the codes the tests pass to close (5, 7,
    // 3 or 1), so a failure cannot pass for a result.
    if (!window.create(owner, L"Question", Style::Popup, ExStyle::StaticEdge))
        return -100;
    window.centerWindow();
    // showModal() returns the code the window was closed with. messageLoop() then runs until the
    // quit that SequenceWindow posts on Destroy. Both calls must be made to consume that quit.
    const int code = window.showModal();
    const int quit = messageLoop();
    if (quitCode)
        *quitCode = quit;
    return code;
}

}  // namespace

TEST(Modal, NestedModalLoopsWithTheOwnerDisabled)
{
    useHeadless();
    SequenceWindow main(kMainSkin, L"MainWindow");
    std::unique_ptr<SequenceWindow> dialog;
    int dialogCode = 0, dialogQuit = -1;
    bool ownerDisabledMeanwhile = false, modalHint = false, ownedByMain = false;
    std::vector<std::wstring> order;

    // The "open" click runs the whole dialog sequence inside this handler, so "main:dialog ended"
    // is pushed only after the nested loop has returned.
    main.onNotify = [&](Notification& n) {
        if (n.type != L"click")
            return;
        order.push_back(L"main:" + n.sender->name());
        if (n.sender->name() == L"open") {
            // The dialog is held outside the handler so that it outlives the nested sequence, and
            // the checks at the end can still ask whether it is a window.
            dialog = std::make_unique<SequenceWindow>(kDialogSkin, L"DialogWindow");
            dialog->onNotify = [&](Notification& d) {
                if (d.type != L"click")
                    return;
                order.push_back(L"dialog:" + d.sender->name());
                // These three values are captured while the dialog is still modal. Read after the
                // sequence, they would show the restored state instead.
                ownerDisabledMeanwhile = !main.isEnabled();
                modalHint = headless::isModalHintSet(*dialog);
                ownedByMain = headless::transientFor(*dialog) == main.nativeHandle();
                dialog->close(5);
                EXPECT_TRUE(dialog->isWindow());  // closing is posted
            };
            // Traced: the "yes" click calls close(5), so showModal returns 5. The dialog's Destroy
            // posts quit 0, so dialogQuit becomes 0.
            dialogCode = runSequence(*dialog, &main, &dialogQuit);
            order.push_back(L"main:dialog ended");
        } else if (n.sender->name() == L"exit") {
            main.close(7);
        }
    };

    ASSERT_TRUE(main.create(nullptr, L"Main", Style::Popup | Style::Visible, ExStyle::AppWindow));
    main.centerWindow();
    headless::script([&] { headless::click(main.at(L"open")); });
    // The "exit" click in this step reaches no handler while the dialog is up. That is why
    // "main:exit" appears only once, at the end of the expected order.
    headless::script([&] {
        // The owner takes no input while the dialog is up.
        headless::click(main.at(L"exit"));
        headless::click(headless::screenPoint(*dialog, L"yes"));
    });
    // Only this third click closes main, with code 7. showModal below returns 7, and main's
    // destruction posts quit 0 for messageLoop.
    headless::script([&] { headless::click(main.at(L"exit")); });
    const int mainCode = main.showModal();
    const int mainQuit = messageLoop();

    EXPECT_EQ(order, (std::vector<std::wstring>{L"main:open", L"dialog:yes", L"main:dialog ended", L"main:exit"}));
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(modalHint);
    EXPECT_TRUE(ownedByMain);
    EXPECT_EQ(dialogCode, 5);
    EXPECT_EQ(dialogQuit, 0);
    EXPECT_EQ(mainCode, 7);
    EXPECT_EQ(mainQuit, 0);
    // The owner is enabled again after the dialog ends, even though it was disabled during the
    // nested loop.
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(main.isWindow());
    EXPECT_FALSE(dialog->isWindow());
}

TEST(Modal, CloseIsPostedAndTheWindowManagersCloseEndsTheLoop)
{
    useHeadless();
    SequenceWindow window(kMainSkin);
    bool destroyedHook = false;
    // flag must be set before the window is destroyed, because onWindowDestroyed writes through it
    // without checking.
    struct Hooked : SequenceWindow {
        using SequenceWindow::SequenceWindow;
        bool* flag = nullptr;
        void onWindowDestroyed() override { *flag = true; }
    } hooked(kMainSkin);
    hooked.flag = &destroyedHook;
    ASSERT_TRUE(hooked.open());
    // close(3) only posts the close. The window and the hook stay untouched until pumpUntilIdle()
    // handles the posted message.
    hooked.close(3);
    EXPECT_TRUE(hooked.isWindow());
    EXPECT_FALSE(destroyedHook);
    pumpUntilIdle();
    EXPECT_FALSE(hooked.isWindow());
    EXPECT_TRUE(destroyedHook);
    // This loop needs no script step, because the quit is already queued by the Destroy that
    // pumpUntilIdle() handled.
    EXPECT_EQ(messageLoop(), 0);  // the quit its destruction posted

    // The system close ends a modal window with code 0.
    ASSERT_TRUE(window.create(nullptr, L"w", Style::Popup, 0));
    // The close request arrives while showModal() is running. No code is given, so showModal
    // returns 0.
    headless::script([&] { headless::requestClose(window); });
    EXPECT_EQ(window.showModal(), 0);
    EXPECT_EQ(messageLoop(), 0);
}

// Gives the headless screen back the size it had, so the tests after it
// in the same program find the screen as they would alone.
class HeadlessScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        useHeadless();
        // found_ is read after useHeadless(), so it holds the size that backend reports, not
        // whatever a previous backend reported.
        found_ = screenSize();
    }
    // Restoring the size here lets a later test, such as the one expecting 1920 x 1080, see the
    // size it would see when run alone.
    void TearDown() override { headless::setScreenSize(found_); }

private:
    Size found_;
};

TEST_F(HeadlessScreen, TheScreenSizeComesFromTheBackend)
{
    headless::setScreenSize({1366, 859});
    EXPECT_EQ(screenSize(), (Size{1366, 859}));
}

TEST(Modal, ALoopWithoutInputEndsInsteadOfHanging)
{
    useHeadless();
    TestWindow window(kMainSkin);
    ASSERT_TRUE(window.create(nullptr, L"w", Style::Popup, 0));
    // With no script steps and no input, showModal gives up with -1 instead of blocking, and the
    // window still exists afterwards.
    EXPECT_EQ(window.showModal(), -1);
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(messageLoop(), -1);
}

TEST(Modal, AWindowClosedWhileItsSkinLoadsClosesAsSoonAsItExists)
{
    // As the zone window does when its video fails to load.
    struct Failing : TestWindow {
        using TestWindow::TestWindow;
        Control* createCustomControl(std::wstring_view tag) override
        {
            // close(1) is called while the skin is still being built, before create() returns. The
            // close takes effect once the window exists, so showModal returns 1 and the window is
            // gone.
            if (tag == L"Video")
                close(1);
            // A Container is returned for every tag, the Video tag included, so the skin still
            // builds after the close.
            return new Container;
        }
    };
    useHeadless();
    Failing window("<Window><VerticalLayout><Video/></VerticalLayout></Window>");
    ASSERT_TRUE(window.create(nullptr, L"w", Style::Popup, 0));
    EXPECT_EQ(window.showModal(), 1);
    EXPECT_FALSE(window.isWindow());
}

TEST(Modal, TimersReachTheirControlUntilKilled)
{
    struct Ticking : Control {
        int ticks = 0;
        void handleEvent(UIEvent& e) override
        {
            if (e.type == UIEventType::Timer && e.timerId == 1824)
                ++ticks;
        }
    };
    useHeadless();
    TestWindow window("<Window><VerticalLayout/></Window>");
    ASSERT_TRUE(window.open());
    auto* ticking = new Ticking;
    dynamic_cast<Container*>(window.paintManager().root())->add(ticking);
    // Period 33 ms traced: after 32 ms no tick, at 33 ms one tick. Advancing 100 ms more covers
    // three periods but gives a single tick. After killTimer there are no ticks.
    ASSERT_TRUE(window.paintManager().setTimer(ticking, 1824, 33));
    headless::advanceTime(32);
    pumpUntilIdle();
    EXPECT_EQ(ticking->ticks, 0);
    headless::advanceTime(1);
    pumpUntilIdle();
    EXPECT_EQ(ticking->ticks, 1);
    headless::advanceTime(100);  // missed periods fire once
    pumpUntilIdle();
    EXPECT_EQ(ticking->ticks, 2);
    window.paintManager().killTimer(ticking, 1824);
    headless::advanceTime(100);
    pumpUntilIdle();
    EXPECT_EQ(ticking->ticks, 2);
}

TEST(Modal, TooltipsShowAfterTheDelayAndGoAtAPress)
{
    useHeadless();
    TestWindow window("<Window size='300,200'><VerticalLayout>"
                      "<Button name='row' height='40' tooltip='Load Warehouse Entry scenario'/>"
                      "<Button name='plain' height='40'/><Control/></VerticalLayout></Window>");
    ASSERT_TRUE(window.open());
    PaintManager& pm = window.paintManager();
    headless::mouseMove(window.at(L"row"));
    pumpUntilIdle();
    // One millisecond short of TooltipDelayMs, nothing is shown yet. The advance at 228 reaches
    // the delay exactly.
    headless::advanceTime(PaintManager::TooltipDelayMs - 1);
    pumpUntilIdle();
    EXPECT_EQ(pm.shownToolTip(), L"");
    headless::advanceTime(1);
    pumpUntilIdle();
    EXPECT_EQ(pm.shownToolTip(), L"Load Warehouse Entry scenario");

    // A press hides it, and it does not come back while the pointer stays.
    headless::mouseDown(window.at(L"row"));
    headless::mouseUp(window.at(L"row"));
    pumpUntilIdle();
    EXPECT_EQ(pm.shownToolTip(), L"");
    headless::advanceTime(2000);
    pumpUntilIdle();
    EXPECT_EQ(pm.shownToolTip(), L"");

    // Moving to a control without a tooltip shows nothing.
    headless::mouseMove(window.at(L"plain"));
    // No pump runs between the move and this advance, so the move and the whole 2000 ms are
    // handled in the one pass that follows.
    headless::advanceTime(2000);
    pumpUntilIdle();
    EXPECT_EQ(pm.shownToolTip(), L"");
}

TEST(Modal, AWindowObjectShowsAgainAfterClosing)
{
    useHeadless();
    TestWindow window("<Window size='200,100'><Font name='DejaVu Sans' size='11'/><VerticalLayout>"
                      "<Button name='b'/></VerticalLayout></Window>");
    // Each round clears events and reopens the same object. A font count of 1 and one windowinit
    // per round show that reopening neither keeps nor duplicates state from the round before.
    for (int round = 0; round < 2; ++round) {
        window.events.clear();
        ASSERT_TRUE(window.open());
        EXPECT_EQ(window.paintManager().fontCount(), 1);
        EXPECT_EQ(window.eventsOf(L"windowinit").size(), 1u) << round;
        window.close(2);
        pumpUntilIdle();
        EXPECT_FALSE(window.isWindow());
    }
}

TEST_F(HeadlessScreen, ScreenSizeComesFromTheBackend)
{
    // 1920 x 1080 is what the backend reports here. This holds only if no earlier test left its
    // own size in place, which TearDown prevents.
    EXPECT_EQ(screenSize(), (Size{1920, 1080}));
    headless::setScreenSize({1366, 768});
    EXPECT_EQ(screenSize(), (Size{1366, 768}));
}
