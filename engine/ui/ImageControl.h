// A control that shows a region of an image file, over its own sprite
// batch. The trainer switches its play and pause icons by source region.
// An image that cannot be loaded leaves a control that draws nothing.
#pragma once

#include "ui/Control.h"

namespace gameplay {

class ImageControl : public Control {
public:
    static ImageControl* create(Theme::Style* style, Properties* properties = nullptr);
    ~ImageControl() override;
    const char* getTypeName() const override { return "ImageControl"; }

    void setImage(const char* path);
    // In image pixels; ignored while there is no image.
    void setSrcRegion(const Rectangle& region);
    const Rectangle& getSrcRegion() const { return _srcRegion; }
    // Relative to the viewport; empty covers the whole viewport.
    void setDstRegion(const Rectangle& region) { _dstRegion = region; }
    const Rectangle& getDstRegion() const { return _dstRegion; }
    const Theme::UVs& getUVs() const { return _uvs; }
    bool hasImage() const { return _batch != nullptr; }

protected:
    ImageControl();
    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    void updateBounds() override;
    unsigned int drawImages(Form* form, const Rectangle& clip) override;

private:
    Rectangle _srcRegion;
    Rectangle _dstRegion;
    SpriteBatch* _batch;
    float _tw, _th;
    Theme::UVs _uvs;
};

}  // namespace gameplay
