#pragma once
// MovieWndDlg: a video pane, the child window the engine draws one channel into. Double click
// toggles full screen, a left drag magnifies part of the picture, the right button resets the
// magnification or mirrors the rear picture, and dropped files go to the loading window.
// With nothing to play the front pane says why, and a click on it opens the folder browser.
#include <wx/cursor.h>
#include <wx/dc.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "engine/render/interfaces.h"

namespace kavrin {

class CChildView;
struct VideoState;

class MovieWndDlg : public wxWindow {
 public:
  static constexpr int kTemplateId = 172;

  MovieWndDlg() = default;
  bool Create(wxWindow* parent);
  // The pane's X11 window, made native on first use; 0 when there is none.
  NativeWindow NativeId();

  CChildView* m_view = nullptr;
  int m_channel = -1;
  int m_fullScreen = 0;
  wxPoint m_dragStart;
  int m_dragging = 0;
  int m_mirrored = 0;
  wxCursor m_zoomCursor;

  // Shared by both panes: a magnification applied by a drag, and its channel.
  static int zoom_done;
  static int zoom_channel;

  // The mouse handling, public so that tests can drive it with plain coordinates.
  void DoubleClick();
  void LeftDown(const wxPoint& p);
  void MouseMove(const wxPoint& p);
  void LeftUp(const wxPoint& p);
  void RightDown(int button_flags);

 private:
  VideoState* Player() const;
  VideoState* OtherPlayer() const;
  MovieWndDlg* OtherPane() const;
  void OnPaint(wxPaintEvent&);
  // The front pane with nothing to play says why and offers the folder browser to a click.
  bool ShowsEmptyHint() const;
  void DrawEmptyHint(wxDC& dc);
  void OnSize(wxSizeEvent& e);
  void OnKey(wxKeyEvent& e);
  // Draws the picture again once the pane has kept its size for a moment: the X window may
  // take its new size only after the size event (full screen sizes it in steps), and a
  // paused picture drawn before that stays cut to the old size.
  wxTimer m_settled;
};

}  // namespace kavrin
