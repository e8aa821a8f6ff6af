#pragma once
// Drawing helpers of the skinned windows: an off-screen buffer that reaches the target in
// one copy, a painter that copies, stretches and tiles skin images with magenta as the
// transparent colour, and recolouring of skin images.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/region.h>

#include <cstdint>
#include <vector>

#include "skin/colour.h"

namespace kavrin {

// A memory DC of `rect`'s size, copied to the same place of `target` when it goes.
class CMyMemDC : public wxMemoryDC {
 public:
  CMyMemDC(wxDC& target, const wxRect& rect);
  ~CMyMemDC() override;
  CMyMemDC(const CMyMemDC&) = delete;
  CMyMemDC& operator=(const CMyMemDC&) = delete;

 private:
  wxBitmap bitmap_;
  wxDC& target_;
  wxRect rect_;
};

class CPainter {
 public:
  explicit CPainter(wxDC& dc) : dc_(dc) {}
  virtual ~CPainter() = default;

  // Unscaled copy of `source` (the whole image when empty) to (x, y).
  int DrawBitmap(const wxBitmap& image, int x, int y, const wxRect& source = wxRect());
  // Stretches `source` over `dest`; pixels of `key` are not drawn. 0 when nothing could be.
  int DrawTransparent(const wxBitmap& image, COLORREF key, const wxRect& source,
                      const wxRect& dest);
  // Repeats `source` (the whole image when empty) across `dest`, magenta transparent.
  int TileHorizontal(const wxBitmap& image, const wxRect& dest, const wxRect& source = wxRect());
  int TileVertical(const wxBitmap& image, const wxRect& dest, const wxRect& source = wxRect());

  wxDC& dc() { return dc_; }

 private:
  int Tile(const wxBitmap& image, const wxRect& dest, const wxRect& source, bool horizontal);
  wxDC& dc_;
};

// Recolour in place; magenta stays. TintBitmap gives 0 for an invalid image.
int TintBitmap(wxBitmap& image, int hue);
int AdjustLuminance(wxBitmap& image, int delta);

// A copy of `image` whose `key` pixels are masked out.
wxBitmap MaskedBitmap(const wxBitmap& image, COLORREF key = kMagenta);
// Decodes BMP file bytes; an invalid bitmap when they are not a BMP.
wxBitmap BitmapFromBmpBytes(const std::vector<std::uint8_t>& bytes);

// The rectangle (the whole image when empty) minus its magenta pixels.
wxRegion RegionFromBitmap(const wxBitmap& image, const wxRect& rect = wxRect());

}  // namespace kavrin
