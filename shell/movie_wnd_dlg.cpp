/*
 * Shows one video channel in a pane and turns mouse and key input into full screen, zoom and
 * mirror requests. The pane holds no player itself: it asks the view for its channel's player each
 * time, so a null player is an ordinary state. A zoom drag runs through LeftDown, MouseMove and
 * LeftUp, which share the start point and the dragging flag. RightDown takes the zoom back, and
 * LeftUp also calls it when a drag gives no usable rectangle.
 */
#include "shell/movie_wnd_dlg.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>

#include <algorithm>
#include <vector>

#include "engine/coordination.h"
#include "engine/engine_shared.h"
#include "engine/player.h"
#include "engine/video_state.h"
#include "engine/view_window.h"
#include "library/string_ids.h"
#include "platform/log.h"
#include "shell/child_view.h"
#include "shell/shell_shared.h"
#include "views/loading_dialogs.h"
// After the toolkit headers: Xlib defines macros such as None and Bool.
#include <gdk/gdkx.h>

namespace kavrin {

// Static, so both panes see the same zoom state: zoom_done is 1 after a completed zoom drag, and
// zoom_channel keeps the channel zoomed last, even after the zoom is undone.
int MovieWndDlg::zoom_done = 0;
int MovieWndDlg::zoom_channel = -1;

namespace {
class PaneDropTarget : public wxFileDropTarget {
 public:
  explicit PaneDropTarget(MovieWndDlg* pane) : pane_(pane) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    // Copied to UTF-8 strings that the deferred call owns, since the names belong to the drop
    // event and the loading starts after it.
    std::vector<std::string> paths;
    for (const wxString& n : names) paths.push_back(n.utf8_string());
    CChildView* view = pane_->m_view;
    if (!view) return false;
    // Not inside the drop exchange: the loading window runs its own modal loop.
    view->CallAfter([view, paths] { RunDropLoading(view, view, LOAD_DROP_PANE, paths); });
    return true;
  }

 private:
  MovieWndDlg* pane_;
};
}  // namespace

bool MovieWndDlg::Create(wxWindow* parent) {
  if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(320, 240),
                        wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS))
    return false;
  // The toolkit then leaves the background alone and OnPaint must cover the whole pane; together
  // with the empty erase handler this avoids a flash between video frames.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxBLACK);
  m_zoomCursor = wxCursor(wxCURSOR_MAGNIFIER);
  Bind(wxEVT_PAINT, &MovieWndDlg::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_SIZE, &MovieWndDlg::OnSize, this);
  m_settled.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (VideoState* p = Player()) player_refresh(p, 1);
  });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { DoubleClick(); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    SetFocus();
    LeftDown(e.GetPosition());
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { MouseMove(e.GetPosition()); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { LeftUp(e.GetPosition()); });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { RightDown(1); });
  // GTK makes a quick second press a double click; it is one more press all the same.
  Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent&) { RightDown(1); });
  // The capture is already gone here, so only the drag flag is cleared and nothing is released.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = 0; });
  Bind(wxEVT_CHAR_HOOK, &MovieWndDlg::OnKey, this);
  Bind(wxEVT_KEY_UP, &MovieWndDlg::OnKey, this);
  // The window takes ownership of the drop target and deletes it.
  SetDropTarget(new PaneDropTarget(this));
  return true;
}

