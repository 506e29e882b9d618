// The toolkit on a real X server (Xvfb in CI): windows on a second thread
// with their own connection, the window-manager hints, input through the X
// server, a screenshot of the sample skin, and what a window shows once
// grown or uncovered.
// gtest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include "SampleImages.h"
#include "TestWindow.h"
#include "support/DrawingWatch.h"
#include "support/PrivateXServer.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

#include "DuiLib.h"
#include "os/EndSignals.h"
#include "x11/Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include <signal.h>
#include <unistd.h>

using namespace DuiLib;

namespace {

void prepareSkin()
{
    std::filesystem::create_directories("UI/English");
    std::filesystem::copy_file(DUILIB_TEST_SKINS "/Sample.xml", "UI/English/Sample.xml",
                               std::filesystem::copy_options::overwrite_existing);
    sample::writeImages("UI/English");
}

class SampleWindow : public WindowImplBase {
public:
    explicit SampleWindow(std::wstring className) : className_(std::move(className))
    {
        mapNotification(L"click", &SampleWindow::clicked);
        mapNotification(L"itemselect", &SampleWindow::recorded);
    }
    std::wstring windowClassName() const override { return className_; }
    std::wstring skinFolder() override { return L"UI/"; }
    std::wstring skinFile() override { return L"English/Sample.xml"; }
    long handleMessage(const Message& msg) override
    {
        if (msg.type == MessageType::Destroy)
            postQuitMessage(0);
        return WindowImplBase::handleMessage(msg);
    }
    void clicked(Notification& n)
    {
        events.push_back(L"click:" + n.sender->name());
        if (n.sender->name() == L"ButtonExit")
            close(9);
    }
    void recorded(Notification& n) { events.push_back(n.type + L":" + n.sender->name()); }
    std::vector<std::wstring> events;

private:
    std::wstring className_;
};

// Runs code on a timer inside whatever loop is running.
class Probe : public Control {
public:
    std::function<void()> run;
    void handleEvent(UIEvent& event) override
    {
        if (event.type == UIEventType::Timer && run) {
            auto once = std::move(run);
            run = nullptr;
            manager()->killTimer(this, 1);
            once();
        }
    }
};

Probe* addProbe(WindowImplBase& window, std::function<void()> run, unsigned ms = 200)
{
    auto* probe = new Probe;
    probe->setFloat(true);
    probe->run = std::move(run);
    dynamic_cast<Container*>(window.paintManager().root())->add(probe);
    window.paintManager().setTimer(probe, 1, ms);
    return probe;
}

// Pumps the calling thread's toolkit until `done` or the time runs out.
bool pumpUntil(const std::function<bool()>& done, int ms = kWaitBound.count() * 1000)
{
    return waitUntil(
        [&] {
            processPendingMessages();
            return done();
        },
        std::chrono::milliseconds(ms));
}

// Whether some client holds the pointer: then `other` cannot take it.
bool pointerHeld(Display* other)
{
    const int taken = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime);
    if (taken == GrabSuccess)
        XUngrabPointer(other, CurrentTime);
    XSync(other, False);
    return taken == AlreadyGrabbed;
}

// The top-level window whose WM_CLASS is `className`, seen from `d`.
Window findByClass(Display* d, const std::string& className)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XClassHint hint{};
        if (XGetClassHint(d, children[i], &hint)) {
            if (hint.res_class && className == hint.res_class) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                    found = children[i];
            }
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<Atom> atomList(Display* d, Window w, const char* property)
{
    std::vector<Atom> out;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, x11::atom(d, property), 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success && data) {
        for (unsigned long i = 0; i < count; ++i)
            out.push_back(static_cast<Atom>(reinterpret_cast<long*>(data)[i]));
        XFree(data);
    }
    return out;
}

bool contains(const std::vector<Atom>& atoms, Atom a)
{
    return std::find(atoms.begin(), atoms.end(), a) != atoms.end();
}

