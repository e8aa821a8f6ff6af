#include "skin/painter.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include "wx_test_util.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {
const COLORREF kBg = RGB(10, 20, 30);
const COLORREF kRed = RGB(200, 0, 0);
}  // namespace

TEST(Painter, DrawTransparentKeepsTheBackgroundBehindMagentaAndStretches) {
  // 4 x 4: left half red, right half magenta.
  wxBitmap img = Drawn(4, 4, [](int x, int) { return x < 2 ? kRed : kMagenta; });
  wxImage out = RenderWith(20, 10, kBg, [&](wxDC& dc) {
    CPainter p(dc);
    // An empty source rectangle selects the whole image. The result is 1 when something was drawn
    // and 0 for an invalid bitmap.
    EXPECT_EQ(p.DrawTransparent(img, kMagenta, wxRect(), wxRect(2, 1, 8, 8)), 1);
  });
  // Each source column becomes two wide, so red covers x 2 to 5 and magenta x 6 to 9.
  EXPECT_EQ(PixelAt(out, 2, 1), kRed);
  EXPECT_EQ(PixelAt(out, 5, 8), kRed);  // stretched to 8 wide: red up to x 5
  EXPECT_EQ(PixelAt(out, 6, 4), kBg);   // magenta part leaves the background
  EXPECT_EQ(PixelAt(out, 9, 8), kBg);
  EXPECT_EQ(PixelAt(out, 10, 4), kBg);  // outside the destination
  EXPECT_EQ(PixelAt(out, 1, 1), kBg);
  wxImage none = RenderWith(4, 4, kBg, [&](wxDC& dc) {
    EXPECT_EQ(CPainter(dc).DrawTransparent(wxNullBitmap, kMagenta, wxRect(), wxRect(0, 0, 4, 4)),
              0);
  });
  EXPECT_EQ(PixelAt(none, 0, 0), kBg);
}

TEST(Painter, DrawBitmapCopiesMagentaAsIsAndHonoursTheSourceRect) {
  wxBitmap img = Drawn(6, 2, [](int x, int) { return x < 3 ? kRed : kMagenta; });
  wxImage out = RenderWith(10, 4, kBg, [&](wxDC& dc) {
    CPainter p(dc);
    p.DrawBitmap(img, 0, 0);
    // Source columns 2 and 3 are taken, one red and one magenta, so the copy is two pixels wide
    // and x = 2 keeps the background.
    p.DrawBitmap(img, 0, 2, wxRect(2, 0, 2, 2));
  });
  EXPECT_EQ(PixelAt(out, 4, 0), kMagenta);  // no transparency in a plain copy
  EXPECT_EQ(PixelAt(out, 0, 2), kRed);
  EXPECT_EQ(PixelAt(out, 1, 2), kMagenta);
  EXPECT_EQ(PixelAt(out, 2, 2), kBg);
}

TEST(Painter, TileHorizontalDrawsPiecesAt0_10_20WithTheLastClipped) {
  // Column 0 marks the start of each piece; column 9 the end of a whole piece.
  const COLORREF start = RGB(0, 200, 0), body = RGB(0, 0, 200), last = RGB(200, 200, 0);
  wxBitmap piece = Drawn(10, 3, [&](int x, int y) {
    if (y == 2) return kMagenta;
    return x == 0 ? start : x == 9 ? last : body;
  });
  // The canvas is wider and taller than the tiled area, so that drawing past the 25 pixels or
  // below the image would show.
  wxImage out = RenderWith(
      30, 6, kBg, [&](wxDC& dc) { CPainter(dc).TileHorizontal(piece, wxRect(0, 0, 25, 6)); });
  for (int x : {0, 10, 20}) EXPECT_EQ(PixelAt(out, x, 0), start) << x;
  for (int x : {9, 19}) EXPECT_EQ(PixelAt(out, x, 0), last) << x;
  // The last piece covers x 20 to 24 and shows source columns 0 to 4, so the end marker in column
  // 9 must not appear.
  EXPECT_EQ(PixelAt(out, 24, 0), body);  // the 5-pixel piece ends inside the body
  EXPECT_EQ(PixelAt(out, 25, 0), kBg);
  EXPECT_EQ(PixelAt(out, 5, 2), kBg);  // magenta row is transparent
  EXPECT_EQ(PixelAt(out, 5, 4), kBg);  // the block is only as tall as the image
}

