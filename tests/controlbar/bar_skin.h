/*
 * Builds, in memory, the skin archive that the control-bar tests load, so that they know the exact
 * place and size of each control. BarSkin first stores the drawn bitmaps under their file names,
 * then writes an XML component whose items refer to those names, and adds that XML as the skin.
 * ButtonBmp and IconName supply the picture and the name part for each Icon. Item positions are
 * offsets from the background's origin in BarLayout, so a test expects the plain offsets back as
 * positions inside the bar.
 */
#pragma once
// A small control-bar skin: a dark bar with drawn transport icons, sliders and unit pictures.
#include <wx/dc.h>

#include "../support/skin_archive.h"

namespace kavrin::test {

// The tip sits halfway down the left or right side, opposite an upright edge: (12, 10, 11, 12,
// true) gives the corners (23, 10), (23, 22) and (12, 16). Outline and fill are whatever pen and
// brush the caller has set on dc.
inline void Triangle(wxDC& dc, int x, int y, int w, int h, bool left) {
  wxPoint p[3] = {left ? wxPoint(x + w, y) : wxPoint(x, y),
                  left ? wxPoint(x + w, y + h) : wxPoint(x, y + h),
                  left ? wxPoint(x, y + h / 2) : wxPoint(x + w, y + h / 2)};
  dc.DrawPolygon(3, p);
}

// Icon kinds of the bar's buttons.
enum class Icon { Previous, Play, Pause, Stop, Step, Next, Capture, Defog };

// State 0 is normal, 1 is hover and other values are press, matching the order of states[] in
// BarSkin. The dark disc is the same for each state, so the face colour alone tells them apart.
inline std::string ButtonBmp(Icon icon, int state) {
  const wxColour face = state == 0   ? wxColour(205, 215, 225)
                        : state == 1 ? wxColour(255, 255, 255)
                                     : wxColour(120, 190, 255);
  return DrawnBmp(32, 32, [&](wxDC& dc) {
    dc.SetPen(wxPen(wxColour(90, 100, 115)));
    dc.SetBrush(wxBrush(wxColour(40, 46, 56)));
    dc.DrawCircle(16, 16, 15);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(face));
    switch (icon) {
      case Icon::Previous:
        dc.DrawRectangle(9, 10, 3, 12);
        Triangle(dc, 12, 10, 11, 12, true);
        break;
      case Icon::Play:
        Triangle(dc, 12, 9, 11, 14, false);
        break;
      case Icon::Pause:
        dc.DrawRectangle(11, 10, 4, 12);
        dc.DrawRectangle(18, 10, 4, 12);
        break;
      case Icon::Stop:
        dc.DrawRectangle(10, 10, 12, 12);
        break;
      case Icon::Step:
        Triangle(dc, 9, 10, 10, 12, false);
        dc.DrawRectangle(20, 10, 3, 12);
        break;
      case Icon::Next:
        Triangle(dc, 9, 10, 11, 12, false);
        dc.DrawRectangle(20, 10, 3, 12);
        break;
      case Icon::Capture:
        dc.DrawRectangle(8, 12, 16, 11);
        dc.DrawRectangle(12, 9, 6, 3);
        // Back to the disc's colour, so that the circle looks like a hole in the light body.
        dc.SetBrush(wxBrush(wxColour(40, 46, 56)));
        dc.DrawCircle(16, 17, 3);
        break;
      case Icon::Defog:
        // Three bars that get shorter from the right: widths 14, 11 and 8 at y 11, 15 and 19.
        for (int i = 0; i < 3; ++i) dc.DrawRectangle(9, 11 + i * 4, 14 - i * 3, 2);
        break;
    }
  });
}

// Gives the middle part of a bitmap's file name, as in button_prev_file_normal.bmp. BarSkin uses
// it both when it stores the bitmaps and when it refers to them in the XML, so the two must go
// through this function to stay equal.
inline const char* IconName(Icon icon) {
  switch (icon) {
    case Icon::Previous:
      return "prev_file";
    case Icon::Play:
      return "play";
    case Icon::Pause:
      return "pause";
    case Icon::Stop:
      return "stop";
    case Icon::Step:
      return "next_frame";
    case Icon::Next:
      return "next_file";
    case Icon::Capture:
      return "capture";
    case Icon::Defog:
      return "defog";
  }
  return "";
}

constexpr int kBarWidth = 620, kBarHeight = 72;

// Layout of the test skin, in skin coordinates; the bar's background sits at (100, 200) so
// that every control is placed relative to it.
struct BarLayout {
  int origin_x = 100, origin_y = 200;
};