// The colour of a screen pixel as 0xRRGGBB.
uint32_t screenPixel(Display* d, int x, int y)
{
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFF;
    const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

bool near(uint32_t rgb, int r, int g, int b)
{
    return std::abs(static_cast<int>((rgb >> 16) & 0xFF) - r) < 8 && std::abs(static_cast<int>((rgb >> 8) & 0xFF) - g) < 8 &&
           std::abs(static_cast<int>(rgb & 0xFF) - b) < 8;
}

void screenshot(Display* d, const Rect& r, const std::string& path)
{
    XImage* image = XGetImage(d, DefaultRootWindow(d), r.left, r.top, r.width(), r.height(), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width(), r.height());
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    cairo_surface_mark_dirty(s);
    EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    XDestroyImage(image);
}

void fakeClick(Display* d, Point screen)
{
    XTestFakeMotionEvent(d, -1, screen.x, screen.y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

// Asks a window to close as a window manager does (WM_DELETE_WINDOW).
void closeAsAManagerWould(Display* d, Window w)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = w;
    close.xclient.message_type = x11::atom(d, "WM_PROTOCOLS");
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(x11::atom(d, "WM_DELETE_WINDOW"));
    XSendEvent(d, w, False, NoEventMask, &close);
    XFlush(d);
}

// Other x11 tests run beside these on the same server and centre their
// windows: tests that read the screen or send input through the server put
// their window in a corner of their own.
void moveToCorner(WindowImplBase& window, int x, int y)
{
    const Rect r = window.windowRect();
    window.setWindowRect({x, y, x + r.width(), y + r.height()});
}

Point centreOf(WindowImplBase& window, const wchar_t* name)
{
    const Rect r = window.windowRect();
    const Point c = window.paintManager().findControl(name)->pos().centre();
    return {r.left + c.x, r.top + c.y};
}

}  // namespace

TEST(X11, ScreenSizeIsTheDisplays)
{
    Display* d = x11::threadDisplay();
    ASSERT_NE(d, nullptr);
    Size size;
    std::thread probe([&] {
        selectBackend(BackendKind::X11);
        size = screenSize();
    });
    probe.join();
    EXPECT_EQ(size, (Size{DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))}));
}

