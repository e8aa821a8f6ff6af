#pragma once
// Packing of decoded 4:2:0 pictures into YUY2 surfaces without scaling: the common case of
// every picture shown, so it runs without the general converter's per-call set-up and with
// wide vector moves.
#include <cstdint>

namespace kavrin {

// Writes `width` x `height` pixels as Y0 U Y1 V into `dst` (row pitch `dst_stride` bytes).
// Each chroma row serves two picture rows, as in the planar source. An odd width ends with
// a lone Y U pair.
void PackYuv420ToYuyv(const std::uint8_t* y, int y_stride, const std::uint8_t* u, int u_stride,
                      const std::uint8_t* v, int v_stride, int width, int height, std::uint8_t* dst,
                      int dst_stride);

}  // namespace kavrin
