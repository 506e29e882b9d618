// Shared pieces of the UI tests: a GL context with a scratch resource folder
// holding the shipped shaders, font bundles made from the DejaVu font, and
// the game viewport the UI lays itself out in.
#pragma once

#include <functional>
#include <string>

#include "engine_graphics/GraphicsTestSupport.h"
#include "FontBundle.h"
#include "support/GlContext.h"

#include <ostream>

#include "math/Rectangle.h"
#include "math/Vector2.h"
#include "ui/Control.h"

// Exact comparisons and printing for the test expectations.
namespace gameplay {
inline bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const Rectangle& a, const Rectangle& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline std::ostream& operator<<(std::ostream& out, const Vector2& v) { return out << "(" << v.x << ", " << v.y << ")"; }
inline std::ostream& operator<<(std::ostream& out, const Rectangle& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace gameplay

namespace uitest {

// The DejaVu Sans file from the system fonts.
std::string dejaVuPath();

// The bytes of a bundle with the given sizes and version, and where its
// fields are.
std::string fontBundle(const fontbundle::Options& options, fontbundle::Layout* layout = nullptr);

// A file of the source tree's data folder.
std::string dataFile(const std::string& relative);

// Writes "id:EVENT" for every event it hears, and may act on one.
class Recorder : public gameplay::Control::Listener {
public:
    void controlEvent(gameplay::Control* control, EventType event) override
    {
        static const std::pair<EventType, const char*> names[] = {
            {PRESS, "PRESS"}, {RELEASE, "RELEASE"}, {CLICK, "CLICK"}, {VALUE_CHANGED, "VALUE"}, {TEXT_CHANGED, "TEXT"}};
        for (const auto& [type, name] : names) {
            if (type == event)
                log += std::string(log.empty() ? "" : " ") + control->getId() + ":" + name;
        }
        if (onEvent)
            onEvent(control, event);
    }
    void listenTo(gameplay::Control* control, int events) { control->addListener(this, events); }
    std::string take()
    {
        std::string result;
        result.swap(log);
        return result;
    }

    std::string log;
    std::function<void(gameplay::Control*, EventType)> onEvent;
};

// A GL context of width x height, a scratch folder as resource path with
// the shaders in it, and the game viewport set to the context's size.
class UiFixture {
public:
    UiFixture(int width, int height);
    ~UiFixture();

    GlContext gl;
    gfxtest::ScratchFolder folder;
};

}  // namespace uitest
