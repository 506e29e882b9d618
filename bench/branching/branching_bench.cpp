// How soon a shot changes the picture: the real trainer plays the sample
// scene on an X server of the bench's own; shots are written into the camera
// ring (as the camera program writes them) or clicked with XTest onto
// Intro's target, whose zone switches to Left at once; the time runs from
// the shot to the first picture of Left on the screen, read back from the
// screen (XShm of the video's top half, where the frame number is painted),
// read every millisecond or so. Between measurements a camera shot on Left's
// zone queues Intro again, which plays when Left ends.
//
// Prints p50, p95 and the largest time per kind of shot, the poll period
// (the measuring grain) and how often the first picture seen was Left's
// first frame.
//
// Usage: branching_bench [--shots N] [--screen WxH] [--testmode] [--seconds S]
//   --shots N     shots of each kind (default 30)
//   --screen WxH  the X server's screen (default 1920x1080; the trainer fills it)
//   --testmode    the trainer's 1280 x 720 window instead
//   --seconds S   length of each of the sample's branches (default 3)
// Build it without sanitizers (e.g. in build/run or a RelWithDebInfo build
// with TREMAVEN_SANITIZE=OFF): it times the program that build makes.
#include "support/PrivateXServer.h"
#include "support/ScreenProbe.h"
#include "support/TempFolder.h"
#include "support/TrainerRun.h"

// Last: Xlib's macros must not meet the headers above.
#include "support/XDriver.h"

#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The sample scene in video pixels: the centres of Intro's and Left's targets.
constexpr int kIntroTargetX = 980, kIntroTargetY = 520;
constexpr int kLeftTargetX = 280, kLeftTargetY = 520;
constexpr uint32_t kHitColour = 0xFFFF00;  // a colour the sample never shows

int branchOf(int frameNumber) { return frameNumber < 0 ? -1 : frameNumber / 1000; }

// The video's top half of the game window, read through shared memory, and
// presses sent through XTest on the same connection.
class ScreenReader {
public:
    ScreenReader(Window window, const screen::Box& video) : window_(window), video_(video)
    {
        display_ = x11::openDisplay();
        if (!display_ || !XShmQueryExtension(display_))
            return;
        image_ = XShmCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), 24, ZPixmap, nullptr,
                                 &info_, unsigned(video.width), unsigned(video.height / 2 + 1));
        if (!image_)
            return;
        info_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
        if (info_.shmid < 0)
            return;
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        attached_ = XShmAttach(display_, &info_);
        XSync(display_, False);
        shmctl(info_.shmid, IPC_RMID, nullptr);  // goes when both sides detach
    }
    ~ScreenReader()
    {
        if (attached_)
            XShmDetach(display_, &info_);
        if (image_) {
            if (info_.shmaddr)
                shmdt(info_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        if (display_)
            XCloseDisplay(display_);
    }
    bool ok() const { return attached_; }

    // The number of the frame on screen, or -1.
    int frame()
    {
        if (!XShmGetImage(display_, window_, image_, video_.x, video_.y, AllPlanes))
            return -1;
        const screen::Pixels pixels{reinterpret_cast<const uint8_t*>(image_->data), image_->width, image_->height,
                                    image_->bytes_per_line};
        return screen::frameNumber(pixels, {0, 0, video_.width, video_.height});
    }

    void click(int screenX, int screenY)
    {
        XTestFakeMotionEvent(display_, -1, screenX, screenY, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }

private:
    Display* display_ = nullptr;
    Window window_;
    screen::Box video_;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
    bool attached_ = false;
};

struct Kind {
    const char* name;
    std::vector<double> ms;
    int firstFrameSeen = 0, lost = 0;
};

double percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(q * double(values.size())));
    return values[std::min(values.size(), std::max<size_t>(rank, 1)) - 1];
}

