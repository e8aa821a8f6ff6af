#pragma once
// A renderer's "video surface": a CPU buffer of the fixed picture size in one of the
// surface formats. Decode threads copy pictures into it; only the device's owner thread
// turns it into a texture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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
// locked device surface, so copies have to honour the pitch. Returns RenderResult::kOk or
// RenderResult::kInvalidCall (unknown format, bad size, odd width or height for subsampled
// formats).
RenderResult DescribeSurface(std::uint32_t format, int width, int height, SurfaceLayout* layout);

// Black in the surface's own encoding (video black for the YUV formats).
void FillBlack(const SurfaceLayout& layout, std::uint8_t* bits);

// Mirrors one YUY2 row of `width` pixels in 16-bit units: unit 0 takes unit width-2 and
// unit i takes unit width-i, so luma-with-U stays in even units and luma-with-V in odd ones.
// Works on bytes so that neither buffer has to be 2-byte aligned.
void MirrorYuy2Row(const std::uint8_t* src, std::uint8_t* dst, int width);

// Copies one tightly packed picture into `bits`. plane1/plane2 are the chroma planes of
// NV12 (plane2: interleaved) and YV12 (plane2 then plane1, half width). Only YUY2 mirrors.
RenderResult CopyPicture(const SurfaceLayout& layout, std::uint8_t* bits,
                         const std::uint8_t* pixels, const std::uint8_t* plane1,
                         const std::uint8_t* plane2, int mirror);

// What a surface holds: a packed picture of the surface's size in `bits`, or (after
// UploadPlanar) a planar picture of any size in `planar`, mirrored when `mirror` is 1.
struct SurfaceContent {
  const std::uint8_t* bits = nullptr;
  const SurfaceLayout* layout = nullptr;
  std::uint64_t version = 0;
  const PlanarPicture* planar = nullptr;
  int mirror = 0;
};

// `src` (width x height) shrunk to `out_width` x `out_height`: each output sample is the
// rounded mean of the 2 x 2 block of source samples around its centre (the two rows first,
// then the two columns); along an axis where the centre falls on a source sample (odd whole
// ratios such as 3), that sample alone. `scratch` keeps its memory from call to call.
struct ShrinkScratch {
  std::vector<std::uint8_t> row;
  std::vector<int> first;  // per output column, the first of its two source columns
  std::vector<int> step;   // and how far the second one lies from it (0 or 1)
};
void ShrinkPlane(const std::uint8_t* src, int src_stride, int width, int height, std::uint8_t* dst,
                 int dst_stride, int out_width, int out_height, ShrinkScratch* scratch);

// The part `x, y, width, height` (even x and y) of a 4:2:0 picture shrunk to `out_width` x
// `out_height`, in `store`, rows padded to 32 bytes (what vector converters read past the
// end of a row stays inside it); false (nothing changed) when it cannot be made.
bool ShrinkPicture(const PlanarPicture& in, int x, int y, int width, int height, int out_width,
                   int out_height, std::vector<std::uint8_t>* store, PlanarPicture* out,
                   ShrinkScratch* scratch);

// One video surface with its own lock; `version` changes with every picture copied in, so a
// present can tell whether its texture already holds this picture.
class VideoSurface {
 public:
  RenderResult Create(std::uint32_t format, int width, int height);
  void Release();
  bool valid() const {
    std::lock_guard<std::mutex> hold(lock_);
    return bits_ != nullptr;
  }

  // Both run under the surface's lock.
  RenderResult Upload(const std::uint8_t* pixels, const std::uint8_t* plane1,
                      const std::uint8_t* plane2, int mirror);
  // Keeps a copy of the planes instead of packing them: the packed form is made only when
  // something asks for it (ReadPacked), and a present scales straight from the planes.
  RenderResult UploadPlanar(const PlanarPicture& picture, int mirror);
  // Mirrors the picture in place when it went up with the other mirror flag (YUY2 only);
  // a planar picture is mirrored when it is presented or packed.
  // The mapping is its own inverse except for unit 0, which comes back as unit 2's copy.
  RenderResult SetMirror(int mirror);
  // The packed picture; a planar one is packed (and scaled to the surface's size) first.
  template <typename Fn>
  auto Read(Fn&& fn) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::uint8_t* bits = MaterialiseLocked() ? bits_.get() : nullptr;
    return fn(bits, layout_, version_);
  }
  // Whatever the surface holds, as it holds it.
  template <typename Fn>
  auto ReadContent(Fn&& fn) {
    std::lock_guard<std::mutex> hold(lock_);
    SurfaceContent c;
    c.bits = bits_.get();
    c.layout = &layout_;
    c.version = version_;
    if (holds_planar_) {
      c.planar = &planar_view_;
      c.mirror = planar_mirror_;
    }
    return fn(c);
  }

 private:
  mutable std::mutex lock_;
  SurfaceLayout layout_;
  bool MaterialiseLocked();

  std::unique_ptr<std::uint8_t[]> bits_;
  std::uint64_t version_ = 0;
  bool holds_planar_ = false;
  std::vector<std::uint8_t> planar_;
  PlanarPicture planar_view_;  // points into planar_
  int planar_mirror_ = 0;
  bool mirrored_ = false;
};

}  // namespace kavrin
