/*
 * Interleaves the separate Y, U and V planes of a 4:2:0 picture into packed Y U Y V rows.
 * PackYuv420ToYuyv picks the source rows, pack_row handles 32-pixel blocks with SSE2 where the
 * build has it, and pack_row_tail finishes each row. Nothing is kept between calls.
 */
#include "engine/yuyv_pack.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavrin {
namespace {

// `from` must be even, since x / 2 picks the chroma sample of a pixel pair; pack_row passes 0 or a
// multiple of 32.
void pack_row_tail(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int from,
                   int width, std::uint8_t* out) {
  int x = from;
  for (; x + 1 < width; x += 2) {
    out[2 * x] = y[x];
    out[2 * x + 1] = u[x / 2];
    out[2 * x + 2] = y[x + 1];
    out[2 * x + 3] = v[x / 2];
  }
  if (x < width) {
    out[2 * x] = y[x];
    out[2 * x + 1] = u[x / 2];
  }
}

void pack_row(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width,
              std::uint8_t* out) {
  int x = 0;
#if defined(__SSE2__)
  // 32 pixels per pass: 32 luma, 16 of each chroma, 64 bytes out.
  for (; x + 32 <= width; x += 32) {
    const __m128i cu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2));
    const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2));
    // Gives U0 V0 U1 V1 and so on: uv_lo serves the 16 pixels in y0, uv_hi those in y1.
    const __m128i uv_lo = _mm_unpacklo_epi8(cu, cv);
    const __m128i uv_hi = _mm_unpackhi_epi8(cu, cv);
    const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x + 16));
    auto* o = reinterpret_cast<__m128i*>(out + 2 * x);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi8(y0, uv_lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(y0, uv_lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi8(y1, uv_hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi8(y1, uv_hi));
  }
#endif
  pack_row_tail(y, u, v, x, width, out);
}

}  // namespace

void PackYuv420ToYuyv(const std::uint8_t* y, int y_stride, const std::uint8_t* u, int u_stride,
                      const std::uint8_t* v, int v_stride, int width, int height, std::uint8_t* dst,
                      int dst_stride) {
  for (int row = 0; row < height; row++) {
    // Rows 0 and 1 read chroma row 0, rows 2 and 3 read chroma row 1.
    const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(row / 2);
    pack_row(y + static_cast<std::ptrdiff_t>(row) * y_stride, u + c * u_stride, v + c * v_stride,
             width, dst + static_cast<std::ptrdiff_t>(row) * dst_stride);
  }
}

}  // namespace kavrin
