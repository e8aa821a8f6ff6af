/*
 * Holds one CPU picture per VideoSurface and shrinks planar pictures on the CPU before they are
 * drawn. Create lays out and blackens the buffer bits_; until it has succeeded, Upload,
 * UploadPlanar and SetMirror fail. Upload copies a finished picture into bits_, while UploadPlanar
 * only keeps the planes, and MaterialiseLocked converts them into bits_ once packed pixels are
 * wanted. holds_planar_ tells which of the two is current, and lock_ guards them together with the
 * mirror state. A change of picture takes a new version_, by which a cached texture can be told to
 * be stale. ShrinkPicture works apart from the surfaces, on memory its caller supplies.
 */
#include "engine/render/video_surface.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

extern "C" {
#include <libswscale/swscale.h>
}

namespace kavrin {
namespace {

// Row starts fall on multiples of this; it must stay even, because YV12 chroma rows use half the
// pitch.
constexpr int kPitchAlign = 32;

int AlignPitch(int bytes) { return (bytes + kPitchAlign - 1) / kPitchAlign * kPitchAlign; }

bool IsPackedYuv(std::uint32_t format) { return format == FMT_YUY2 || format == FMT_UYVY; }
bool IsPlanarYuv(std::uint32_t format) { return format == FMT_NV12 || format == FMT_YV12; }

// Returns 0 for a format this code does not handle, which DescribeSurface turns into a refusal.
// For the planar formats the figure covers the luma plane only; chroma is added separately.
int BytesPerPixel(std::uint32_t format) {
  switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
      return 4;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_YUY2:
    case FMT_UYVY:
      return 2;
    case FMT_NV12:
    case FMT_YV12:
      return 1;  // luma plane
    default:
      return 0;
  }
}

// Copies only row_bytes of each row, so padding in the destination keeps its old content. Offsets
// are computed in size_t so that a large picture cannot overflow int.
void CopyRows(std::uint8_t* dst, int dst_pitch, const std::uint8_t* src, int src_pitch,
              int row_bytes, int rows) {
  for (int y = 0; y < rows; ++y) {
    std::memcpy(dst + std::size_t(y) * dst_pitch, src + std::size_t(y) * src_pitch, row_bytes);
  }
}

// A new version for every picture and every re-created surface, across all surfaces, so a
// cached texture can never mistake one picture for another.
std::uint64_t NextVersion() {
  // The first number handed out is 1, so the renderer's initial texture_version_ of 0 matches no
  // picture. Relaxed order is enough, since only uniqueness matters here.
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

std::uint32_t SdlFormatOf(std::uint32_t format) {
  switch (format) {
    case FMT_A8R8G8B8:
      return SDL_PIXELFORMAT_ARGB8888;
    case FMT_X8R8G8B8:
      // SDL2's RGB888 is a 32-bit format with an unused top byte, so it agrees with the 4 bytes
      // per pixel used above.
      return SDL_PIXELFORMAT_RGB888;
    case FMT_R5G6B5:
      return SDL_PIXELFORMAT_RGB565;
    case FMT_X1R5G5B5:
      return SDL_PIXELFORMAT_RGB555;
    case FMT_YUY2:
      return SDL_PIXELFORMAT_YUY2;
    case FMT_UYVY:
      return SDL_PIXELFORMAT_UYVY;
    case FMT_NV12:
      return SDL_PIXELFORMAT_NV12;
    case FMT_YV12:
      return SDL_PIXELFORMAT_YV12;
    default:
      return 0;
  }
}

// Checks format and size, and writes *layout only on success, so a caller's layout survives a
// refusal. The side limit is tested before any size is multiplied.
RenderResult DescribeSurface(std::uint32_t format, int width, int height, SurfaceLayout* layout) {
  const int bpp = BytesPerPixel(format);
  if (bpp == 0 || width <= 0 || height <= 0 || width > kMaxSurfaceSide ||
      height > kMaxSurfaceSide) {
    return RenderResult::kInvalidCall;
  }
  // Two pixels share one chroma sample; the mirror rule also relies on an even width.
  if ((IsPackedYuv(format) || IsPlanarYuv(format)) && width % 2 != 0)
    return RenderResult::kInvalidCall;
  // Chroma has height / 2 rows, so an odd height would leave the last luma row without any. Packed
  // formats carry chroma in each row and take odd heights.
  if (IsPlanarYuv(format) && height % 2 != 0) return RenderResult::kInvalidCall;

  SurfaceLayout out;
  out.format = format;
  out.width = width;
  out.height = height;
  // For example, YUY2 at a width of 1918 needs 3836 bytes a row and gets a pitch of 3840.
  out.pitch = AlignPitch(width * bpp);
  out.bytes = std::size_t(out.pitch) * height;
  // Both planar formats need the same amount: NV12 has one interleaved plane at full pitch, YV12
  // two planes at half pitch. At 100x50 the pitch is 128, so luma takes 6400 bytes and chroma
  // 3200.
  if (IsPlanarYuv(format)) out.bytes += std::size_t(out.pitch) * (height / 2);  // chroma
  *layout = out;
  return RenderResult::kOk;
}

// Zero bytes are not black in every format, so the YUV formats and the one with alpha are filled
// by their own rules.
void FillBlack(const SurfaceLayout& l, std::uint8_t* bits) {
  switch (l.format) {
    case FMT_A8R8G8B8:
      for (int y = 0; y < l.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bits + std::size_t(y) * l.pitch);
        // Alpha must be full, or the black would be transparent wherever the surface is blended.
        for (int x = 0; x < l.width; ++x) row[x] = 0xFF000000u;
      }
      break;
    case FMT_YUY2:
    case FMT_UYVY: {
      // Video-range black is luma 16 with neutral chroma 128; all zeros would show as green. The
      // two patterns differ only in whether luma or chroma comes first.
      const std::uint8_t y_first[4] = {16, 128, 16, 128};
      const std::uint8_t c_first[4] = {128, 16, 128, 16};
      const std::uint8_t* quad = l.format == FMT_YUY2 ? y_first : c_first;
      for (int y = 0; y < l.height; ++y) {
        std::uint8_t* row = bits + std::size_t(y) * l.pitch;
        for (int x = 0; x < l.width * 2; ++x) row[x] = quad[x % 4];
      }
      break;
    }
    case FMT_NV12:
    case FMT_YV12: {
      const std::size_t luma = std::size_t(l.pitch) * l.height;
      std::memset(bits, 16, luma);
      std::memset(bits + luma, 128, l.bytes - luma);
      break;
    }
    default:
      std::memset(bits, 0, l.bytes);
      break;
  }
}

// In YUY2 even pixels carry U and odd ones V, so a pixel may only move to a place of the same
// parity. Output i takes input width - i, which keeps parity for an even width; output 0 would
// need input `width`, past the end, and takes width - 2 instead. Width 6 gives inputs 4 5 4 3 2 1.
// Input 0 is dropped, so mirroring twice restores all but the first pixel. src and dst must not
// overlap.
void MirrorYuy2Row(const std::uint8_t* src, std::uint8_t* dst, int width) {
  if (width < 2) return;
  std::memcpy(dst, src + 2 * (width - 2), 2);
  for (int i = 1; i < width; ++i) std::memcpy(dst + 2 * i, src + 2 * (width - i), 2);
}

// Pointers are checked before anything is written, so a failed call leaves the old picture whole.
// The source rows are taken as tightly packed, without padding. Only YUY2 honours `mirror`, and
// only the value 1.
RenderResult CopyPicture(const SurfaceLayout& l, std::uint8_t* bits, const std::uint8_t* pixels,
                         const std::uint8_t* plane1, const std::uint8_t* plane2, int mirror) {
  if (pixels == nullptr) return RenderResult::kNullPointer;
  // NV12 takes its interleaved chroma from plane2; plane1 is not read.
  if (l.format == FMT_NV12 && plane2 == nullptr) return RenderResult::kNullPointer;
  if (l.format == FMT_YV12 && (plane1 == nullptr || plane2 == nullptr))
    return RenderResult::kNullPointer;
  if (bits == nullptr) return RenderResult::kInvalidCall;

  const int row_bytes = l.width * BytesPerPixel(l.format);
  switch (l.format) {
    case FMT_YUY2:
      if (mirror == 1) {
        for (int y = 0; y < l.height; ++y) {
          MirrorYuy2Row(pixels + std::size_t(y) * row_bytes, bits + std::size_t(y) * l.pitch,
                        l.width);
        }
        return RenderResult::kOk;
      }
      CopyRows(bits, l.pitch, pixels, row_bytes, row_bytes, l.height);
      return RenderResult::kOk;
    case FMT_NV12: {
      CopyRows(bits, l.pitch, pixels, l.width, l.width, l.height);
      CopyRows(bits + std::size_t(l.pitch) * l.height, l.pitch, plane2, l.width, l.width,
               l.height / 2);
      return RenderResult::kOk;
    }
    case FMT_YV12: {
      CopyRows(bits, l.pitch, pixels, l.width, l.width, l.height);
      // The surface stores V before U, while the caller passes U as plane1 and V as plane2, hence
      // the crossed copies below. Two half-pitch planes of height / 2 rows fill exactly the chroma
      // bytes that DescribeSurface reserved.
      const int half_pitch = l.pitch / 2;
      const int half_width = l.width / 2;
      std::uint8_t* v = bits + std::size_t(l.pitch) * l.height;
      std::uint8_t* u = v + std::size_t(half_pitch) * (l.height / 2);
      CopyRows(v, half_pitch, plane2, half_width, half_width, l.height / 2);
      CopyRows(u, half_pitch, plane1, half_width, half_width, l.height / 2);
      return RenderResult::kOk;
    }
    default:  // RGB formats and UYVY
      CopyRows(bits, l.pitch, pixels, row_bytes, row_bytes, l.height);
      return RenderResult::kOk;
  }
}

namespace {

// Y U Y V (or U Y V Y) from the planes, pixel for pixel.
void PackPlanar(const PlanarPicture& p, bool uyvy, std::uint8_t* dst, int pitch) {
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* ly = p.plane[0] + std::size_t(y) * p.stride[0];
    // Each chroma row serves two luma rows, hence y / 2.
    const std::uint8_t* lu = p.plane[1] + std::size_t(y / 2) * p.stride[1];
    const std::uint8_t* lv = p.plane[2] + std::size_t(y / 2) * p.stride[2];
    std::uint8_t* out = dst + std::size_t(y) * pitch;
    for (int x = 0; x + 1 < p.width; x += 2, out += 4) {
      const std::uint8_t q[4] = {ly[x], lu[x / 2], ly[x + 1], lv[x / 2]};
      if (uyvy) {
        out[0] = q[1], out[1] = q[0], out[2] = q[3], out[3] = q[2];
      } else {
        std::memcpy(out, q, 4);
      }
    }
  }
}

}  // namespace

