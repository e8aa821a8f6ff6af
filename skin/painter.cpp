/*
 * Draws skin images through wxWidgets with magenta standing for transparency, recolours them in
 * place, and turns BMP bytes into bitmaps and bitmaps into window regions. CMyMemDC collects
 * drawing off screen and copies it to the target in its destructor, while CPainter draws straight
 * to the DC it was given. Source rectangles pass through one clipping helper, where an empty one
 * means the whole image. BMP bytes go to a fast reader for plain pictures first, and to the
 * wxWidgets reader when that declines.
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
  return source.Intersect(whole);
}

template <typename Fn>
void RecolourBitmap(wxBitmap& image, Fn fn) {
  wxImage img = image.ConvertToImage();
  if (!img.IsOk()) return;
  img.SetMask(false);  // the mask colour is data here; masked pixels keep their magenta
  fn(img.GetData(), static_cast<std::size_t>(img.GetWidth()) * img.GetHeight());
  image = wxBitmap(img);
}

}  // namespace

// The buffer is at least 1 x 1 because a bitmap of zero size is not valid to select. Its (0, 0)
// stands for the rectangle's top-left corner, and the target must outlive it.
CMyMemDC::CMyMemDC(wxDC& target, const wxRect& rect)
    : bitmap_(std::max(rect.width, 1), std::max(rect.height, 1)), target_(target), rect_(rect) {
  SelectObject(bitmap_);
}

CMyMemDC::~CMyMemDC() {
  if (rect_.width > 0 && rect_.height > 0)
    target_.Blit(rect_.x, rect_.y, rect_.width, rect_.height, this, 0, 0, wxCOPY);
  // Deselected here because bitmap_ is destroyed before the wxMemoryDC base that would still hold
  // it.
  SelectObject(wxNullBitmap);
}

int CPainter::DrawBitmap(const wxBitmap& image, int x, int y, const wxRect& source) {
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
  // Any mask the bitmap brought is dropped, so that key alone decides what is left out; the new
  // mask is set after scaling to match the final pixels.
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
  // With dest height 40, image height 30 and src.y 10, a horizontal tile has across 20 and the
  // lower 20 pixels stay undrawn; the source's own height plays no part.
  if (across <= 0) return 1;
  const int start = horizontal ? dest.x : dest.y;
  // GetRight and GetBottom are inclusive while TilePieces takes an exclusive end: x 10 and width
  // 25 give 34, so end is 35.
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
  wxBitmap copy = image.GetSubBitmap(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  // The mask goes on a copy of the pixels, so the caller's bitmap stays as it was; the copy owns
  // the wxMask and deletes it.
  copy.SetMask(new wxMask(copy, ToWx(key)));
  return copy;
}

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  // The top byte is cast before the shift, since 0x80 or more shifted by 24 does not fit a signed
  // int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Uncompressed 24- and 32-bit pictures (every bitmap of the skin), read row by row: the
// toolkit's reader takes them a few bytes at a time through its stream (the skin's 136
// bitmaps took 11 ms that way at start, 2 ms so). Anything else is left to the toolkit.
bool DecodePlainBmp(const std::vector<std::uint8_t>& bytes, wxImage* image) {
  // 14 bytes of file header and 40 of info header, so the fixed offsets read below lie inside the
  // data.
  if (bytes.size() < 54) return false;
  const std::uint8_t* b = bytes.data();
  const std::uint32_t offset = Le32(b + 10);
  const std::uint32_t header = Le32(b + 14);
  const auto width = static_cast<std::int32_t>(Le32(b + 18));
  const auto height = static_cast<std::int32_t>(Le32(b + 22));
  const unsigned planes = b[26] | (b[27] << 8);
  const unsigned bits = b[28] | (b[29] << 8);
  const std::uint32_t compression = Le32(b + 30);
  if (header < 40 || planes != 1 || (bits != 24 && bits != 32) || compression != 0) return false;
  // These limits also keep negating the height and the size arithmetic below from overflowing.
  if (width <= 0 || width > 32768 || height == 0 || height < -32768 || height > 32768) return false;
  const int rows = height < 0 ? -height : height;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  if (offset < 14 + header || offset > bytes.size() ||
      (bytes.size() - offset) / stride < static_cast<std::size_t>(rows))
    return false;
  if (!image->Create(width, rows, false)) return false;
  unsigned char* out = image->GetData();
  const std::size_t step = bits / 8;
  for (int y = 0; y < rows; ++y) {
    // Rows are stored from the bottom up unless the height is negative.
    const std::uint8_t* in = b + offset + stride * (height < 0 ? y : rows - 1 - y);
    for (int x = 0; x < width; ++x, in += step, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return true;
}

}  // namespace

wxBitmap BitmapFromBmpBytes(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return wxNullBitmap;
  if (wxImage plain; DecodePlainBmp(bytes, &plain)) return wxBitmap(plain);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
  wxMemoryInputStream in(bytes.data(), bytes.size());
  wxImage img;
  {
    wxLogNull quiet;  // a damaged image is reported by the caller
    if (!img.LoadFile(in, wxBITMAP_TYPE_BMP) || !img.IsOk()) return wxNullBitmap;
  }
  // The fast reader ignores alpha too, so both ways give an opaque bitmap.
  if (img.HasAlpha()) img.ClearAlpha();
  return wxBitmap(img);
}

wxRegion RegionFromBitmap(const wxBitmap& image, const wxRect& rect) {
  if (!image.IsOk()) return wxRegion();
  const wxRect r = SourceRect(image, rect);
  if (r.IsEmpty()) return wxRegion();
  wxImage img = image.GetSubBitmap(r).ConvertToImage();
  // Its coordinates count from the corner of r, not of the image.
  wxRegion region;
  const unsigned char* px = img.GetData();
  // One rectangle per run of opaque pixels in each row.
  for (int y = 0; y < img.GetHeight(); ++y) {
    int run = -1;
    // Goes one step past the row, where opaque is false, so a run reaching the right edge is
    // closed: in a 4-pixel row with magenta at 0 only, the run starts at 1 and ends at 4, width 3.
    for (int x = 0; x <= img.GetWidth(); ++x) {
      const bool opaque = x < img.GetWidth() && !(px[0] == 255 && px[1] == 0 && px[2] == 255);
      if (x < img.GetWidth()) px += 3;
      if (opaque && run < 0) run = x;
      if (!opaque && run >= 0) {
        region.Union(wxRect(run, y, x - run, 1));
        run = -1;
      }
    }
  }
  return region;
}

}  // namespace kavrin