bool waitBranch(ScreenReader& reader, int branch, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (branchOf(reader.frame()) == branch)
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// The hit marker (the bench's hit colour) around a window point.
bool waitMarker(XDriver& x, Window game, int windowX, int windowY, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    do {
        cairo_surface_t* image = x.grab(game);
        if (image) {
            const screen::Pixels pixels{cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
                                        cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image)};
            const int count = screen::colourCount(pixels, windowX, windowY, 4, kHitColour);
            cairo_surface_destroy(image);
            if (count > 20)
                return true;
        }
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < end);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    int shots = 30, seconds = 3;
    std::string screenSize = "1920x1080";
    bool testMode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--testmode")
            testMode = true;
        else if (option == "--shots" && i + 1 < argc)
            shots = std::max(1, std::atoi(argv[++i]));
        else if (option == "--seconds" && i + 1 < argc)
            seconds = std::max(2, std::atoi(argv[++i]));
        else if (option == "--screen" && i + 1 < argc)
            screenSize = argv[++i];
        else {
            std::fprintf(stderr, "usage: branching_bench [--shots N] [--screen WxH] [--testmode] [--seconds S]\n");
            return 2;
        }
    }

    PrivateXServer server(screenSize + "x24");
    XDriver x;
    if (!x.ok()) {
        std::fprintf(stderr, "branching_bench: no X display\n");
        return 1;
    }
    DuiLib::headless::use();

    // The staged working folder, with the sample's branches shortened so
    // that a measurement comes every few seconds, and no upgrade notice.
    TempFolder folder;
    const fs::path work = folder.path() / "app" / "bin";
    if (const std::string failed = trainer_run::stageWithSampleScene(folder.path(), TREMAVEN_BINARY_DIR,
                                                                     TREMAVEN_SOURCE_DIR, seconds);
        !failed.empty()) {
        std::fprintf(stderr, "branching_bench: %s\n", failed.c_str());
        return 1;
    }
    folder.write("app/bin/Options/Options.ini", "[Options]\nShotHitColor = FFFF00\nShotSize = 24\n");
    folder.write("app/bin/Options/SystemOptions.ini",
                 "[Options]\nShowShots = true\nShowMouse = false\nShowNotification = false\n");
    trainer_run::CameraRing ring(trainer_run::uniqueName("TremavenBench"));
    if (!ring.ok()) {
        std::fprintf(stderr, "branching_bench: no camera block\n");
        return 1;
    }

    std::vector<std::string> words;
    if (testMode)
        words.push_back("TestMode");
    ChildProcess trainer(TREMAVEN_BINARY_DIR "/trainer/Tremaven", words, work,
                         trainer_run::runEnvironment(folder.path(), ring.name()));
    Window list = x.waitFor("LoadSceneWindow", 60);
    if (!list) {
        std::fprintf(stderr, "branching_bench: no scene list\n");
        return 1;
    }
    if (!clickControl(x, list, "LoadScene.xml", L"ButtonLoadScene")) {
        std::fprintf(stderr, "branching_bench: the scene list has no load button\n");
        return 1;
    }
    const Window game = x.find("gameplay");
    if (!game || !x.waitGone("LoadSceneWindow")) {
        std::fprintf(stderr, "branching_bench: the scene does not start\n");
        return 1;
    }
    const DuiLib::Rect gameBox = x.geometry(game);
    const screen::Box video = screen::videoBox(gameBox.width(), gameBox.height());
    ScreenReader reader(game, video);
    if (!reader.ok()) {
        std::fprintf(stderr, "branching_bench: no XShm\n");
        return 1;
    }
    x.moveTo(gameBox.right - 1, gameBox.top);  // the pointer out of the way
    if (!waitBranch(reader, 0, 30s)) {
        if (cairo_surface_t* image = x.grab(x.root())) {
            cairo_surface_write_to_png(image, "branching_bench-failure.png");
            cairo_surface_destroy(image);
        }
        std::fprintf(stderr, "branching_bench: Intro does not play (screen in branching_bench-failure.png)\n");
        return 1;
    }

    const auto [introX, introY] = screen::toWindow(video, kIntroTargetX, kIntroTargetY);
    const auto [leftX, leftY] = screen::toWindow(video, kLeftTargetX, kLeftTargetY);
    Kind kinds[2] = {{"camera ring", {}}, {"XTest click", {}}};
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> phase(0, 33000);
    int leftRepeats = 0;
    long polls = 0;
    double pollSeconds = 0;
    for (int i = 0; i < 2 * shots; ++i) {
        Kind& kind = kinds[i % 2];
        if (!waitBranch(reader, 0, std::chrono::seconds(seconds + 10))) {
            std::fprintf(stderr, "branching_bench: Intro did not come back (shot %d)\n", i);
            break;
        }
        // any moment of a frame period
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        const auto shot = Clock::now();
        if (i % 2 == 0)
            ring.shoot(float(introX), float(introY));
        else
            reader.click(gameBox.left + introX, gameBox.top + introY);
        // a read, then a short sleep: the grain is the time between reads
        int number = -1;
        auto seen = shot;
        while (Clock::now() - shot < 3s) {
            const auto previous = seen;
            number = reader.frame();
            seen = Clock::now();
            pollSeconds += std::chrono::duration<double>(seen - previous).count();
            ++polls;
            if (branchOf(number) == 1)
                break;
            std::this_thread::sleep_for(1ms);
        }
        if (branchOf(number) != 1) {
            ++kind.lost;
            continue;
        }
        kind.ms.push_back(std::chrono::duration<double, std::milli>(seen - shot).count());
        kind.firstFrameSeen += number == 1000;
        // Left's zone queues Intro for the end of Left; its hit marker says
        // the shot was taken (shot again when none shows)
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                ++leftRepeats;
            ring.shoot(float(leftX), float(leftY));
            if (waitMarker(x, game, leftX, leftY, 600ms))
                break;
        }
    }

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("branching_bench: trainer %s on a %s screen (video %dx%d), branches of %d s; load average %.2f\n",
                testMode ? "TestMode 1280x720" : "full screen", screenSize.c_str(), video.width, video.height,
                seconds, load[0]);
    std::printf("poll period %.2f ms (the measuring grain: a read and a 1 ms sleep)\n", polls ? pollSeconds * 1000.0 / double(polls) : NAN);
    bool met = true;
    for (const Kind& kind : kinds) {
        std::printf("%-12s n=%zu p50=%.1f ms p95=%.1f ms max=%.1f ms; first picture seen was Left's frame 0: %d; "
                    "no switch seen: %d\n",
                    kind.name, kind.ms.size(), percentile(kind.ms, 0.5), percentile(kind.ms, 0.95),
                    kind.ms.empty() ? NAN : *std::max_element(kind.ms.begin(), kind.ms.end()), kind.firstFrameSeen,
                    kind.lost);
        met = met && !kind.ms.empty() && percentile(kind.ms, 0.95) <= 1000.0 / 30.0;
    }
    std::printf("shots on Left's zone taken again (no marker within 600 ms): %d\n", leftRepeats);
    std::printf("goal p95 <= 33.3 ms (one frame at 30 fps): %s\n", met ? "met" : "not met");
    return 0;
}