TEST(X11, WindowsOnASecondThreadUseTheirOwnConnection)
{
    TempFolder folder;
    prepareSkin();
    // The main thread's own connection, kept busy drawing all along.
    Display* mine = x11::threadDisplay();
    ASSERT_NE(mine, nullptr);
    const Window busy = XCreateSimpleWindow(mine, DefaultRootWindow(mine), 0, 0, 64, 64, 0, 0, 0xFF0000);
    XMapWindow(mine, busy);
    GC gc = XCreateGC(mine, busy, 0, nullptr);

    for (const char* name : {"ThreadWindowA", "ThreadWindowB"}) {
        std::atomic<bool> done{false};
        int code = -5, quit = -5;
        bool created = false;
        std::thread dialog([&] {
            selectBackend(BackendKind::X11);
            SampleWindow window(fromUtf8(name));
            created = window.create(nullptr, L"Load Scene", Style::Popup | Style::Visible, ExStyle::AppWindow);
            if (created) {
                window.centerWindow();
                moveToCorner(window, 1400, 20);
                code = window.showModal();
                quit = messageLoop();
            }
            done = true;
        });
        Window shown = 0;
        bool painted = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < end) {
            XSetForeground(mine, gc, static_cast<unsigned long>(std::rand()) & 0xFFFFFF);
            XFillRectangle(mine, busy, gc, 0, 0, 64, 64);
            XSync(mine, False);
            if (!shown)
                shown = findByClass(mine, name);
            if (shown && !painted) {
                // The other thread's drawing reached the screen: the title band.
                XWindowAttributes a;
                XGetWindowAttributes(mine, shown, &a);
                int x = 0, y = 0;
                Window child;
                XTranslateCoordinates(mine, shown, DefaultRootWindow(mine), 0, 0, &x, &y, &child);
                painted = near(screenPixel(mine, x + 20, y + 4), 41, 82, 140);
                if (painted) {
                    closeAsAManagerWould(mine, shown);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        dialog.join();
        EXPECT_TRUE(created) << name;
        EXPECT_NE(shown, 0u) << name;
        EXPECT_TRUE(painted) << name;
        EXPECT_EQ(code, 0) << name;
        EXPECT_EQ(quit, 0) << name;
        XSync(mine, False);
        EXPECT_EQ(findByClass(mine, name), 0u) << name << " still shown";
    }
    XFreeGC(mine, gc);
    XDestroyWindow(mine, busy);
    XSync(mine, False);
}

// A program that catches the signals asking it to end is woken from a
// modal loop that waits on the X connection: the loop ends as when input
// ends, and every wait after it ends at once.
TEST(X11, AnEndSignalEndsAWaitingModalLoop)
{
    TempFolder folder;
    prepareSkin();
    os::forgetEndSignal();
    os::EndSignals caught;
    Display* mine = x11::threadDisplay();
    ASSERT_NE(mine, nullptr);
    std::atomic<bool> done{false};
    int code = -5, quit = -5;
    bool created = false;
    std::thread dialog([&] {
        selectBackend(BackendKind::X11);
        SampleWindow window(L"EndSignalWindow");
        created = window.create(nullptr, L"Load Scene", Style::Popup | Style::Visible, ExStyle::AppWindow);
        if (created) {
            moveToCorner(window, 1400, 300);
            code = window.showModal();
            quit = messageLoop();
        }
        done = true;
    });
    Window shown = 0;
    for (int i = 0; i < 2000 && !shown && !done; ++i) {
        shown = findByClass(mine, "EndSignalWindow");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(shown, 0u);
    ::kill(::getpid(), SIGTERM);
    for (int i = 0; i < 4000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(done) << "the loop sleeps on through the signal";
    if (!done) {
        // let the thread go
        closeAsAManagerWould(mine, shown);
    }
    dialog.join();
    EXPECT_TRUE(created);
    EXPECT_EQ(code, -1) << "the window answered after the signal";
    EXPECT_EQ(quit, -1);
    EXPECT_EQ(os::endSignal(), SIGTERM);
    os::forgetEndSignal();
}

TEST(X11, ClassNameAndOwnedModalHints)
{
    TempFolder folder;
    prepareSkin();
    selectBackend(BackendKind::X11);
    Display* display = x11::threadDisplay();
    EXPECT_EQ(screenSize(), (Size{DisplayWidth(display, 0), DisplayHeight(display, 0)}));
    SampleWindow main(L"HintMainWindow");
    ASSERT_TRUE(main.create(nullptr, L"Quorlan", Style::Popup | Style::Visible, ExStyle::AppWindow));
    main.centerWindow();
    main.showWindow();
    Display* d = x11::threadDisplay();
    const Window mainWindow = static_cast<Window>(main.nativeHandle());

    SampleWindow dialog(L"HintDialogWindow");
    ASSERT_TRUE(dialog.create(&main, L"Exit?", Style::Popup, ExStyle::StaticEdge));
    dialog.centerWindow();
    const Window dialogWindow = static_cast<Window>(dialog.nativeHandle());
    bool checked = false;
    addProbe(dialog, [&] {
        checked = true;
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(d, dialogWindow, &hint));
        EXPECT_STREQ(hint.res_class, "HintDialogWindow");
        EXPECT_STREQ(hint.res_name, "HintDialogWindow");
        XFree(hint.res_name);
        XFree(hint.res_class);
        Window owner = 0;
        EXPECT_TRUE(XGetTransientForHint(d, dialogWindow, &owner));
        EXPECT_EQ(owner, mainWindow);
        EXPECT_FALSE(XGetTransientForHint(d, mainWindow, &owner));
        EXPECT_TRUE(contains(atomList(d, dialogWindow, "_NET_WM_STATE"), x11::atom(d, "_NET_WM_STATE_MODAL")));
        EXPECT_FALSE(contains(atomList(d, mainWindow, "_NET_WM_STATE"), x11::atom(d, "_NET_WM_STATE_MODAL")));
        EXPECT_TRUE(contains(atomList(d, dialogWindow, "_NET_WM_WINDOW_TYPE"),
                             x11::atom(d, "_NET_WM_WINDOW_TYPE_DIALOG")));
        EXPECT_TRUE(contains(atomList(d, mainWindow, "WM_PROTOCOLS"), x11::atom(d, "WM_DELETE_WINDOW")));
        // Undecorated: the Motif hints ask for no decorations.
        const std::vector<Atom> motif = atomList(d, mainWindow, "_MOTIF_WM_HINTS");
        ASSERT_EQ(motif.size(), 5u);
        EXPECT_EQ(motif[0] & 2, 2u);
        EXPECT_EQ(motif[2], 0u);
        EXPECT_FALSE(main.isEnabled());
        dialog.close(4);
    });
    EXPECT_EQ(dialog.showModal(), 4);
    EXPECT_EQ(messageLoop(), 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(main.isEnabled());

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(d, mainWindow, &hint));
    EXPECT_STREQ(hint.res_class, "HintMainWindow");
    XFree(hint.res_name);
    XFree(hint.res_class);
    main.destroyWindow();
    EXPECT_EQ(messageLoop(), 0);
}

namespace {

// Runs `body` on a thread of its own: the toolkit state and the X connection
// it makes end with that thread, so a later test in the same program finds
// the main thread as it was.
void onOwnThread(const std::function<void()>& body)
{
    std::thread thread(body);
    thread.join();
}

// The sample skin's window on the calling thread's connection.
void sampleSkinOnTheServer()
{
    selectBackend(BackendKind::X11);
    SampleWindow window(L"SampleWindow");
    ASSERT_TRUE(window.create(nullptr, L"Load Scene", Style::Popup | Style::Visible, ExStyle::AppWindow))
        << window.skinError();
    window.centerWindow();
    moveToCorner(window, 1400, 620);
    auto* combo = dynamic_cast<Combo*>(window.paintManager().findControl(L"ComboZone"));
    ASSERT_NE(combo, nullptr);
    for (const wchar_t* zone : {L"Zone 1", L"Door", L"Window"}) {
        auto* item = new ListLabelElement;
        item->setText(zone);
        combo->add(item);
    }
    combo->selectItem(0);
    dynamic_cast<List*>(window.paintManager().findControl(L"SceneList"))->selectItem(1);
    Display* d = x11::threadDisplay();
    const std::string out = TREMAVEN_BINARY_DIR "/tests/platform_duilib/";

    ASSERT_TRUE(pumpUntil([&] { return findByClass(d, "SampleWindow") != 0; }));
    const Rect r = window.windowRect();
    ASSERT_TRUE(pumpUntil([&] { return near(screenPixel(d, r.left + 20, r.top + 4), 41, 82, 140); }))
        << std::hex << screenPixel(d, r.left + 20, r.top + 4);
    screenshot(d, r, out + "duilib-sample.png");

    // Real input through the server: the combo drops down, a press on its
    // second item chooses it.
    fakeClick(d, centreOf(window, L"ComboZone"));
    ASSERT_TRUE(pumpUntil([&] { return combo->isDroppedDown() && findByClass(d, "ComboDropWindow"); }));
    pumpUntil([] { return false; }, 300);
    const Rect drop = combo->dropWindow()->windowRect();
    screenshot(d, r.unite(drop), out + "duilib-sample-dropdown.png");
    fakeClick(d, {drop.left + 20, drop.top + 1 + 22 + 11});
    ASSERT_TRUE(pumpUntil([&] { return !combo->isDroppedDown(); }));
    EXPECT_EQ(combo->currentSelection(), 1);
    EXPECT_EQ(combo->text(), L"Door");

    // The open drop-down takes the pointer: a press elsewhere closes it and
    // reaches nothing else.
    fakeClick(d, centreOf(window, L"ComboZone"));
    ASSERT_TRUE(pumpUntil([&] { return combo->isDroppedDown() && findByClass(d, "ComboDropWindow"); }));
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const bool held = pumpUntil([&] { return pointerHeld(other); });
    XCloseDisplay(other);
    ASSERT_TRUE(held) << "the drop-down did not take the pointer";
    fakeClick(d, centreOf(window, L"ButtonLoadScene"));
    ASSERT_TRUE(pumpUntil([&] { return !combo->isDroppedDown(); }));
    EXPECT_EQ(combo->currentSelection(), 1);
    EXPECT_EQ(std::count(window.events.begin(), window.events.end(), L"click:ButtonLoadScene"), 0);

    // Typing through the server into the focused edit.
    fakeClick(d, centreOf(window, L"EditZone"));
    pumpUntil([&] { return window.paintManager().findControl(L"EditZone")->isFocused(); });
    for (KeySym s : {XK_End, XK_BackSpace, XK_2}) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), True, CurrentTime);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), False, CurrentTime);
    }
    XFlush(d);
    EXPECT_TRUE(pumpUntil([&] { return window.paintManager().findControl(L"EditZone")->text() == L"Zone 2"; }))
        << toUtf8(window.paintManager().findControl(L"EditZone")->text());

    // A character beyond ASCII: a spare key code made to give "é".
    int low = 0, high = 0;
    XDisplayKeycodes(d, &low, &high);
    KeyCode spare = 0;
    for (int code = high; code >= low && !spare; --code)
        if (XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), 0, 0) == NoSymbol)
            spare = static_cast<KeyCode>(code);
    ASSERT_NE(spare, 0);
    KeySym eacute[] = {XK_eacute, XK_Eacute};
    // The server tells every connection of the change before the key it
    // makes, so the toolkit reads the key with the new mapping.
    XChangeKeyboardMapping(d, spare, 2, eacute, 1);
    XSync(d, False);
    XTestFakeKeyEvent(d, spare, True, CurrentTime);
    XTestFakeKeyEvent(d, spare, False, CurrentTime);
    XFlush(d);
    EXPECT_TRUE(pumpUntil([&] { return window.paintManager().findControl(L"EditZone")->text() == L"Zone 2\u00E9"; }))
        << toUtf8(window.paintManager().findControl(L"EditZone")->text());
    KeySym none[] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(d, spare, 2, none, 1);
    XSync(d, False);

    // The exit button closes the window through a posted close.
    fakeClick(d, centreOf(window, L"ButtonExit"));
    EXPECT_EQ(window.showModal(), 9);
    EXPECT_EQ(messageLoop(), 0);
    EXPECT_EQ(window.events.back(), L"click:ButtonExit");
}

}  // namespace

