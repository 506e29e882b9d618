// Y'CbCr to RGB: see YCbCrToRgb.h. Built with -O3 (see CMakeLists.txt) so
// the loops below become vector code without any target-specific flags.
#include "YCbCrToRgb.h"

#include <algorithm>
#include <vector>

namespace {

// 8.8 fixed point BT.601: R = 1.164(Y-16) + 1.596(Cr-128), and so on.
constexpr int kY = 298, kRv = 409, kGu = 100, kGv = 208, kBu = 516;

inline uint8_t clamp255(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Each function is built twice, for AVX2 and for the x86-64 baseline, and
// the loader picks one for the processor it runs on.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

// Repeats each chroma sample for the two pixels it covers (nearest: the
// sample sits between them).
VECTOR_CLONES void widenChroma(const uint8_t* __restrict in, uint8_t* __restrict out, int count)
{
    for (int i = 0; i < count; ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = in[i];
    }
}

VECTOR_CLONES void convertRow(const uint8_t* __restrict y, const uint8_t* __restrict cb,
                              const uint8_t* __restrict cr, uint8_t* __restrict out, int width)
{
    for (int i = 0; i < width; ++i) {
        const int u = cb[i] - 128, v = cr[i] - 128;
        const int l = kY * (y[i] - 16) + 128;
        out[3 * i + 0] = clamp255((l + kRv * v) >> 8);
        out[3 * i + 1] = clamp255((l - kGu * u - kGv * v) >> 8);
        out[3 * i + 2] = clamp255((l + kBu * u) >> 8);
    }
}

}  // namespace

void convertYCbCrToRgb(const th_ycbcr_buffer planes, const PictureRegion& region, uint8_t* out,
                       int outStride, int rowBegin, int rowEnd)
{
    const bool halfX = region.format != TH_PF_444;
    const bool halfY = region.format == TH_PF_420;
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, region.height);
    // Full-width chroma rows, made once per chroma row: the widened row has
    // one extra sample so an odd picture offset reads inside it.
    const int cx = halfX ? region.x >> 1 : region.x;
    const int chromaCount = halfX ? (region.width + (region.x & 1) + 1) / 2 : region.width;
    std::vector<uint8_t> wide(halfX ? size_t(chromaCount) * 4 : 0);
    uint8_t* wideCb = wide.data();
    uint8_t* wideCr = wide.data() + (halfX ? size_t(chromaCount) * 2 : 0);
    int widenedRow = -1;
    for (int row = rowBegin; row < rowEnd; ++row) {
        const int fy = region.y + row;
        const int cy = halfY ? fy >> 1 : fy;
        const uint8_t* y = planes[0].data + fy * planes[0].stride + region.x;
        const uint8_t* cb = planes[1].data + cy * planes[1].stride + cx;
        const uint8_t* cr = planes[2].data + cy * planes[2].stride + cx;
        if (halfX) {
            if (cy != widenedRow) {
                widenChroma(cb, wideCb, chromaCount);
                widenChroma(cr, wideCr, chromaCount);
                widenedRow = cy;
            }
            cb = wideCb + (region.x & 1);
            cr = wideCr + (region.x & 1);
        }
        convertRow(y, cb, cr, out + size_t(row) * outStride, region.width);
    }
}