inline SkinArchive BarSkin(const BarLayout& l = {}) {
  SkinArchive a;
  a.Bitmap("static_playback_control_bg.bmp", DrawnBmp(kBarWidth, kBarHeight, [](wxDC& dc) {
             dc.GradientFillLinear(wxRect(0, 0, kBarWidth, kBarHeight), wxColour(58, 64, 76),
                                   wxColour(16, 18, 24), wxSOUTH);
             dc.SetPen(wxPen(wxColour(96, 104, 120)));
             dc.DrawLine(0, 0, kBarWidth, 0);
           }));
  const Icon icons[] = {Icon::Previous, Icon::Play, Icon::Pause,   Icon::Stop,
                        Icon::Step,     Icon::Next, Icon::Capture, Icon::Defog};
  static const char* const states[] = {"normal", "hover", "press"};
  // Eight icons in three states make 24 bitmaps, one for each name that the button items below
  // refer to.
  for (Icon icon : icons)
    for (int s = 0; s < 3; ++s)
      a.Bitmap(std::string("button_") + IconName(icon) + "_" + states[s] + ".bmp",
               ButtonBmp(icon, s));
  a.Bitmap("slider_fullscreen_playback_bg.bmp", FilledBmp(8, 4, wxColour(70, 160, 255)));
  a.Bitmap("slider_playback_thumb.bmp", DrawnBmp(12, 12, [](wxDC& dc) {
             dc.SetBrush(*wxWHITE_BRUSH);
             dc.SetPen(wxPen(wxColour(60, 60, 60)));
             dc.DrawCircle(6, 6, 5);
           }));
  a.Bitmap("slider_volume.bmp", FilledBmp(6, 4, wxColour(110, 200, 140)));
  a.Bitmap("slider_volume_thumb.bmp", DrawnBmp(8, 14, [](wxDC& dc) {
             dc.SetBrush(wxBrush(wxColour(230, 230, 230)));
             dc.SetPen(*wxTRANSPARENT_PEN);
             dc.DrawRoundedRectangle(0, 0, 8, 14, 2);
           }));
  a.Bitmap("kmh.bmp", DrawnBmp(36, 14, [](wxDC& dc) {
             dc.SetTextForeground(wxColour(141, 236, 255));
             dc.SetFont(wxFontInfo(8).Bold());
             dc.DrawText("km/h", 1, 0);
           }));
  a.Bitmap("mph.bmp", DrawnBmp(36, 14, [](wxDC& dc) {
             dc.SetTextForeground(wxColour(141, 236, 255));
             dc.SetFont(wxFontInfo(8).Bold());
             dc.DrawText("mph", 3, 0);
           }));

  const int ox = l.origin_x, oy = l.origin_y;
  // Buttons share one row and one size and differ in x. With the default origin, Play at x 46 is
  // written as (146, 232).
  auto button = [&](unsigned id, int x, Icon icon) {
    const std::string n = std::string("button_") + IconName(icon);
    return SkinItem(
        "button", id, ox + x, oy + 32, 32, 32,
        {{"normal", n + "_normal.bmp"}, {"hover", n + "_hover.bmp"}, {"press", n + "_press.bmp"}});
  };
  std::string xml = "<component>\n";
  xml += SkinItem("static", 0x10000001, ox, oy, kBarWidth, kBarHeight,
                  {{"start", "static_playback_control_bg.bmp"}});
  xml += button(0x10000040, 10, Icon::Previous);
  xml += button(0x10000041, 46, Icon::Play);
  // Pause takes the same rectangle as Play, so a picture of the bar needs one of the two hidden.
  xml += button(0x10000042, 46, Icon::Pause);
  xml += button(0x10000043, 82, Icon::Stop);
  xml += button(0x10000044, 118, Icon::Step);
  xml += button(0x10000045, 154, Icon::Next);
  xml += button(0x10000046, 200, Icon::Capture);
  xml += button(0x10000047, 236, Icon::Defog);
  xml += SkinItem("slider", 0x10000048, ox + 10, oy + 8, 600, 16,
                  {{"thumb_normal", "slider_playback_thumb.bmp"},
                   {"blank", "slider_fullscreen_playback_bg.bmp"}});
  xml += SkinItem("slider", 0x10000049, ox + 290, oy + 38, 100, 16,
                  {{"thumb_normal", "slider_volume_thumb.bmp"}, {"blank", "slider_volume.bmp"}});
  // The main window's speed slider lends the bar its thumb; the bar's own entry has a track.
  xml +=
      SkinItem("slider", 0x10000009, 0, 0, 90, 16, {{"thumb_normal", "slider_volume_thumb.bmp"}});
  xml +=
      SkinItem("slider", 0x1000004a, ox + 404, oy + 34, 84, 16, {{"blank", "slider_volume.bmp"}});
  // This item and the next have no bitmap: they give just the rectangles for the speed label and
  // the readout.
  xml += SkinItem("static", 0x1000004b, ox + 404, oy + 52, 84, 16);
  xml += SkinItem("static", 0x1000005e, ox + 496, oy + 32, 80, 34);
  // The two unit pictures overlap exactly, like Play and Pause.
  xml += SkinItem("static", 0x1000002c, ox + 576, oy + 44, 36, 14, {{"start", "kmh.bmp"}});
  xml += SkinItem("static", 0x1000002d, ox + 576, oy + 44, 36, 14, {{"start", "mph.bmp"}});
  xml += "</component>\n";
  // The id must match the one the ControlBar fixture passes to ResStorage, which is also 1033.
  a.Skin(1033, xml);
  return a;
}

}  // namespace kavrin::test
