#include "engine/render/video_surface.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <new>

namespace kavrin {
namespace {

constexpr int kPitchAlign = 32;

int AlignPitch(int bytes) { return (bytes + kPitchAlign - 1) / kPitchAlign * kPitchAlign; }

bool IsPackedYuv(std::uint32_t format) { return format == FMT_YUY2 || format == FMT_UYVY; }
bool IsPlanarYuv(std::uint32_t format) { return format == FMT_NV12 || format == FMT_YV12; }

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

void CopyRows(std::uint8_t* dst, int dst_pitch, const std::uint8_t* src, int src_pitch,
              int row_bytes, int rows) {
  for (int y = 0; y < rows; ++y) {
    std::memcpy(dst + std::size_t(y) * dst_pitch, src + std::size_t(y) * src_pitch, row_bytes);
  }
}

// A new version for every picture and every re-created surface, across all surfaces, so a
// cached texture can never mistake one picture for another.
std::uint64_t NextVersion() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

std::uint32_t SdlFormatOf(std::uint32_t format) {
  switch (format) {
    case FMT_A8R8G8B8:
      return SDL_PIXELFORMAT_ARGB8888;
    case FMT_X8R8G8B8:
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

HRESULT DescribeSurface(std::uint32_t format, int width, int height, SurfaceLayout* layout) {
  const int bpp = BytesPerPixel(format);
  if (bpp == 0 || width <= 0 || height <= 0 || width > kMaxSurfaceSide ||
      height > kMaxSurfaceSide) {
    return D3DERR_INVALIDCALL_;
  }
  // Two pixels share one chroma sample; the mirror rule also relies on an even width.
  if ((IsPackedYuv(format) || IsPlanarYuv(format)) && width % 2 != 0) return D3DERR_INVALIDCALL_;
  if (IsPlanarYuv(format) && height % 2 != 0) return D3DERR_INVALIDCALL_;

  SurfaceLayout out;
  out.format = format;
  out.width = width;
  out.height = height;
  out.pitch = AlignPitch(width * bpp);
  out.bytes = std::size_t(out.pitch) * height;
  if (IsPlanarYuv(format)) out.bytes += std::size_t(out.pitch) * (height / 2);  // chroma
  *layout = out;
  return S_OK_;
}

void FillBlack(const SurfaceLayout& l, std::uint8_t* bits) {
  switch (l.format) {
    case FMT_A8R8G8B8:
      for (int y = 0; y < l.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bits + std::size_t(y) * l.pitch);
        for (int x = 0; x < l.width; ++x) row[x] = 0xFF000000u;
      }
      break;
    case FMT_YUY2:
    case FMT_UYVY: {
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

void MirrorYuy2Row(const std::uint8_t* src, std::uint8_t* dst, int width) {
  if (width < 2) return;
  std::memcpy(dst, src + 2 * (width - 2), 2);
  for (int i = 1; i < width; ++i) std::memcpy(dst + 2 * i, src + 2 * (width - i), 2);
}

HRESULT CopyPicture(const SurfaceLayout& l, std::uint8_t* bits, const std::uint8_t* pixels,
                    const std::uint8_t* plane1, const std::uint8_t* plane2, int mirror) {
  if (pixels == nullptr) return E_POINTER_;
  if (l.format == FMT_NV12 && plane2 == nullptr) return E_POINTER_;
  if (l.format == FMT_YV12 && (plane1 == nullptr || plane2 == nullptr)) return E_POINTER_;
  if (bits == nullptr) return D3DERR_INVALIDCALL_;

  const int row_bytes = l.width * BytesPerPixel(l.format);
  switch (l.format) {
    case FMT_YUY2:
      if (mirror == 1) {
        for (int y = 0; y < l.height; ++y) {
          MirrorYuy2Row(pixels + std::size_t(y) * row_bytes, bits + std::size_t(y) * l.pitch,
                        l.width);
        }
        return S_OK_;
      }
      CopyRows(bits, l.pitch, pixels, row_bytes, row_bytes, l.height);
      return S_OK_;
    case FMT_NV12: {
      CopyRows(bits, l.pitch, pixels, l.width, l.width, l.height);
      CopyRows(bits + std::size_t(l.pitch) * l.height, l.pitch, plane2, l.width, l.width,
               l.height / 2);
      return S_OK_;
    }
    case FMT_YV12: {
      CopyRows(bits, l.pitch, pixels, l.width, l.width, l.height);
      const int half_pitch = l.pitch / 2;
      const int half_width = l.width / 2;
      std::uint8_t* v = bits + std::size_t(l.pitch) * l.height;
      std::uint8_t* u = v + std::size_t(half_pitch) * (l.height / 2);
      CopyRows(v, half_pitch, plane2, half_width, half_width, l.height / 2);
      CopyRows(u, half_pitch, plane1, half_width, half_width, l.height / 2);
      return S_OK_;
    }
    default:  // RGB formats and UYVY
      CopyRows(bits, l.pitch, pixels, row_bytes, row_bytes, l.height);
      return S_OK_;
  }
}

HRESULT VideoSurface::Create(std::uint32_t format, int width, int height) {
  SurfaceLayout layout;
  if (HRESULT hr = DescribeSurface(format, width, height, &layout); Failed(hr)) return hr;
  std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[layout.bytes]);
  if (!bits) return E_OUTOFMEMORY_;
  FillBlack(layout, bits.get());
  std::lock_guard<std::mutex> hold(lock_);
  mirrored_ = false;
  layout_ = layout;
  bits_ = std::move(bits);
  version_ = NextVersion();
  return S_OK_;
}

void VideoSurface::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  bits_.reset();
  layout_ = SurfaceLayout{};
  version_ = NextVersion();
}

HRESULT VideoSurface::Upload(const std::uint8_t* pixels, const std::uint8_t* plane1,
                             const std::uint8_t* plane2, int mirror) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!bits_) return D3DERR_INVALIDCALL_;
  HRESULT hr = CopyPicture(layout_, bits_.get(), pixels, plane1, plane2, mirror);
  if (!Failed(hr)) {
    version_ = NextVersion();
    mirrored_ = layout_.format == FMT_YUY2 && mirror == 1;
  }
  return hr;
}

HRESULT VideoSurface::SetMirror(int mirror) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!bits_) return D3DERR_INVALIDCALL_;
  const bool want = mirror == 1;
  if (layout_.format != FMT_YUY2 || want == mirrored_) return S_OK_;
  const std::size_t row_bytes = std::size_t(layout_.width) * 2;
  std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[row_bytes]);
  if (!row) return E_OUTOFMEMORY_;
  for (int y = 0; y < layout_.height; ++y) {
    std::uint8_t* line = bits_.get() + std::size_t(y) * layout_.pitch;
    std::memcpy(row.get(), line, row_bytes);
    MirrorYuy2Row(row.get(), line, layout_.width);
  }
  mirrored_ = want;
  version_ = NextVersion();
  return S_OK_;
}

}  // namespace kavrin