namespace {

// The source samples either side of the centre of output sample `i` of `out`: the first,
// and 0 when the centre falls on it (then it is taken alone), else 1.
struct Pair {
  int first, step;
};
// Works in whole numbers: the centre of output i lies at (i + 1/2) * in / out - 1/2, which is num
// / den. Going from 6 to 2, output 0 gives 4 / 4, so sample 1 alone; going from 4 to 2, it gives 2
// / 4, so samples 0 and 1.
Pair PairAt(int i, int in, int out) {
  const std::int64_t num = (2 * std::int64_t(i) + 1) * in - out, den = 2 * std::int64_t(out);
  const std::int64_t x = num / den;
  if (num % den == 0) return Pair{int(std::clamp<std::int64_t>(x, 0, in - 1)), 0};
  // The upper limit in - 2 keeps first + 1 inside the input. When enlarging, the first centre can
  // lie before sample 0; it is then clamped to the first pair. A single input sample has no
  // neighbour, so its step is 0.
  return Pair{int(std::clamp<std::int64_t>(x, 0, std::max(0, in - 2))), in > 1 ? 1 : 0};
}

int Padded(int bytes) { return (bytes + 31) & ~31; }

// Horizontal passes for whole reductions, which a pane usually takes (960 or 640 wide from
// 1920, 640 from 2560 or 3840): the index tables' walk costs more than reading the rows. Each
// returns how many outputs it made; the tables make the rest.
#if defined(__SSE2__)
int MeanOfPairs(const std::uint8_t* in, int out_width, std::uint8_t* out) {
  // Each 16-bit lane holds two neighbouring bytes: the mask keeps the even one and the shift by 8
  // the odd one. Packing them gives two vectors whose rounded mean is the output, so 10 and 13
  // become 12.
  const __m128i low = _mm_set1_epi16(0x00FF);
  int i = 0;
  for (; i + 16 <= out_width; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
    const __m128i even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
    const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu8(even, odd));
  }
  return i;
}

