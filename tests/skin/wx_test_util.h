#pragma once
// Small helpers of the wx tests: solid and drawn bitmaps, pixel reads, event pumping.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <functional>

#include "skin/colour.h"

namespace kavrin::test {

inline wxBitmap Solid(int w, int h, COLORREF c) {
  wxImage img(w, h);
  img.SetRGB(wxRect(0, 0, w, h), GetRValue(c), GetGValue(c), GetBValue(c));
  return wxBitmap(img);
}

// A bitmap whose pixels come from fn(x, y).
inline wxBitmap Drawn(int w, int h, const std::function<COLORREF(int, int)>& fn) {
  wxImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = fn(x, y);
      img.SetRGB(x, y, GetRValue(c), GetGValue(c), GetBValue(c));
    }
  return wxBitmap(img);
}

inline COLORREF PixelAt(const wxImage& img, int x, int y) {
  return RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}
inline COLORREF PixelAt(const wxBitmap& bmp, int x, int y) {
  return PixelAt(bmp.ConvertToImage(), x, y);
}

// Renders into a fresh bitmap of the given size, filled with `fill` first.
inline wxImage RenderWith(int w, int h, COLORREF fill, const std::function<void(wxDC&)>& draw) {
  wxBitmap bmp(w, h, 24);
  {
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(GetRValue(fill), GetGValue(fill), GetBValue(fill))));
    dc.Clear();
    draw(dc);
  }
  return bmp.ConvertToImage();
}

// Lets the X server and the event loop catch up (maps, moves, paints).
inline void Pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->Yield(true);
    if (i + 1 < rounds) wxMilliSleep(5);
  }
}

// Pumps until `done` holds, at most about two seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) Pump(2);
  return done();
}

}  // namespace kavrin::test
