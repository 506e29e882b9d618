// How shot markers look, from the trainer's "Options/Options.ini" (section
// "Options"): "ShotHitColor" and "ShotMissColor" as hexadecimal RRGGBB
// text (default "FF0000"), "ShotSize" in pixels (default 8).
#pragma once

#include <memory>

class Settings;

struct ShotColor {
    float red, green, blue, alpha;
};

struct ShotAppearance {
    ShotColor hitColor{1, 0, 0, 1};
    ShotColor missColor{0, 0, 1, 1};
    int size = 8;  // drawn width and height of a marker
};

// The appearance the options file gives; without a settings object the
// built-in one above (red hits, blue misses, 8 pixels). Malformed numbers
// are logged by the conversions and give the defaults.
ShotAppearance loadShotAppearance(const std::shared_ptr<Settings>& optionsFile);