// Columns at a whole ratio k from 16 k bytes: output j is input k j + offset, or the mean of
// it and the next with `pair`; each of the k input vectors gives its share through a shuffle.
struct WholeRatio {
  int k = 0, offset = 0;
  bool pair = false;
  alignas(16) std::int8_t first[8][16], second[8][16];
};

// Accepts the index tables only if every entry fits k * i + offset with the same step, because the
// shuffle masks repeat for each block of 16 outputs. From 1920 to 640, k is 3, offset 1 and no
// pair; from 2560 to 640, k is 4, offset 1 with a pair, so inputs 1 and 2. The width test also
// makes reading first[1] valid.
bool DescribeWholeRatio(const int* first, const int* step, int out_width, WholeRatio* r) {
  if (out_width < 16) return false;
  const int k = first[1] - first[0], offset = first[0], pair = step[0];
  // At most 8 vectors fit the mask arrays. With offset + pair below k, the second sample of output
  // 15 is at most byte 16 k - 1, so one block never needs bytes beyond its k vectors.
  if (k < 2 || k > 8 || offset + pair >= k) return false;
  for (int i = 0; i < out_width; ++i)
    if (first[i] != k * i + offset || step[i] != pair) return false;
  r->k = k;
  r->offset = offset;
  r->pair = pair == 1;
  for (int v = 0; v < k; ++v)
    for (int j = 0; j < 16; ++j) {
      const int a = k * j + offset, b = a + 1;
      // An index of -1 makes the shuffle write zero, so each output byte comes from exactly one
      // vector and the others can be ORed in. For k = 3 and offset 1, vector 0 supplies outputs 0
      // to 4 from bytes 1, 4, 7, 10 and 13, and vector 1 starts with output 5 from its byte 0.
      r->first[v][j] = std::int8_t(a / 16 == v ? a % 16 : -1);
      r->second[v][j] = std::int8_t(b / 16 == v ? b % 16 : -1);
    }
  return true;
}

