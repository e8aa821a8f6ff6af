/*
 * Draws skin bitmaps onto a device context and prepares them by recolouring, masking, decoding or
 * turning them into a region. Source rectangles pass through SourceRect, where an empty one means
 * the whole image. Recolouring goes through wxImage and puts a new bitmap in the caller's
 * variable, while MaskedBitmap returns a copy and leaves its input alone. CMyMemDC buffers drawing
 * and copies it to the target in its destructor, so the target must outlive it.
 */
#include "skin/painter.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "skin/geometry.h"

namespace kavrin {

namespace {

wxColour ToWx(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The part of the image a source rectangle names, clipped to the image.
wxRect SourceRect(const wxBitmap& image, const wxRect& source) {
  const wxRect whole(0, 0, image.GetWidth(), image.GetHeight());
  if (source.IsEmpty()) return whole;
  // A rectangle wholly outside the image comes back empty, and the callers then draw nothing.
  return source.Intersect(whole);
}

template <typename Fn>
void RecolourBitmap(wxBitmap& image, Fn fn) {
  wxImage img = image.ConvertToImage();
  if (!img.IsOk()) return;
  img.SetMask(false);  // the mask colour is data here; masked pixels keep their magenta
  fn(img.GetData(), static_cast<std::size_t>(img.GetWidth()) * img.GetHeight());
  // wxBitmap copies share their data, so replacing the object leaves other holders of the old
  // bitmap with the old pixels.
  image = wxBitmap(img);
}

}  // namespace

// The buffer is at least 1 x 1 because a bitmap without size is invalid. Its origin stands for the
// top-left of rect, and it starts unfilled, so the whole area has to be painted.
CMyMemDC::CMyMemDC(wxDC& target, const wxRect& rect)
    : bitmap_(std::max(rect.width, 1), std::max(rect.height, 1)), target_(target), rect_(rect) {
  SelectObject(bitmap_);
}

CMyMemDC::~CMyMemDC() {
  if (rect_.width > 0 && rect_.height > 0)
    target_.Blit(rect_.x, rect_.y, rect_.width, rect_.height, this, 0, 0, wxCOPY);
  // bitmap_ is destroyed before the base class, so it must be deselected first.
  SelectObject(wxNullBitmap);
}

int CPainter::DrawBitmap(const wxBitmap& image, int x, int y, const wxRect& source) {
  // Returns 1 even when nothing is drawn, unlike DrawTransparent, which returns 0 then.
  if (!image.IsOk()) return 1;
  const wxRect src = SourceRect(image, source);
  if (src.IsEmpty()) return 1;
  wxBitmap plain = image;
  plain.SetMask(nullptr);
  dc_.DrawBitmap(
      src == wxRect(0, 0, image.GetWidth(), image.GetHeight()) ? plain : plain.GetSubBitmap(src), x,
      y, false);
  return 1;
}

int CPainter::DrawTransparent(const wxBitmap& image, COLORREF key, const wxRect& source,
                              const wxRect& dest) {
  if (!image.IsOk() || dest.IsEmpty()) return 0;
  const wxRect src = SourceRect(image, source);
  if (src.IsEmpty()) return 0;
  wxImage img = image.GetSubBitmap(src).ConvertToImage();
  img.SetMask(false);
  if (src.GetSize() != dest.GetSize())
    img.Rescale(dest.width, dest.height, wxIMAGE_QUALITY_NEAREST);  // keep the key exact
  img.SetMaskColour(GetRValue(key), GetGValue(key), GetBValue(key));
  dc_.DrawBitmap(wxBitmap(img), dest.x, dest.y, true);
  return 1;
}

int CPainter::Tile(const wxBitmap& image, const wxRect& dest, const wxRect& source,
                   bool horizontal) {
  if (!image.IsOk() || dest.IsEmpty()) return 1;
  const wxRect src = SourceRect(image, source);
  const int piece = horizontal ? src.width : src.height;
  if (piece <= 0) return 1;
  const wxBitmap masked = MaskedBitmap(image);
  // The block spans the destination across the tiling axis, as far as the image reaches.
  const int across = horizontal ? std::min(dest.height, image.GetHeight() - src.y)
                                : std::min(dest.width, image.GetWidth() - src.x);
  if (across <= 0) return 1;
  const int start = horizontal ? dest.x : dest.y;
  // GetRight and GetBottom name the last pixel inside, while TilePieces wants the one after: x =
  // 10 and width 25 give 34, so end is 35.
  const int end = horizontal ? dest.GetRight() + 1 : dest.GetBottom() + 1;
  for (const TilePiece& p : TilePieces(start, end, piece)) {
    const wxRect block = horizontal ? wxRect(src.x, src.y, p.length, across)
                                    : wxRect(src.x, src.y, across, p.length);
    const wxBitmap sub = masked.GetSubBitmap(block);
    if (horizontal)
      dc_.DrawBitmap(sub, p.pos, dest.y, true);
    else
      dc_.DrawBitmap(sub, dest.x, p.pos, true);
  }
  return 1;
}

int CPainter::TileHorizontal(const wxBitmap& image, const wxRect& dest, const wxRect& source) {
  return Tile(image, dest, source, true);
}

int CPainter::TileVertical(const wxBitmap& image, const wxRect& dest, const wxRect& source) {
  return Tile(image, dest, source, false);
}

int TintBitmap(wxBitmap& image, int hue) {
  if (!image.IsOk()) return 0;
  RecolourBitmap(image, [hue](unsigned char* px, std::size_t n) { TintPixels(px, n, hue); });
  return 1;
}

int AdjustLuminance(wxBitmap& image, int delta) {
  if (!image.IsOk()) return 1;
  RecolourBitmap(image,
                 [delta](unsigned char* px, std::size_t n) { AdjustPixelLuminance(px, n, delta); });
  return 1;
}

wxBitmap MaskedBitmap(const wxBitmap& image, COLORREF key) {
  if (!image.IsOk()) return image;
  // GetSubBitmap gives the copy its own pixels, so the mask does not land on data shared with
  // image. The copy then owns the new wxMask and deletes it.
  wxBitmap copy = image.GetSubBitmap(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  copy.SetMask(new wxMask(copy, ToWx(key)));
  return copy;
}

wxBitmap BitmapFromBmpBytes(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return wxNullBitmap;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
  wxMemoryInputStream in(bytes.data(), bytes.size());
  wxImage img;
  {
    wxLogNull quiet;  // a damaged image is reported by the caller
    if (!img.LoadFile(in, wxBITMAP_TYPE_BMP) || !img.IsOk()) return wxNullBitmap;
  }
  // Without alpha a 32-bit image is drawn opaque instead of blended.
  if (img.HasAlpha()) img.ClearAlpha();
  return wxBitmap(img);
}

wxRegion RegionFromBitmap(const wxBitmap& image, const wxRect& rect) {
  if (!image.IsOk()) return wxRegion();
  const wxRect r = SourceRect(image, rect);
  if (r.IsEmpty()) return wxRegion();
  wxImage img = image.GetSubBitmap(r).ConvertToImage();
  wxRegion region;
  const unsigned char* px = img.GetData();
  // One rectangle per run of opaque pixels in each row.
  for (int y = 0; y < img.GetHeight(); ++y) {
    int run = -1;
    // x runs one past the row to close a run that touches the right edge: in a row 4 wide with
    // pixels 2 and 3 opaque, x = 4 adds a rectangle of width 2.
    for (int x = 0; x <= img.GetWidth(); ++x) {
      const bool opaque = x < img.GetWidth() && !(px[0] == 255 && px[1] == 0 && px[2] == 255);
      if (x < img.GetWidth()) px += 3;
      if (opaque && run < 0) run = x;
      if (!opaque && run >= 0) {
        // Coordinates count from the corner of r, not of the image.
        region.Union(wxRect(run, y, x - run, 1));
        run = -1;
      }
    }
  }
  return region;
}

}  // namespace kavrin
