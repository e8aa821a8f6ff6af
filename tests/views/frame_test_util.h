/*
 * Plays the user on a live X display while the test itself turns the event loop. StartWx comes
 * first, since it opens the display and registers the image formats that Encode and ShotOf need.
 * Input goes through Xdo, which pumps events after each command, and the result is read back from
 * the screen with ShotOf and At. Picture and Encode work the other way and make the images that a
 * test serves to the map.
 */
#pragma once
// Helpers of the map frame's GUI tests: event pumping, xdotool, root-window crops.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/wx_log.h"
#include "skin/colour.h"
#include "tests/support/test_tmp.h"

namespace kavrin::test {

// The condition is tested before the deadline, so one that already holds gives true even with a
// timeout of 0. A handler that blocks can make the call last longer than the timeout.
inline bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    // Events queued inside wx are not GTK events and need their own dispatch. There is no app
    // object before StartWx.
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    wxMilliSleep(5);
  }
  return true;
}

inline void Pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is the passing of time itself; the extra second keeps the timeout from ending
  // the wait first.
  RunUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

inline void Xdo(const std::string& args) {
  const std::string cmd = "xdotool " + args;
  // A failed ASSERT leaves only this function: the failure is recorded, but the caller goes on
  // with its next step.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Pump(60);
}

inline void PointerTo(wxPoint p) {
  Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
}

// Press at `from`, move by `by` in two steps (so the pointer really moves), release.
inline void DragBy(wxPoint from, wxPoint by, const std::function<void()>& before_release = {}) {
  PointerTo(from);
  Xdo("mousedown 1");
  // A drag by (-150, 0) passes through (-75, 0) first.
  PointerTo(from + wxPoint(by.x / 2, by.y / 2));
  PointerTo(from + by);
  Pump(100);
  // Runs with the button still down, so a test can look at what is shown during the drag.
  if (before_release) before_release();
  Xdo("mouseup 1");
  Pump(200);
}

// `r` of the screen, written to `file` and read back.
inline wxImage ShotOf(const wxRect& r, const std::string& file) {
  // A 400 x 260 rectangle at (180, 10) becomes 400x260+180+10.
  const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                          std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                          std::to_string(r.y) + " " + file;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  wxImage img;
  EXPECT_TRUE(img.LoadFile(file, wxBITMAP_TYPE_PNG)) << file;
  return img;
}

inline COLORREF At(const wxImage& img, int x, int y) {
  return RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

inline std::string Encode(const wxImage& img, wxBitmapType type) {
  wxMemoryOutputStream out;
  img.SaveFile(out, type);
  // The string is sized first because CopyTo writes into existing storage; it may hold zero bytes.
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

inline wxImage Picture(int w, int h, const std::function<COLORREF(int, int)>& fn) {
  wxImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = fn(x, y);
      img.SetRGB(x, y, GetRValue(c), GetGValue(c), GetBValue(c));
    }
  return img;
}

// A pale map tile with a grid, as the local tile server hands out.
inline std::string TilePng() {
  return Encode(Picture(256, 256,
                        [](int x, int y) {
                          // Grid lines fall at 0, 64, 128 and 192 both ways, which leaves 252 x
                          // 252 of the 256 x 256 pixels in the plain colour.
                          return x % 64 == 0 || y % 64 == 0 ? RGB(200, 200, 200)
                                                            : RGB(236, 232, 220);
                        }),
                wxBITMAP_TYPE_PNG);
}
// Must stay equal to the fill in TilePng, or pixels counted by this colour no longer stand for
// drawn tiles.
constexpr COLORREF kTileColour = RGB(236, 232, 220);

// Starts wx for a test run (GDK on X11, stderr log, failed wx assertions as test failures).
inline bool StartWx(const char* name) {
  // Set before wxEntryStart, because GTK chooses its backend when it opens the display, and
  // xdotool works on X11.
  setenv("GDK_BACKEND", "x11", 1);
  // Static, because the toolkit may keep pointers to the arguments after this function returns.
  static int argc = 1;
  static char arg0[64];
  std::snprintf(arg0, sizeof arg0, "%s", name);
  static char* argv[] = {arg0, nullptr};
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return false;
  // Runs the app's own initialisation without entering the main loop; RunUntil does the loop's
  // work.
  wxTheApp->CallOnInit();
  RouteToolkitLog();
  wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                  << file.utf8_string() << ":" << line;
  });
  wxInitAllImageHandlers();
  return true;
}

}  // namespace kavrin::test