// K fixed, so that the loop over the input vectors unrolls and its masks stay in registers.
template <int K, bool Pair>
__attribute__((target("ssse3"))) int ColumnsAt(const WholeRatio& r, const std::uint8_t* in,
                                               int width, int out_width, std::uint8_t* out) {
  __m128i first[K], second[K];
  for (int v = 0; v < K; ++v) {
    first[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(r.first[v]));
    second[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(r.second[v]));
  }
  int i = 0;
  // The second condition keeps the loads inside the row, which may be the source picture itself
  // rather than the scratch row.
  for (; i + 16 <= out_width && K * (i + 16) <= width; i += 16) {
    const std::uint8_t* p = in + std::size_t(K) * i;
    __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
    for (int v = 0; v < K; ++v) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * v));
      a = _mm_or_si128(a, _mm_shuffle_epi8(d, first[v]));
      if constexpr (Pair) b = _mm_or_si128(b, _mm_shuffle_epi8(d, second[v]));
    }
    if constexpr (Pair) a = _mm_avg_epu8(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), a);
  }
  return i;
}

template <int K>
int ColumnsAtK(const WholeRatio& r, const std::uint8_t* in, int width, int out_width,
               std::uint8_t* out) {
  return r.pair ? ColumnsAt<K, true>(r, in, width, out_width, out)
                : ColumnsAt<K, false>(r, in, width, out_width, out);
}

