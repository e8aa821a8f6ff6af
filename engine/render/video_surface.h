#pragma once
// A renderer's "video surface": a CPU buffer of the fixed picture size in one of the
// surface formats. Decode threads copy pictures into it; only the device's owner thread
// turns it into a texture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/render/interfaces.h"

namespace kavrin {

struct SurfaceLayout {
  std::uint32_t format = 0;
  int width = 0;
  int height = 0;
  int pitch = 0;          // bytes per row of the first plane
  std::size_t bytes = 0;  // whole buffer, all planes
};

// Largest side accepted for a surface; keeps every size computation far from overflow.
constexpr int kMaxSurfaceSide = 16384;

// The SDL pixel format of a surface format, 0 when the format is not one we handle.
std::uint32_t SdlFormatOf(std::uint32_t format);

// Fills `layout` for a surface of that size and format. Rows are padded to 32 bytes like a
// locked device surface, so copies have to honour the pitch. Returns S_OK_ or
// D3DERR_INVALIDCALL_ (unknown format, bad size, odd width or height for subsampled formats).
HRESULT DescribeSurface(std::uint32_t format, int width, int height, SurfaceLayout* layout);

// Black in the surface's own encoding (video black for the YUV formats).
void FillBlack(const SurfaceLayout& layout, std::uint8_t* bits);

// Mirrors one YUY2 row of `width` pixels in 16-bit units: unit 0 takes unit width-2 and
// unit i takes unit width-i, so luma-with-U stays in even units and luma-with-V in odd ones.
// Works on bytes so that neither buffer has to be 2-byte aligned.
void MirrorYuy2Row(const std::uint8_t* src, std::uint8_t* dst, int width);

// Copies one tightly packed picture into `bits`. plane1/plane2 are the chroma planes of
// NV12 (plane2: interleaved) and YV12 (plane2 then plane1, half width). Only YUY2 mirrors.
HRESULT CopyPicture(const SurfaceLayout& layout, std::uint8_t* bits, const std::uint8_t* pixels,
                    const std::uint8_t* plane1, const std::uint8_t* plane2, int mirror);

// One video surface with its own lock; `version` changes with every picture copied in, so a
// present can tell whether its texture already holds this picture.
class VideoSurface {
 public:
  HRESULT Create(std::uint32_t format, int width, int height);
  void Release();
  bool valid() const {
    std::lock_guard<std::mutex> hold(lock_);
    return bits_ != nullptr;
  }

  // Both run under the surface's lock.
  HRESULT Upload(const std::uint8_t* pixels, const std::uint8_t* plane1, const std::uint8_t* plane2,
                 int mirror);
  // Mirrors the picture in place when it went up with the other mirror flag (YUY2 only).
  // The mapping is its own inverse except for unit 0, which comes back as unit 2's copy.
  HRESULT SetMirror(int mirror);
  template <typename Fn>
  auto Read(Fn&& fn) {
    std::lock_guard<std::mutex> hold(lock_);
    return fn(static_cast<const std::uint8_t*>(bits_.get()), layout_, version_);
  }

 private:
  mutable std::mutex lock_;
  SurfaceLayout layout_;
  std::unique_ptr<std::uint8_t[]> bits_;
  std::uint64_t version_ = 0;
  bool mirrored_ = false;
};

}  // namespace kavrin
