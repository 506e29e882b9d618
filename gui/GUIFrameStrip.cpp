/*
 * Looks up a named strip in the GUI manager's buttons atlas, cuts it into equally wide frames and
 * draws one of them at a destination rectangle; show moves only the source rectangle.
 */
#include "GUIFrameStrip.h"

#include "GUIManager.h"

bool GUIFrameStrip::load(const std::string& sprite, int frameCount, float x, float y, bool needAtlas)
{
    frames = frameCount;
    const auto manager = getGUIManager();
    if (!manager)
        return true;
    const auto atlas = manager->getButtonsGraphic();
    if (!atlas)
        return !needAtlas;
    const gameplay::Rectangle* found = atlas->findSprite(sprite);
    if (!found)
        return false;
    spriteX = found->x;
    spriteWidth = found->width;
    // A strip 240 wide with 3 frames gives frames 80 wide.
    sourceRect = gameplay::Rectangle(found->x, found->y, found->width / frames, found->height);
    destRect = gameplay::Rectangle(x, y, found->width / frames, found->height);
    return true;
}

void GUIFrameStrip::show(Frame frame, bool on)
{
    // The "on" half starts halfway along the strip: with width 480 and six frames, Pressed and on
    // give spriteX + 240 + 80.
    sourceRect.x = spriteX + (on ? spriteWidth * 0.5f : 0.0f) + static_cast<int>(frame) * sourceRect.width;
}

void GUIFrameStrip::draw() const
{
    const auto manager = getGUIManager();
    const auto atlas = manager ? manager->getButtonsGraphic() : nullptr;
    if (!atlas || !atlas->getSprite() || sourceRect.width <= 0)
        return;
    gameplay::SpriteBatch* batch = atlas->getSprite()->getBatch();
    batch->start();
    atlas->getSprite()->draw(destRect, sourceRect);
    batch->finish();
}