int ColumnsAtWholeRatio(const WholeRatio& r, const std::uint8_t* in, int width, int out_width,
                        std::uint8_t* out) {
  switch (r.k) {
    case 2:
      return ColumnsAtK<2>(r, in, width, out_width, out);
    case 3:
      return ColumnsAtK<3>(r, in, width, out_width, out);
    case 4:
      return ColumnsAtK<4>(r, in, width, out_width, out);
    case 5:
      return ColumnsAtK<5>(r, in, width, out_width, out);
    case 6:
      return ColumnsAtK<6>(r, in, width, out_width, out);
    case 7:
      return ColumnsAtK<7>(r, in, width, out_width, out);
    case 8:
      return ColumnsAtK<8>(r, in, width, out_width, out);
    default:
      return 0;
  }
}

// Asked at run time because ColumnsAt is built for SSSE3 while the code around it needs only SSE2;
// ColumnsAt must not run when this is false.
const bool kHasSsse3 = __builtin_cpu_supports("ssse3");
#endif

}  // namespace

// Each output is the rounded mean of two rows, then of two columns, around its centre. The column
// choice is the same for every row, so it is worked out once into first and step. The vector
// passes make as many outputs as they can and the scalar loop finishes the row with the same
// rounding, so the result does not depend on the path taken.
void ShrinkPlane(const std::uint8_t* src, int src_stride, int width, int height, std::uint8_t* dst,
                 int dst_stride, int out_width, int out_height, ShrinkScratch* scratch) {
  if (width <= 0 || height <= 0 || out_width <= 0 || out_height <= 0) return;
  scratch->row.resize(std::size_t(width) + 1);
  scratch->first.resize(std::size_t(out_width));
  scratch->step.resize(std::size_t(out_width));
  int* first = scratch->first.data();
  int* step = scratch->step.data();
  bool pairs = true;
  for (int i = 0; i < out_width; ++i) {
    const Pair p = PairAt(i, width, out_width);
    first[i] = p.first;
    step[i] = p.step;
    // True only for an exact halving, where output i averages columns 2i and 2i + 1; MeanOfPairs
    // relies on this to read 2 * out_width bytes.
    pairs = pairs && p.first == 2 * i && p.step == 1;
  }
#if defined(__SSE2__)
  WholeRatio whole;
  const bool whole_ratio =
      !pairs && kHasSsse3 && DescribeWholeRatio(first, step, out_width, &whole);
#endif
  for (int y = 0; y < out_height; ++y) {
    const Pair rows = PairAt(y, height, out_height);
    const std::uint8_t* a = src + std::size_t(rows.first) * src_stride;
    const std::uint8_t* b = a + std::size_t(rows.step) * src_stride;
#if defined(__SSE2__)
    // The decoder's picture is cold: ask for the next rows while these are read (the
    // hardware's own prefetch stops at every page boundary, and rows cross pages).
    if (y + 1 < out_height) {
      const Pair next = PairAt(y + 1, height, out_height);
      const std::uint8_t* na = src + std::size_t(next.first) * src_stride;
      const std::uint8_t* nb = na + std::size_t(next.step) * src_stride;
      for (int p = 0; p < width; p += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(na + p), _MM_HINT_T0);
        if (nb != na) _mm_prefetch(reinterpret_cast<const char*>(nb + p), _MM_HINT_T0);
      }
    }
#endif
    // A centre on a row reads that row alone: at a ratio of 3 a third of the picture.
    const std::uint8_t* mean = a;
    if (b != a) {
      std::uint8_t* m = scratch->row.data();
      int x = 0;
#if defined(__SSE2__)
      for (; x + 16 <= width; x += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x), _mm_avg_epu8(va, vb));
      }