NativeWindow MovieWndDlg::NativeId() {
  GtkWidget* widget = GetHandle();
  if (!widget) return 0;
  // An unrealized widget has no GdkWindow yet, and a GDK child window may lack an X window of its
  // own until it is made native. Each step that fails gives 0.
  gtk_widget_realize(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  if (!gdk_window_ensure_native(window)) return 0;
  const auto xid = static_cast<NativeWindow>(gdk_x11_window_get_xid(window));
  // The engine's own X connection must find the window on the server.
  gdk_display_sync(gdk_window_get_display(window));
  return xid;
}

VideoState* MovieWndDlg::Player() const {
  if (!m_view) return nullptr;
  return m_view->Player(m_channel);
}

VideoState* MovieWndDlg::OtherPlayer() const {
  if (!m_view) return nullptr;
  return m_channel == 0 || m_channel == 1 ? m_view->Player(1 - m_channel) : nullptr;
}

MovieWndDlg* MovieWndDlg::OtherPane() const {
  if (!m_view) return nullptr;
  return &m_view->Pane(m_channel == 0 ? 1 : 0);
}

void MovieWndDlg::OnPaint(wxPaintEvent&) {
  // Constructed even when the player draws the picture, because wxWidgets expects every paint
  // handler to create its paint DC.
  wxPaintDC dc(this);
  if (VideoState* p = Player()) {
    player_refresh(p, 1);
    return;
  }
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  if (m_channel == 0 && m_view && m_view->emptyHint().shown()) DrawEmptyHint(dc);
}

bool MovieWndDlg::ShowsEmptyHint() const {
  return m_channel == 0 && m_view && !Player() && m_view->emptyHint().shown();
}

// Why the list is empty, and below it what to do in the skin's accent, centred; each line
// shrinks until it fits the pane.
void MovieWndDlg::DrawEmptyHint(wxDC& dc) {
  const EmptyHint& hint = m_view->emptyHint();
  const wxSize client = GetClientSize();
  // A pane 320 high gives 20 pixels; one 480 high would give 30 and is held at 28.
  const int base = std::clamp(client.y / 16, 11, 28);
  struct Line {
    int string_id;
    double scale;
    wxColour colour;
    bool strong;
  };
  const Line lines[] = {{hint.reason, 1.0, wxColour(230, 230, 230), true},
                        {hint.action, 1.0, wxColour(141, 236, 255), false},
                        {IDS_HINT_HOW, 0.75, wxColour(150, 150, 150), false}};
  struct Laid {
    wxString text;
    wxFont font;
    wxColour colour;
    wxSize size;
  };
  std::vector<Laid> laid;
  int total = 0;
  for (const Line& l : lines) {
    if (l.string_id == 0) continue;
    Laid x{wxString::FromUTF8(m_view->String(l.string_id)), GetFont(), l.colour, {}};
    int px = static_cast<int>(base * l.scale);
    // Shrinks a pixel at a time until the text takes at most 92% of the width. It stops at 8
    // pixels even if the line is still too wide, so a very narrow pane cannot loop forever.
    for (;; px -= 1) {
      x.font.SetPixelSize(wxSize(0, px));
      x.font.SetWeight(l.strong ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
      dc.SetFont(x.font);
      x.size = dc.GetTextExtent(x.text);
      if (x.size.x <= client.x * 92 / 100 || px <= 8) break;
    }
    // The gap is counted after the last line too, so the block sits slightly above the middle: 5
    // pixels with a base of 20.
    total += x.size.y + base / 2;
    laid.push_back(x);
  }
  int y = (client.y - total) / 2;
  for (const Laid& x : laid) {
    dc.SetFont(x.font);
    dc.SetTextForeground(x.colour);
    dc.DrawText(x.text, (client.x - x.size.x) / 2, y);
    y += x.size.y + base / 2;
  }
}

void MovieWndDlg::OnSize(wxSizeEvent& e) {
  e.Skip();
  if (m_channel == 0 || m_channel == 1) {
    const wxSize s = GetClientSize();
    player_set_pane_size(m_channel, s.x, s.y);
    // Each size event restarts the timer, so a run of them ends in one refresh, 150 ms after the
    // last.
    m_settled.StartOnce(150);
  }
}

void MovieWndDlg::OnKey(wxKeyEvent& e) {
  const int code = e.GetKeyCode();
  if (e.GetEventType() == wxEVT_CHAR_HOOK) {
    // Enter and Escape never close anything here; Escape acts on its release.
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_ESCAPE) return;
    e.Skip();
    return;
  }
  e.Skip();
  if (code != WXK_ESCAPE || !m_view) return;
  const int channel = FullscreenChannel();
  // Uses the channel that is full screen, not this pane's own, so Escape works whichever pane has
  // the focus.
  if (channel == 0 || channel == 1) {
    LogDebug("MovieWndDlg: Escape leaves full screen\n");
    m_view->SetFullScreen(false, channel);
  }
}

void MovieWndDlg::DoubleClick() {
  if (!m_view) return;
  VideoState* p = Player();
  const bool any_player = m_view->Player(0) || m_view->Player(1);
  // Entering needs a player whose display is enabled. The second case lets a full-screen pane be
  // left once both players are gone.
  if ((p && p->display_enabled.load()) || (m_fullScreen == 1 && !any_player)) {
    m_fullScreen = !m_fullScreen;
    m_view->SetFullScreen(m_fullScreen != 0, m_channel);
  }
}

namespace {
bool AnyFullScreen() {
  const int channel = FullscreenChannel();
  return channel == 0 || channel == 1;
}
}  // namespace

void MovieWndDlg::LeftDown(const wxPoint& p) {
  if (ShowsEmptyHint()) {
    // The hint's way on: the folder browser, once the click is over.
    CChildView* view = m_view;
    view->CallAfter([view] { view->BrowseForFolder(); });
    return;
  }
  if (AnyFullScreen()) return;
  VideoState* player = Player();
  if (!player || !player->display_enabled.load()) return;
  if (m_zoomCursor.IsOk()) SetCursor(m_zoomCursor);
  m_dragStart = p;
  m_dragging = 1;
  // Keeps motion and the release coming when the pointer leaves the pane; LeftUp then sees the
  // release as outside.
  if (!HasCapture()) CaptureMouse();
}

void MovieWndDlg::MouseMove(const wxPoint& p) {
  const int channel = FullscreenChannel();
  if (m_fullScreen && channel == m_channel && m_view) {
    // Only the bottom 70 rows call up the control bar: with a height of 1080, from y = 1010 on.
    if (p.y >= shell_shared.fullscreen_height - 70) {
      m_view->ShowControlBar();
    }
    return;
  }
  if (AnyFullScreen() || !m_dragging) return;
  player_draw_selection(Player(), m_dragStart.x, m_dragStart.y, p.x, p.y);
}

void MovieWndDlg::LeftUp(const wxPoint& p) {
  if (AnyFullScreen() || !m_dragging) return;
  if (m_zoomCursor.IsOk()) SetCursor(m_zoomCursor);
  VideoState* player = Player();
  const wxSize client = GetClientSize();
  if (player) {
    // Either side under 2 pixels is enough: a drag from (100, 100) to (180, 101) is too small. A
    // plain click therefore undoes the zoom.
    const bool too_small = std::abs(p.x - m_dragStart.x) < 2 || std::abs(p.y - m_dragStart.y) < 2;
    const bool outside = p.x < 1 || p.y < 1 || p.x >= client.x || p.y >= client.y;
    if (too_small || outside) {
      RightDown(0);
    } else {
      // The other channel's display stays off while this one is zoomed; RightDown switches it on
      // again.
      if (VideoState* other = OtherPlayer()) other->display_enabled.store(0);
      player_set_zoom(1, player, m_dragStart.x, m_dragStart.y, p.x, p.y);
      zoom_done = 1;
      zoom_channel = m_channel;
    }
  } else {
    RightDown(0);
  }
  m_dragging = 0;
  SetCursor(wxNullCursor);
  if (HasCapture()) ReleaseMouse();
}

// The flag is 1 for a real button press and 0 from LeftUp, so a failed drag can reset the zoom but
// never flips the mirror.
void MovieWndDlg::RightDown(int button_flags) {
  VideoState* player = Player();
  if (player && player->display_enabled.load()) player_set_zoom(0, player, 0, 0, 0, 0);
  m_dragging = 0;
  if (MovieWndDlg* other = OtherPane()) other->Refresh();
  if (VideoState* other = OtherPlayer()) other->display_enabled.store(1);
  // Mirroring is for channel 1 and waits until no zoom is active. After a zoom on that channel,
  // the first press only undoes it and clears zoom_done; the second one mirrors.
  if (m_channel == 1 && button_flags != 0 && zoom_done == 0 && m_view && m_view->Player(1)) {
    m_mirrored = !m_mirrored;
    player_set_mirror(m_view->Player(1), m_mirrored);
  } else if (zoom_channel == m_channel) {
    zoom_done = 0;
  }
}

}  // namespace kavrin