TEST(X11, SampleSkinShowsTakesInputAndIsPhotographed)
{
    // Key input goes to whichever window has the focus: other tests' windows
    // must not take it. The server outlives the thread and its connection.
    PrivateXServer server;
    TempFolder folder;
    prepareSkin();
    onOwnThread(sampleSkinOnTheServer);
}

TEST(X11, AWholeRepaintReachesTheScreenInOneDrawing)
{
    // An image far larger than one request of the core protocol carries. On
    // a server of its own no other window overlaps it or draws.
    PrivateXServer server;
    TempFolder folder;
    prepareSkin();
    onOwnThread([] {
        selectBackend(BackendKind::X11);
        SampleWindow window(L"WholeRepaintWindow");
        ASSERT_TRUE(window.create(nullptr, L"Load Scene", Style::Popup | Style::Visible, ExStyle::AppWindow));
        window.setWindowRect({40, 30, 40 + 1280, 30 + 800});
        window.showWindow();
        Display* d = x11::threadDisplay();
        ASSERT_TRUE(pumpUntil([&] { return findByClass(d, "WholeRepaintWindow") != 0; }));
        DrawingWatch watch(static_cast<Window>(window.nativeHandle()));
        ASSERT_TRUE(watch.watching());
        const Rect parts[] = {{0, 0, 1280, 800}, {100, 50, 1180, 750}};
        for (const Rect& part : parts) {
            window.paintManager().invalidate(part);
            window.paintNow();
            XSync(d, False);
            const std::vector<DrawnArea> drawn = watch.operations();
            ASSERT_EQ(drawn.size(), 1u) << "part " << part.left << "," << part.top;
            EXPECT_EQ(drawn[0], (DrawnArea{part.left, part.top, part.right, part.bottom}));
        }
        window.destroyWindow();
        messageLoop();
    });
}

