/*
 * Turns the shot settings in the options file into marker colours and a size, and falls back to
 * the struct's defaults when there is no settings object.
 */
#include "services/ShotAppearance.h"

#include "Settings.h"
#include "ValueConversions.h"

namespace {

// RRGGBB, opaque; the alpha byte of the number is ignored.
ShotColor colorFromHex(const std::string& text)
{
    const uint32_t n = convertHexStringToUnsigned32(text);
    // Each channel is one byte scaled to 0–1. For "FF8000", n = 0xFF8000 gives red 1.0, green
    // 128/255 ≈ 0.502 and blue 0.
    return {float(((n >> 16) & 0xFF) / 255.0), float(((n >> 8) & 0xFF) / 255.0), float((n & 0xFF) / 255.0), 1.0f};
}

}  // namespace

ShotAppearance loadShotAppearance(const std::shared_ptr<Settings>& optionsFile)
{
    ShotAppearance appearance;
    if (!optionsFile)
        return appearance;
    const auto& reader = optionsFile->getReader();
    appearance.hitColor = colorFromHex(reader->Get("Options", "ShotHitColor", "FF0000"));
    // Here the miss colour defaults to red; the struct's blue applies only when there is no
    // settings object.
    appearance.missColor = colorFromHex(reader->Get("Options", "ShotMissColor", "FF0000"));
    appearance.size = reader->GetInteger("Options", "ShotSize", 8);
    return appearance;
}