TEST(Painter, TileVerticalRepeatsDownwards) {
  wxBitmap piece = Drawn(3, 4, [](int, int y) { return y == 0 ? kRed : RGB(0, 0, 99); });
  wxImage out = RenderWith(
      3, 10, kBg, [&](wxDC& dc) { CPainter(dc).TileVertical(piece, wxRect(0, 0, 3, 10)); });
  // Ten rows hold two whole pieces of four and one cut to two rows, so row 9 shows source row 1.
  for (int y : {0, 4, 8}) EXPECT_EQ(PixelAt(out, 1, y), kRed) << y;
  EXPECT_EQ(PixelAt(out, 1, 9), RGB(0, 0, 99));
}

TEST(Painter, MemDcReachesTheTargetWhenItGoes) {
  wxImage out = RenderWith(8, 8, kBg, [&](wxDC& target) {
    // The buffered drawing reaches the target when mem is destroyed at the end of the lambda,
    // before the image is read. Its rectangle is four rows high, so row 4 stays untouched.
    CMyMemDC mem(target, wxRect(0, 0, 8, 4));
    mem.SetBackground(*wxRED_BRUSH);
    mem.Clear();
  });
  EXPECT_EQ(PixelAt(out, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(out, 3, 4), kBg);
}

TEST(Painter, RecolouringBitmapsLeavesMagentaAlone) {
  wxBitmap bmp = Drawn(3, 1, [](int x, int) {
    return x == 0 ? RGB(255, 0, 0) : x == 1 ? kMagenta : RGB(100, 100, 100);
  });
  EXPECT_EQ(TintBitmap(bmp, 80), 1);
  // Hue 80 turns pure red into pure green, which makes it a third of the colour circle.
  EXPECT_EQ(PixelAt(bmp, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(PixelAt(bmp, 1, 0), kMagenta);
  const COLORREF grey = PixelAt(bmp, 2, 0);
  // Grey has no saturation, so a new hue cannot colour it.
  EXPECT_TRUE(GetRValue(grey) == GetGValue(grey) && GetGValue(grey) == GetBValue(grey));
  EXPECT_EQ(AdjustLuminance(bmp, 20), 1);
  EXPECT_EQ(PixelAt(bmp, 1, 0), kMagenta);
  EXPECT_GT(GetRValue(PixelAt(bmp, 2, 0)), GetRValue(grey));
  wxBitmap null;
  // An invalid bitmap is reported with 0 and not touched.
  EXPECT_EQ(TintBitmap(null, 10), 0);
}

TEST(Painter, RegionCutsAwayMagenta) {
  wxBitmap bmp =
      Drawn(4, 2, [](int x, int y) { return (x == 0 && y == 0) || x == 3 ? kMagenta : kRed; });
  wxRegion r = RegionFromBitmap(bmp);
  EXPECT_EQ(r.Contains(0, 0), wxOutRegion);
  EXPECT_EQ(r.Contains(1, 0), wxInRegion);
  EXPECT_EQ(r.Contains(0, 1), wxInRegion);
  EXPECT_EQ(r.Contains(3, 1), wxOutRegion);
  // Region x = 0 is bitmap column 1, which is red, and x = 2 is column 3, which is magenta.
  wxRegion part = RegionFromBitmap(bmp, wxRect(1, 0, 3, 2));  // relative to the rectangle
  EXPECT_EQ(part.Contains(0, 0), wxInRegion);
  EXPECT_EQ(part.Contains(2, 0), wxOutRegion);
}

TEST(Painter, BmpBytesDecodeOrGiveAnInvalidBitmap) {
  wxImage img(3, 2);
  img.SetRGB(wxRect(0, 0, 3, 2), 1, 2, 3);
  wxMemoryOutputStream out;
  // The bytes come from a real encoder, so the decoder is tested on a complete file.
  ASSERT_TRUE(img.SaveFile(out, wxBITMAP_TYPE_BMP));
  std::vector<std::uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  wxBitmap bmp = BitmapFromBmpBytes(bytes);
  ASSERT_TRUE(bmp.IsOk());
  EXPECT_EQ(bmp.GetSize(), wxSize(3, 2));
  // Three different channel values reveal swapped red and blue, since BMP stores blue first.
  EXPECT_EQ(PixelAt(bmp, 2, 1), RGB(1, 2, 3));
  EXPECT_FALSE(BitmapFromBmpBytes({}).IsOk());
  // The right signature alone is not enough: the header is cut off after five bytes.
  EXPECT_FALSE(BitmapFromBmpBytes({'B', 'M', 0, 1, 2}).IsOk());
  EXPECT_FALSE(BitmapFromBmpBytes({'G', 'I', 'F', '8'}).IsOk());
}

// A BMP written here: 24 or 32 bits, rows bottom-up or (negative height) top-down, each row
// padded to four bytes; `cut` drops bytes from the end.
std::vector<std::uint8_t> HandMadeBmp(int w, int h, int bits, bool top_down,
                                      const std::function<COLORREF(int, int)>& at,
                                      std::size_t cut = 0) {
  const std::size_t stride = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  std::vector<std::uint8_t> b(54 + stride * h, 0);
  auto put32 = [&](std::size_t at_byte, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at_byte + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(top_down ? -h : h));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = at(x, y);
      std::uint8_t* px = &b[54 + stride * (top_down ? y : h - 1 - y) + x * (bits / 8)];
      px[0] = GetBValue(c);
      px[1] = GetGValue(c);
      px[2] = GetRValue(c);
      if (bits == 32) px[3] = 0x80;
    }
  b.resize(b.size() - cut);
  return b;
}

// The plain 24- and 32-bit pictures of the skin decode to the pixels they hold, whatever the
// row padding and order; damaged ones give no bitmap; other kinds still decode.
TEST(Painter, PlainBmpsDecodeToTheirPixels) {
  auto colour = [](int x, int y) { return RGB(10 + x * 37 % 240, 20 + y * 53 % 230, 7 * x + y); };
  struct Case {
    int w, h, bits;
    bool top_down;
  };
  for (const Case c : {Case{1, 1, 24, false}, Case{2, 3, 24, false}, Case{3, 2, 24, true},
                       Case{5, 4, 24, false}, Case{4, 4, 24, true}, Case{7, 3, 32, false},
                       Case{3, 5, 32, true}, Case{640, 2, 24, false}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.bits << " bits"
                                    << (c.top_down ? " top-down" : ""));
    const wxBitmap bmp = BitmapFromBmpBytes(HandMadeBmp(c.w, c.h, c.bits, c.top_down, colour));
    ASSERT_TRUE(bmp.IsOk());
    ASSERT_EQ(bmp.GetSize(), wxSize(c.w, c.h));
    const wxImage img = bmp.ConvertToImage();
    EXPECT_FALSE(img.HasAlpha());
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        wrong += RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)) != colour(x, y);
    EXPECT_EQ(wrong, 0);
  }
  // Cut short, or claiming more than it holds: no bitmap rather than stray bytes.
  EXPECT_FALSE(BitmapFromBmpBytes(HandMadeBmp(5, 4, 24, false, colour, 3)).IsOk());
  std::vector<std::uint8_t> huge = HandMadeBmp(2, 2, 24, false, colour);
  huge[18] = huge[19] = 0xFF;  // width 65535
  EXPECT_FALSE(BitmapFromBmpBytes(huge).IsOk());
  // An 8-bit picture with a palette goes through the toolkit's reader.
  wxImage grey(3, 2);
  grey.SetRGB(wxRect(0, 0, 3, 2), 90, 90, 90);
  grey.SetOption(wxIMAGE_OPTION_BMP_FORMAT, wxBMP_8BPP_GREY);
  wxMemoryOutputStream out;
  ASSERT_TRUE(grey.SaveFile(out, wxBITMAP_TYPE_BMP));
  std::vector<std::uint8_t> bytes(out.GetSize());
  out.CopyTo(bytes.data(), bytes.size());
  ASSERT_EQ(bytes[28], 8);
  const wxBitmap eight = BitmapFromBmpBytes(bytes);
  ASSERT_TRUE(eight.IsOk());
  EXPECT_EQ(PixelAt(eight, 1, 1), RGB(90, 90, 90));
}