#endif
      // Rounds halves up, as _mm_avg_epu8 does, so the tail matches the vector part.
      for (; x < width; ++x) m[x] = std::uint8_t((a[x] + b[x] + 1) >> 1);
      mean = m;
    }
    std::uint8_t* o = dst + std::size_t(y) * dst_stride;
    int i = 0;
#if defined(__SSE2__)
    if (pairs)
      i = MeanOfPairs(mean, out_width, o);
    else if (whole_ratio)
      i = ColumnsAtWholeRatio(whole, mean, width, out_width, o);
#endif
    for (; i < out_width; ++i) {
      const int x0 = first[i];
      // With a step of 0 this averages a sample with itself and returns it unchanged.
      o[i] = std::uint8_t((mean[x0] + mean[x0 + step[i]] + 1) >> 1);
    }
  }
}

// Shrinks the given part of a planar picture into *store. The planes of *out point into *store, so
// they hold only until it is resized or destroyed. An odd x or y is refused because a chroma
// sample covers two columns and two rows. On failure *out is untouched.
bool ShrinkPicture(const PlanarPicture& in, int x, int y, int width, int height, int out_width,
                   int out_height, std::vector<std::uint8_t>* store, PlanarPicture* out,
                   ShrinkScratch* scratch) {
  if ((x | y) & 1 || x < 0 || y < 0 || width < 1 || height < 1 || x + width > in.width ||
      y + height > in.height || out_width < 1 || out_height < 1)
    return false;
  // Rounded up, so an odd last column or row still has chroma: a width of 5 gets 3 samples.
  const int cw = (out_width + 1) / 2, ch = (out_height + 1) / 2;
  const int luma_stride = Padded(out_width), chroma_stride = Padded(cw);
  const std::size_t luma = std::size_t(luma_stride) * out_height;
  const std::size_t chroma = std::size_t(chroma_stride) * ch;
  try {
    store->resize(luma + 2 * chroma);
    // Reserving for the luma pass, the largest of the three, keeps the resizes in ShrinkPlane from
    // allocating, so running out of memory can only show up inside this try.
    scratch->row.reserve(std::size_t(width) + 1);
    scratch->first.reserve(std::size_t(out_width));
    scratch->step.reserve(std::size_t(out_width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  PlanarPicture r;
  r.width = out_width;
  r.height = out_height;
  r.plane[0] = store->data();
  r.plane[1] = store->data() + luma;
  r.plane[2] = store->data() + luma + chroma;
  r.stride[0] = luma_stride;
  r.stride[1] = r.stride[2] = chroma_stride;
  ShrinkPlane(in.plane[0] + std::size_t(y) * in.stride[0] + x, in.stride[0], width, height,
              store->data(), luma_stride, out_width, out_height, scratch);
  // Chroma of the part: its pairs start at the even x and y.
  const int in_cw = std::min((width + 1) / 2, (in.width + 1) / 2 - x / 2);
  const int in_ch = std::min((height + 1) / 2, (in.height + 1) / 2 - y / 2);
  for (int i = 1; i < 3; ++i)
    ShrinkPlane(in.plane[i] + std::size_t(y / 2) * in.stride[i] + x / 2, in.stride[i], in_cw, in_ch,
                store->data() + luma + std::size_t(i - 1) * chroma, chroma_stride, cw, ch, scratch);
  *out = r;
  return true;
}

// Brings bits_ up to date with the kept planes; the caller must hold lock_. It returns true at
// once if bits_ is already current. version_ stays as it is, because the picture is the same in
// another form.
bool VideoSurface::MaterialiseLocked() {
  if (!bits_) return false;
  if (!holds_planar_) return true;
  const PlanarPicture& p = planar_view_;
  const bool uyvy = layout_.format == FMT_UYVY;
  if (p.width == layout_.width && p.height == layout_.height) {
    PackPlanar(p, uyvy, bits_.get(), layout_.pitch);
  } else {
    // The same conversion the engine makes for a picture that is not of the surface's size.
    SwsContext* c = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, layout_.width,
                                   layout_.height, uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422,
                                   SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    // The planes stay current here, so a later call can try again.
    if (c == nullptr) return false;
    std::uint8_t* out[4] = {bits_.get(), nullptr, nullptr, nullptr};
    const int out_stride[4] = {layout_.pitch, 0, 0, 0};
    sws_scale(c, p.plane, p.stride, 0, p.height, out, out_stride);
    sws_freeContext(c);
  }
  if (planar_mirror_ == 1 && layout_.format == FMT_YUY2) {
    // MirrorYuy2Row cannot work in place, so each line goes through a copy.
    std::vector<std::uint8_t> row(std::size_t(layout_.width) * 2);
    for (int y = 0; y < layout_.height; ++y) {
      std::uint8_t* line = bits_.get() + std::size_t(y) * layout_.pitch;
      std::memcpy(row.data(), line, row.size());
      MirrorYuy2Row(row.data(), line, layout_.width);
    }
  }
  // From here on bits_ holds the picture, so its mirror state is recorded in mirrored_;
  // planar_mirror_ counted only while the planes were current.
  mirrored_ = planar_mirror_ == 1 && layout_.format == FMT_YUY2;
  holds_planar_ = false;
  // Lets go of the decoder's buffers. `p` refers to this same object, so it must not be used after
  // this.
  planar_view_ = PlanarPicture{};
  return true;
}

// Accepts a picture of a size other than the surface's; the scaling waits until it is needed.
// bits_ is not touched and keeps the earlier picture until MaterialiseLocked runs.
RenderResult VideoSurface::UploadPlanar(const PlanarPicture& picture, int mirror) {
  const PlanarPicture& p = picture;
  if (p.plane[0] == nullptr || p.plane[1] == nullptr || p.plane[2] == nullptr)
    return RenderResult::kNullPointer;
  if (p.width < 2 || p.height < 2 || p.width > kMaxSurfaceSide || p.height > kMaxSurfaceSide)
    return RenderResult::kInvalidCall;
  std::lock_guard<std::mutex> hold(lock_);
  if (!bits_) return RenderResult::kInvalidCall;
  if (!IsPackedYuv(layout_.format)) return RenderResult::kNotAvailable;
  // Without an owner nothing keeps the caller's planes alive after this call, so they are copied.
  // With one, the buffers are read later and must not change meanwhile.
  if (p.owner) {
    planar_view_ = p;  // the decoder's own buffers, kept alive by their owner
  } else {
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
    const std::size_t luma = std::size_t(p.width) * p.height;
    const std::size_t chroma = std::size_t(cw) * ch;
    try {
      // If this throws, planar_ keeps its old content, so a view that still points into it stays
      // valid.
      planar_.resize(luma + 2 * chroma);
    } catch (const std::bad_alloc&) {
      return RenderResult::kOutOfMemory;
    }
    // Rebuilt after the resize, which may have moved the buffer. Assigning an empty picture first
    // also drops the owner of an earlier one.
    PlanarPicture& v = planar_view_;
    v = PlanarPicture{};
    v.width = p.width;
    v.height = p.height;
    v.plane[0] = planar_.data();
    v.plane[1] = planar_.data() + luma;
    v.plane[2] = planar_.data() + luma + chroma;
    v.stride[0] = p.width;
    v.stride[1] = v.stride[2] = cw;
    CopyRows(planar_.data(), p.width, p.plane[0], p.stride[0], p.width, p.height);
    CopyRows(planar_.data() + luma, cw, p.plane[1], p.stride[1], cw, ch);
    CopyRows(planar_.data() + luma + chroma, cw, p.plane[2], p.stride[2], cw, ch);
  }
  holds_planar_ = true;
  planar_mirror_ = mirror == 1 ? 1 : 0;
  version_ = NextVersion();
  return RenderResult::kOk;
}

// The new buffer is allocated and blackened before the lock is taken, so other threads wait only
// for the swap, and a failure leaves the old surface in use.
RenderResult VideoSurface::Create(std::uint32_t format, int width, int height) {
  SurfaceLayout layout;
  if (RenderResult hr = DescribeSurface(format, width, height, &layout); Failed(hr)) return hr;
  std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[layout.bytes]);
  if (!bits) return RenderResult::kOutOfMemory;
  FillBlack(layout, bits.get());
  std::lock_guard<std::mutex> hold(lock_);
  mirrored_ = false;
  layout_ = layout;
  bits_ = std::move(bits);
  holds_planar_ = false;
  planar_view_ = PlanarPicture{};
  version_ = NextVersion();
  return RenderResult::kOk;
}

void VideoSurface::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  bits_.reset();
  holds_planar_ = false;
  planar_view_ = PlanarPicture{};
  layout_ = SurfaceLayout{};
  // A released surface also gets a new version, so a texture made from the old picture no longer
  // matches.
  version_ = NextVersion();
}

RenderResult VideoSurface::Upload(const std::uint8_t* pixels, const std::uint8_t* plane1,
                                  const std::uint8_t* plane2, int mirror) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!bits_) return RenderResult::kInvalidCall;
  // Any kept planes are dropped only after the copy succeeds; otherwise the earlier picture stays
  // current, with its version.
  RenderResult hr = CopyPicture(layout_, bits_.get(), pixels, plane1, plane2, mirror);
  if (!Failed(hr)) {
    holds_planar_ = false;
    planar_view_ = PlanarPicture{};
    version_ = NextVersion();
    mirrored_ = layout_.format == FMT_YUY2 && mirror == 1;
  }
  return hr;
}

