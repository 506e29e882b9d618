// Conversion of a decoded Theora picture (Y'CbCr, BT.601 studio range) to
// packed RGB, 3 bytes a pixel, rows top first. Integer arithmetic in plain
// loops the compiler vectorises; the caller may split the rows over threads.
#pragma once

#include <cstdint>

#include <theora/codec.h>

struct PictureRegion {
    int x = 0, y = 0;           // offset of the picture inside the coded planes
    int width = 0, height = 0;
    th_pixel_fmt format = TH_PF_420;
};

// Converts rows [rowBegin, rowEnd) of the picture into `out` (row r starts at
// out + r * outStride). For 4:2:0 an even rowBegin keeps chroma rows paired.
void convertYCbCrToRgb(const th_ycbcr_buffer planes, const PictureRegion& region, uint8_t* out,
                       int outStride, int rowBegin, int rowEnd);
