/*
 * Makes up the data that the defog window tests run on. DefogSkin draws the bitmaps, stores each
 * under a file name, then writes the XML that places the controls by id and refers to the bitmaps
 * by those same names, so both spellings must agree; the strings for language 1033 come last.
 * HazyPicture draws a scene and copies it pixel by pixel into a DibBitmap with haze mixed in. Both
 * draw through wx device contexts, so wx has to be initialised first.
 */
#pragma once
// A small defog-window skin and a hazy test picture.
#include <wx/dc.h>

#include "../support/skin_archive.h"
#include "defog/defog_filter.h"

namespace kavrin::test {

// Sums of the layout below: 10 + 375 + 10 + 375 + 10 = 780 across and 34 + 250 + 56 = 340 down.
constexpr int kDefogWidth = 780, kDefogHeight = 340;

// The state is an index into the states list in DefogSkin: 0 normal, 1 hover with white text, 2
// press with a blue fill. Reordering that list would store the wrong look under a name.
inline std::string DefogButtonBmp(const char* glyph, int state) {
  return DrawnBmp(26, 26, [&](wxDC& dc) {
    dc.SetPen(wxPen(wxColour(90, 100, 115)));
    dc.SetBrush(wxBrush(state == 2 ? wxColour(70, 110, 160) : wxColour(44, 50, 60)));
    dc.DrawRoundedRectangle(0, 0, 26, 26, 4);
    dc.SetTextForeground(state == 1 ? *wxWHITE : wxColour(200, 210, 220));
    dc.SetFont(wxFontInfo(10).Bold());
    const wxSize t = dc.GetTextExtent(glyph);
    dc.DrawText(glyph, (26 - t.x) / 2, (26 - t.y) / 2);
  });
}

inline SkinArchive DefogSkin() {
  SkinArchive a;
  auto piece = [&](const char* name, int w, int h, bool title = false) {
    a.Bitmap(name, DrawnBmp(w, h, [&](wxDC& dc) {
               dc.GradientFillLinear(wxRect(0, 0, w, h), wxColour(60, 66, 78), wxColour(30, 33, 40),
                                     wxSOUTH);
               if (title) {
                 dc.SetTextForeground(wxColour(220, 225, 235));
                 dc.SetFont(wxFontInfo(10).Bold());
                 dc.DrawText("Defog", 12, 8);
               }
             }));
  };
  piece("static_defog_bg_top.bmp", kDefogWidth, 34, true);
  piece("static_defog_bg_left.bmp", 10, 250);
  piece("static_defog_bg_right.bmp", 10, 250);
  piece("static_defog_bg_center.bmp", 10, 250);
  piece("static_defog_bg_bottom.bmp", kDefogWidth, 56);
  const struct {
    const char* name;
    const char* glyph;
  } buttons[] = {{"save", "S"},   {"print", "P"},   {"close", "X"},
                 {"zoomin", "+"}, {"zoomout", "-"}, {"orig", "F"}};
  static const char* const states[] = {"normal", "hover", "press"};
  // Makes 6 * 3 = 18 bitmaps with names such as button_defog_zoomin_hover.bmp, the pattern that
  // the button lambda below builds again for the XML.
  for (const auto& b : buttons)
    for (int s = 0; s < 3; ++s)
      a.Bitmap(std::string("button_defog_") + b.name + "_" + states[s] + ".bmp",
               DefogButtonBmp(b.glyph, s));
  a.Bitmap("slider_defog_level_bg.bmp", FilledBmp(6, 6, wxColour(90, 170, 255)));
  a.Bitmap("slider_defog_level_thumb.bmp", DrawnBmp(10, 18, [](wxDC& dc) {
             dc.SetBrush(wxBrush(wxColour(235, 235, 235)));
             dc.SetPen(*wxTRANSPARENT_PEN);
             dc.DrawRoundedRectangle(0, 0, 10, 18, 2);
           }));
  a.Bitmap("static_defog_level.bmp", DrawnBmp(40, 28, [](wxDC& dc) {
             dc.SetBrush(wxBrush(wxColour(20, 22, 28)));
             dc.SetPen(wxPen(wxColour(90, 100, 115)));
             dc.DrawRectangle(0, 0, 40, 28);
           }));

  auto button = [](unsigned id, int x, int y, const char* name) {
    // A null name gives an item with a position and size but no images, as the second pane's
    // buttons need it to show that they take over the first pane's.
    if (!name) return SkinItem("button", id, x, y, 26, 26);
    const std::string n = std::string("button_defog_") + name;
    return SkinItem(
        "button", id, x, y, 26, 26,
        {{"normal", n + "_normal.bmp"}, {"hover", n + "_hover.bmp"}, {"press", n + "_press.bmp"}});
  };
  std::string xml = "<component>\n";
  xml += SkinItem("dummy", 0x1000006f, 0, 0, kDefogWidth, kDefogHeight);
  xml += button(0x1000006c, 688, 4, "save");
  xml += button(0x1000006d, 718, 4, "print");
  xml += button(0x1000006e, 748, 4, "close");
  xml += button(0x10000070, 14, 298, "zoomin");
  xml += button(0x10000071, 46, 298, "zoomout");
  xml += button(0x10000072, 78, 298, "orig");
  // The second pane repeats the first one 385 pixels further right, a pane of 375 plus the divider
  // of 10: button x 14 becomes 399, slider x 130 becomes 515.
  xml += button(0x10000073, 399, 298, nullptr);
  xml += button(0x10000074, 431, 298, nullptr);
  xml += button(0x10000075, 463, 298, nullptr);
  xml +=
      SkinItem("static", 0x10000065, 0, 0, kDefogWidth, 34, {{"start", "static_defog_bg_top.bmp"}});
  xml += SkinItem("static", 0x10000066, 0, 34, 10, 250, {{"start", "static_defog_bg_left.bmp"}});
  xml += SkinItem("static", 0x10000067, 770, 34, 10, 250, {{"start", "static_defog_bg_right.bmp"}});
  xml +=
      SkinItem("static", 0x10000068, 385, 34, 10, 250, {{"start", "static_defog_bg_center.bmp"}});
  xml += SkinItem("static", 0x10000069, 0, 284, kDefogWidth, 56,
                  {{"start", "static_defog_bg_bottom.bmp"}});
  xml += SkinItem(
      "slider", 0x10000076, 130, 302, 190, 20,
      {{"thumb_normal", "slider_defog_level_thumb.bmp"}, {"blank", "slider_defog_level_bg.bmp"}});
  xml += SkinItem("slider", 0x10000078, 515, 302, 190, 20);
  xml += SkinItem("static", 0x10000077, 326, 298, 40, 28, {{"start", "static_defog_level.bmp"}});
  xml += SkinItem("static", 0x10000079, 711, 298, 40, 28);
  xml += SkinItem("static", 0x1000006a, 10, 34, 375, 250);
  xml += SkinItem("static", 0x1000006b, 395, 34, 375, 250);
  xml += "</component>\n";
  a.Skin(1033, xml);
  // One string per line: number, tab, text. The dialog test compares tooltips with these texts, so
  // a change here has to be made there too.
  a.Strings(1033,
            "194\tZoom in\n195\tZoom out\n196\tFit to window\n198\tClose\n199\tSave pictures\n"
            "200\tPrint pictures\n205\tReplace the existing file?\n");
  return a;
}

// A 32-bit picture (blue, green, red, unused) of a street scene under a grey haze.
inline DibBitmap HazyPicture(int w, int h, int seed = 0) {
  wxBitmap bmp(w, h, 24);
  {
    // The block ends the device context before ConvertToImage, because a bitmap should not be read
    // while it is still selected into one.
    wxMemoryDC dc(bmp);
    dc.GradientFillLinear(wxRect(0, 0, w, h / 2), wxColour(120, 160, 210), wxColour(200, 215, 230),
                          wxSOUTH);
    dc.SetBrush(wxBrush(wxColour(70, 70, 75)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, h / 2, w, h - h / 2);
    const wxColour houses[] = {wxColour(150, 60, 40), wxColour(60, 110, 70), wxColour(180, 170, 60),
                               wxColour(80, 80, 150)};
    // The seed shifts which colour and height each house gets, so front and rear pictures can be
    // told apart. Heights are one, two or three eighths of h.
    for (int i = 0; i < 6; ++i) {
      dc.SetBrush(wxBrush(houses[(i + seed) % 4]));
      dc.DrawRectangle(i * w / 6 + 4, h / 2 - (h / 8) * (1 + (i + seed) % 3), w / 6 - 8,
                       (h / 8) * (1 + (i + seed) % 3));
    }
    dc.SetBrush(*wxWHITE_BRUSH);
    // The width must be at least 8, otherwise the step w / 8 is 0 and x never advances.
    for (int x = 0; x < w; x += w / 8) dc.DrawRectangle(x, h * 3 / 4, w / 16, h / 60 + 1);
  }
  const wxImage img = bmp.ConvertToImage();
  DibBitmap d;
  d.width = w;
  d.height = h;
  d.bits_per_pixel = 32;
  d.stride = DibStride(w, 32);
  d.bits.resize(static_cast<std::size_t>(d.stride) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = d.bits.data() + y * d.stride + x * 4;
      // 55 % grey haze over the scene.
      auto haze = [](int v) { return static_cast<std::uint8_t>(v * 0.45 + 180 * 0.55); };
      // The mix needs no clamping: 0 gives 99, and 255 gives 114.75 + 99 = 213.75, cut to 213.
      p[0] = haze(img.GetBlue(x, y));
      p[1] = haze(img.GetGreen(x, y));
      p[2] = haze(img.GetRed(x, y));
      p[3] = 0x7F;
    }
  return d;
}

}  // namespace kavrin::test