namespace {

// Whether the window on the server shows, pixel for pixel, the picture the
// toolkit last painted for it.
::testing::AssertionResult showsItsPicture(Display* d, WindowImplBase& window)
{
    XSync(d, False);
    cairo_surface_t* painted = window.paintManager().surface();
    const int width = cairo_image_surface_get_width(painted), height = cairo_image_surface_get_height(painted);
    const Window w = static_cast<Window>(window.nativeHandle());
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    if (a.width != width || a.height != height)
        return ::testing::AssertionFailure() << "the window is " << a.width << " x " << a.height << ", its picture "
                                             << width << " x " << height;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                              ZPixmap);
    if (!image)
        return ::testing::AssertionFailure() << "the server gave no image";
    cairo_surface_flush(painted);
    const unsigned char* data = cairo_image_surface_get_data(painted);
    const int stride = cairo_image_surface_get_stride(painted);
    int differing = 0;
    Point first{-1, -1};
    uint32_t shownThere = 0, paintedThere = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t shown = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
            const uint32_t wanted = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            if (shown != wanted && differing++ == 0) {
                first = {x, y};
                shownThere = shown;
                paintedThere = wanted;
            }
        }
    XDestroyImage(image);
    if (differing == 0)
        return ::testing::AssertionSuccess();
    char colours[64];
    std::snprintf(colours, sizeof colours, ": shown %06X, painted %06X", shownThere, paintedThere);
    return ::testing::AssertionFailure() << differing << " pixels differ, first at " << first.x << "," << first.y
                                         << colours;
}

}  // namespace