// Applies to the picture already held, without a new upload. Kept planes only have their flag
// changed; packed pixels are rewritten in place.
RenderResult VideoSurface::SetMirror(int mirror) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!bits_) return RenderResult::kInvalidCall;
  const bool want = mirror == 1;
  if (holds_planar_) {  // mirrored when it is presented or packed
    if ((planar_mirror_ == 1) != want) {
      planar_mirror_ = want ? 1 : 0;
      version_ = NextVersion();
    }
    return RenderResult::kOk;
  }
  // Mirroring is a toggle, so it must run only when the wanted state differs; a second pass for
  // the same request would turn the picture back.
  if (layout_.format != FMT_YUY2 || want == mirrored_) return RenderResult::kOk;
  const std::size_t row_bytes = std::size_t(layout_.width) * 2;
  std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[row_bytes]);
  // Allocated before any line is changed, so running out of memory cannot leave the picture half
  // mirrored.
  if (!row) return RenderResult::kOutOfMemory;
  for (int y = 0; y < layout_.height; ++y) {
    std::uint8_t* line = bits_.get() + std::size_t(y) * layout_.pitch;
    std::memcpy(row.get(), line, row_bytes);
    MirrorYuy2Row(row.get(), line, layout_.width);
  }
  mirrored_ = want;
  version_ = NextVersion();
  return RenderResult::kOk;
}

}  // namespace kavrin
