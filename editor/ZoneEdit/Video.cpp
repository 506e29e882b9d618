/*
 * Opens a clip into a fresh frame stepper and, at each repaint, hands over the frame that the last
 * seek asked for. load swaps in the new stepper only when the file opens, resets the counts and
 * the damage report, and seeks to frame 0. seek records the wanted frame in due. copyFrame polls
 * the stepper for that frame, clears due once the stepper answers, and converts the picture.
 */
#include "Video.h"

#include <new>

#include "Log.h"
#include "theora/TheoraFrameStepper.h"

std::shared_ptr<Video> Video::create()
{
    return std::shared_ptr<Video>(new (std::nothrow) Video());
}

Video::Video() : stepper(std::make_unique<TheoraFrameStepper>()) {}

Video::~Video() = default;

bool Video::load(const std::string& path)
{
    // A failed open leaves the previous clip's stepper closed: open afresh.
    auto next = std::make_unique<TheoraFrameStepper>();
    if (!next->open(path, error)) {
        Log::error("Unable to load Theora video %s: %s", path.c_str(), error.c_str());
        return false;
    }
    error.clear();
    this->path = path;
    damageReport = VideoDamageReport();
    stepper = std::move(next);
    opened = true;
    frames = stepper->getNumFrames();
    w = stepper->getWidth();
    h = stepper->getHeight();
    current = due = -1;
    if (frames > 0)
        seek(0);
    return true;
}

void Video::seek(int frame)
{
    current = frame;
    if (opened)
        due = frame;
}

bool Video::copyFrame(uint8_t* bits)
{
    if (!opened || !bits)
        return false;
    const uint8_t* source = nullptr;
    const auto status = due < 0 ? TheoraFrameStepper::Status::None : stepper->tryPicture(due, source);
    // Met by this call's decoding, or by the worker's in the meantime.
    damageReport.check(path, [this] { return stepper->getDamage(); });
    if (due < 0 || status == TheoraFrameStepper::Status::Pending)
        return false;  // nothing asked for, or still being decoded: the next repaint asks again
    due = -1;
    if (!source)
        return false;
    const int stride = backBufferStride();
    // Flips the picture vertically and swaps red with blue: source row y (RGB, w*3 bytes,
    // unpadded) becomes back-buffer row h-1-y, so with h=720 row 0 lands in row 719.
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = source + size_t(y) * size_t(w) * 3;
        uint8_t* out = bits + size_t(h - 1 - y) * size_t(stride);
        for (int x = 0; x < w; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return true;
}
