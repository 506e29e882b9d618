// The editor's two zone files of one video, "-ZoneInfo.xml" and
// "-ZoneInfo.bin", loaded for a video of a few frames, then written back to
// memory. Input: the ".xml" text, "\n--8<--\n", the ".bin" bytes; the last
// byte also picks the frame count.
#include "FuzzSupport.h"
#include "ZoneDisplay.h"
#include "ZoneFormat.h"
#include "ZoneManager.h"

namespace {

class FixedDisplay : public ZoneDisplay {
public:
    int getDisplayWidth() const override { return 1280; }
    int getDisplayHeight() const override { return 720; }
    int getVideoWidth() const override { return 640; }
    int getVideoHeight() const override { return 360; }
    const PainterFont* getPointLabelFont() const override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    static const auto display = std::make_shared<FixedDisplay>();
    setZoneDisplay(display);
    const auto parts = fuzz::split(data, size, 2);
    const std::string base = zoneBasePath("Scenes/F/A.ogv");
    fuzz::writeFile(zoneXmlPath(base), parts[0]);
    fuzz::writeFile(zoneBinaryPath(base), parts[1]);
    const int frameCount = size ? data[size - 1] % 40 : 0;
    if (auto zones = ZoneManager::load(base, frameCount, true)) {
        std::string bytes;
        zones->xmlText();
        zones->binaryBytes(bytes);
        for (int index = 0; index < int(zones->zones.size()); ++index)
            zones->isZoneActive(index, frameCount / 2);
    }
    fuzz::resetLog();
    return 0;
}