TEST(X11, AGrownWindowShowsItsWholePictureAgainWhenUncovered)
{
    // On a server of its own nothing else covers the window or draws on it.
    PrivateXServer server;
    onOwnThread([] {
        selectBackend(BackendKind::X11);
        // Coloured to its edges, the white of the window's background shows
        // wherever the picture did not reach; growing moves the corner label
        // into the part that is new.
        TestWindow window("<Window><VerticalLayout bkcolor='#FF29528C'>"
                          "<Label height='30' bkcolor='#FFE0C020'/><Control/>"
                          "<HorizontalLayout height='40'><Control/><Label width='80' bkcolor='#FFD04020'/>"
                          "</HorizontalLayout></VerticalLayout></Window>",
                          L"GrowingWindow");
        ASSERT_TRUE(window.create(nullptr, L"Grow", Style::Popup, ExStyle::AppWindow, {40, 30, 240, 150}))
            << window.skinProblem;
        window.showWindow();
        Display* d = x11::threadDisplay();
        // The picture was put before the window was mapped; mapping exposed
        // it, and after a round trip the exposure is pending for the pass.
        XSync(d, False);
        processPendingMessages();
        EXPECT_TRUE(showsItsPicture(d, window)) << "once shown";

        window.setWindowRect({40, 30, 40 + 640, 30 + 400});
        processPendingMessages();
        EXPECT_TRUE(showsItsPicture(d, window)) << "once grown";

        // Another client's window covers it whole and goes again.
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        const Window cover =
            XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1000, 700, 0, 0, 0x000000);
        XMapRaised(other, cover);
        XSync(other, False);
        XUnmapWindow(other, cover);
        XSync(other, False);
        XSync(d, False);
        processPendingMessages();
        EXPECT_TRUE(showsItsPicture(d, window)) << "once uncovered";
        XDestroyWindow(other, cover);
        XCloseDisplay(other);
        window.destroyWindow();
    });
}

TEST(X11, ClipboardTextCrossesConnectionsThroughTheServer)
{
    // One thread owns the text and keeps its loop running to serve it;
    // another reads it over its own connection once the server names the
    // owner. Both are new threads, whatever earlier tests did with the
    // main thread's toolkit.
    enum Ownership { Waiting, Owned, NotOwned };
    std::atomic<int> ownership{Waiting};
    std::atomic<bool> done{false};
    std::wstring read, readByOwner;
    std::thread owner([&] {
        selectBackend(BackendKind::X11);
        PaintManager::setClipboardText(L"Zone \u00E9 7");
        Display* d = x11::threadDisplay();
        const bool owned = d && XGetSelectionOwner(d, x11::atom(d, "CLIPBOARD")) != 0;
        ownership = owned ? Owned : NotOwned;
        if (owned)
            pumpUntil([&] { return done.load(); });
        readByOwner = PaintManager::clipboardText();
    });
    waitUntil([&] { return ownership != Waiting; }, kWaitBound, std::chrono::milliseconds(5));
    std::thread reader([&] {
        if (ownership == Owned) {
            selectBackend(BackendKind::X11);
            read = PaintManager::clipboardText();
        }
        done = true;
    });
    reader.join();
    owner.join();
    EXPECT_EQ(ownership.load(), Owned);
    EXPECT_EQ(read, L"Zone \u00E9 7");
    EXPECT_EQ(readByOwner, L"Zone \u00E9 7");
}
