// The player keys and the mouse wheel of the main view, and the keyboard help over it: what
// users of other players expect (seek by 5 s and 1 min, one picture back and forward, full
// screen, mute, volume), beside the keys the view had before.
#include <wx/dcbuffer.h>
#include <wx/eventfilter.h>
#include <wx/settings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/engine_shared.h"
#include "engine/player.h"
#include "engine/video_state.h"
#include "engine/view_window.h"
#include "shell/child_view.h"
#include "shell/player_key_rules.h"
#include "shell/view_rules.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "views/control_bar_rules.h"

namespace kavrin {
namespace {

KeyPress KeyFromWx(const wxKeyEvent& e) {
  KeyPress k;
  k.shift = e.ShiftDown();
  k.ctrl = e.ControlDown();
  k.alt = e.AltDown();
  switch (e.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      k.name = KeyName::kLeft;
      return k;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
      k.name = KeyName::kRight;
      return k;
    case WXK_UP:
    case WXK_NUMPAD_UP:
      k.name = KeyName::kUp;
      return k;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
      k.name = KeyName::kDown;
      return k;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      k.name = KeyName::kHome;
      return k;
    case WXK_END:
    case WXK_NUMPAD_END:
      k.name = KeyName::kEnd;
      return k;
    case WXK_F1:
      k.name = KeyName::kF1;
      return k;
    case WXK_F11:
      k.name = KeyName::kF11;
      return k;
    default:
      break;
  }
  const wxChar ch = e.GetUnicodeKey();
  if (ch == WXK_NONE || ch < 32) return k;
  k.name = KeyName::kChar;
  k.ch = static_cast<int>(ch);
  return k;
}

// Sees the key presses of every window of the main frame, whichever has the focus, before
// the controls do (the sliders and buttons would take the arrows for themselves).
class PlayerKeyFilter : public wxEventFilter {
 public:
  explicit PlayerKeyFilter(CChildView* view) : view_(view) { wxEvtHandler::AddFilter(this); }
  ~PlayerKeyFilter() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP)
      return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!window || wxGetTopLevelParent(window) != wxGetTopLevelParent(view_)) return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    if (type == wxEVT_KEY_UP) {
      // The release of the key that closed the help is not the key's own action (Escape
      // would leave full screen, Space would play).
      if (view_->m_swallowKeyUp == key.GetKeyCode()) {
        view_->m_swallowKeyUp = 0;
        return Event_Processed;
      }
      return Event_Skip;
    }
    // Any key closes the help, Escape too, which the view takes before its key-down.
    if (type == wxEVT_CHAR_HOOK && !view_->KeyboardHelpShown()) return Event_Skip;
    if (view_->KeyboardHelpShown()) {
      const int code = key.GetKeyCode();
      if (code == WXK_SHIFT || code == WXK_CONTROL || code == WXK_ALT) return Event_Skip;
      view_->ShowKeyboardHelp(false);
      view_->m_swallowKeyUp = code;
      return Event_Processed;
    }
    const PlayerCommand c = PlayerKeyAction(KeyFromWx(key));
    if (c.action == PlayerAction::kNone) return Event_Skip;
    view_->DoPlayerCommand(c);
    return Event_Processed;
  }

 private:
  CChildView* view_;
};

}  // namespace

// The keyboard help: a dark panel over the view with the keys on the left in the skin's
// colour and what they do on the right, in the skin's language.
class KeyboardHelpPanel : public wxWindow {
 public:
  KeyboardHelpPanel(CChildView* view) : view_(view) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(view, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    Bind(wxEVT_PAINT, &KeyboardHelpPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { view_->ShowKeyboardHelp(false); });
    Hide();
  }

  // Measures the texts and centres the panel over the view.
  void Place() {
    wxClientDC dc(this);
    dc.SetFont(TitleFont());
    const wxSize title = dc.GetTextExtent(wxString::FromUTF8(view_->String(kKeyboardHelpTitle)));
    dc.SetFont(TextFont());
    key_width_ = 0;
    int text_width = 0;
    line_height_ = dc.GetCharHeight() + 6;
    for (const HelpLine& line : KeyboardHelpLines()) {
      key_width_ = std::max(key_width_, dc.GetTextExtent(wxString::FromUTF8(line.keys)).x);
      text_width = std::max(text_width, dc.GetTextExtent(Text(line)).x);
    }
    title_height_ = title.y + 14;
    const int w = std::max(title.x, key_width_ + kGap + text_width) + 2 * kPad;
    const int h =
        title_height_ + static_cast<int>(KeyboardHelpLines().size()) * line_height_ + 2 * kPad;
    const wxSize area = view_->GetClientSize();
    SetSize((area.x - w) / 2, std::max(0, (area.y - h) / 2), w, h);
  }

 private:
  static constexpr int kPad = 18, kGap = 24;
  wxFont TextFont() const {
    wxFont f = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    f.SetPointSize(10);
    return f;
  }
  wxFont TitleFont() const {
    wxFont f = TextFont();
    f.SetPointSize(12);
    f.SetWeight(wxFONTWEIGHT_BOLD);
    return f;
  }
  wxString Text(const HelpLine& line) const {
    return wxString::FromUTF8(view_->String(line.string_id));
  }

  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    // The colours of the skin's panels: near-black with a grey edge, text in light grey.
    dc.SetBackground(wxBrush(wxColour(18, 18, 18)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(70, 70, 70)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    // The light cyan of the skin's sliders and play button.
    const wxColour accent(120, 220, 240);
    dc.SetFont(TitleFont());
    dc.SetTextForeground(wxColour(230, 230, 230));
    dc.DrawText(wxString::FromUTF8(view_->String(kKeyboardHelpTitle)), kPad, kPad);
    dc.SetPen(wxPen(wxColour(50, 50, 50)));
    dc.DrawLine(kPad, kPad + title_height_ - 7, sz.x - kPad, kPad + title_height_ - 7);
    dc.SetFont(TextFont());
    int y = kPad + title_height_;
    for (const HelpLine& line : KeyboardHelpLines()) {
      dc.SetTextForeground(accent);
      dc.DrawText(wxString::FromUTF8(line.keys), kPad, y);
      dc.SetTextForeground(wxColour(190, 190, 190));
      dc.DrawText(Text(line), kPad + key_width_ + kGap, y);
      y += line_height_;
    }
  }

  CChildView* view_;
  int key_width_ = 0, line_height_ = 0, title_height_ = 0;
};

// With KAVRIN_STATE_FILE set, what the engine shows is written there whenever it changes,
// one line of names and values, so that scripts driving the window can wait on it.
class ViewStateProbe : public wxTimer {
 public:
  ViewStateProbe(CChildView* view, std::string path) : view_(view), path_(std::move(path)) {}
  void Notify() override {
    const std::string now = view_->StateLine();
    if (now == written_) return;
    const std::string tmp = path_ + ".new";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << now << '\n';
      if (!out) return;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path_, ec);
    if (!ec) written_ = now;
  }

 private:
  CChildView* view_;
  std::string path_, written_;
};

void CChildView::InitPlayerKeys() {
  m_playerKeys = std::make_shared<PlayerKeyFilter>(this);
  m_keyHelp = new KeyboardHelpPanel(this);
  auto wheel = [this](WheelPlace place) {
    return [this, place](wxMouseEvent& e) {
      if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelDelta() <= 0) return;
      // Touchpads send parts of a notch; they add up to whole ones.
      int& rest = place == WheelPlace::kPane ? m_paneWheelRest : m_sliderWheelRest;
      rest += e.GetWheelRotation();
      const int notches = rest / e.GetWheelDelta();
      rest -= notches * e.GetWheelDelta();
      DoPlayerCommand(WheelAction(place, notches));
    };
  };
  for (wxWindow* pane : {static_cast<wxWindow*>(&m_frontPane), static_cast<wxWindow*>(&m_rearPane)})
    pane->Bind(wxEVT_MOUSEWHEEL, wheel(WheelPlace::kPane));
  for (CSliderCtrlEx* s : {m_positionSlider, m_controlBar.position_slider})
    if (s) s->Bind(wxEVT_MOUSEWHEEL, wheel(WheelPlace::kPositionSlider));
  // The time under the pointer over the position sliders: the clip's and the clock's.
  for (CSliderCtrlEx* s : {m_positionSlider, m_controlBar.position_slider}) {
    if (!s) continue;
    s->hover_text = [this, s](int position) -> std::string {
      const double total = ClipSeconds();
      if (total <= 0 || s->range_max <= 0 || (!m_frontPlayer && !m_rearPlayer)) return {};
      const double at = total * position / s->range_max;
      const std::string clock = ClockTextAt(at);
      // The date is beside the slider already; the clock's time of day is enough here.
      const std::string day_time = clock.size() > 11 ? clock.substr(11) : clock;
      return day_time.empty() ? FormatClipTime(at) : FormatClipTime(at) + "  " + day_time;
    };
  }
  if (const char* path = std::getenv("KAVRIN_STATE_FILE"); path && *path) {
    m_stateProbe = std::make_unique<ViewStateProbe>(this, path);
    m_stateProbe->Start(50);
  }
}

std::string CChildView::StateLine() const {
  const VideoState* p = m_frontPlayer ? m_frontPlayer : m_rearPlayer;
  const double shown = p ? p->last_shown_pts.load() : kNoPts;
  char line[256];
  std::snprintf(
      line, sizeof line, "shown=%.3f total=%.3f volume=%d muted=%d fullscreen=%d help=%d paused=%d",
      shown == kNoPts ? -1.0 : shown, ClipSeconds(), engine().volume.load(),
      engine().sound_off.load(), FullscreenChannel(), KeyboardHelpShown() ? 1 : 0, m_paused);
  return line;
}

void CChildView::DoPlayerCommand(const PlayerCommand& c) {
  if (m_changingPlayback) return;
  switch (c.action) {
    case PlayerAction::kNone:
      return;
    case PlayerAction::kSeekBy:
      SeekBySeconds(c.amount);
      return;
    case PlayerAction::kVolumeBy:
      SetVolume(SteppedVolume(m_volumeSlider ? m_volumeSlider->GetPos() : engine().volume.load(),
                              c.amount, kVolumeMax));
      return;
    case PlayerAction::kToStart:
      SeekExactly(0);
      return;
    case PlayerAction::kToEnd:
      SeekExactly(SeekTarget(ClipSeconds(), 0, ClipSeconds(), FrameSeconds()));
      return;
    case PlayerAction::kFullScreen:
      ToggleFullScreen();
      return;
    case PlayerAction::kMute:
      SetMuted(engine().sound_off.load() == 0);
      return;
    case PlayerAction::kPictureBack:
      PictureBack();
      return;
    case PlayerAction::kPictureForward:
      PictureForward();
      return;
    case PlayerAction::kHelp:
      ShowKeyboardHelp(!KeyboardHelpShown());
      return;
  }
}

double CChildView::FrameSeconds() const {
  const double d = player_frame_seconds(m_frontPlayer ? m_frontPlayer : m_rearPlayer);
  return d > 0 ? d : 1.0 / 30;
}

double CChildView::KeySeekBasis() const {
  const double shown = ShownSeconds();
  if (shown >= 0) return shown;
  if (!m_rearPlayer) return -1;
  const double rear = m_rearPlayer->last_shown_pts.load();
  return rear == kNoPts ? -1 : rear + engine().rear_offset.load();
}

void CChildView::SeekBySeconds(double delta) {
  if (!m_frontPlayer && !m_rearPlayer) return;
  SeekExactly(SeekTarget(KeySeekBasis(), delta, ClipSeconds(), FrameSeconds()));
}

void CChildView::SeekExactly(double seconds) {
  if (!m_frontPlayer && !m_rearPlayer) return;
  const auto us = static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * 1e6));
  player_seek_exact_us(m_frontPlayer, us);
  player_seek_exact_us(m_rearPlayer, us);
  const double total = ClipSeconds();
  const int max = m_positionSlider ? m_positionSlider->range_max : 0;
  if (total > 0 && max > 0)
    SetPositionSliders(static_cast<int>(std::trunc(std::min(1.0, seconds / total) * max)));
  // A paused seek shows its picture without playing on; the paused tick then follows it
  // (sliders, read-outs, map), as after a single step.
  if (m_paused == 1) m_stepRefresh = 2;
  m_lastGpsIndex = -1;
  m_mapFeed.m_lastGpsIndex = -1;
}

void CChildView::PictureBack() {
  if (!m_frontPlayer && !m_rearPlayer) return;
  if (m_paused == 0) Pause();
  const double shown = KeySeekBasis();
  if (shown <= 0) return;
  // The picture before the shown one, found by an exact seek: decoding runs forward only.
  SeekExactly(std::max(0.0, shown - FrameSeconds()));
}

void CChildView::PictureForward() {
  if (!m_frontPlayer && !m_rearPlayer) return;
  if (m_paused == 0) Pause();
  const double shown = KeySeekBasis();
  if (shown < 0) return;
  // Also an exact seek rather than a single step: the step shows whatever picture the
  // decoder had ready, which after a seek may lie further on.
  SeekExactly(SeekTarget(shown, FrameSeconds(), ClipSeconds(), FrameSeconds()));
}

void CChildView::ToggleFullScreen() {
  const int channel = FullscreenChannel();
  if (channel == 0 || channel == 1) {
    SetFullScreen(false, channel);
    return;
  }
  // The front picture, or the rear one when the clip has no front picture; as a double
  // click on that pane would.
  if (m_frontPlayer && m_frontPlayer->display_enabled.load())
    SetFullScreen(true, 0);
  else if (m_rearPlayer && m_rearPlayer->display_enabled.load())
    SetFullScreen(true, 1);
}

void CChildView::SetMuted(bool off) {
  engine().sound_off.store(off ? 1 : 0);
  if (m_volumeBox) m_volumeBox->Refresh(false);
}

bool CChildView::KeyboardHelpShown() const { return m_keyHelp && m_keyHelp->IsShown(); }

void CChildView::ShowKeyboardHelp(bool on) {
  if (!m_keyHelp || on == KeyboardHelpShown()) return;
  if (!on) {
    m_keyHelp->Hide();
    return;
  }
  static_cast<KeyboardHelpPanel*>(m_keyHelp)->Place();
  m_keyHelp->Show();
  m_keyHelp->Raise();
  m_keyHelp->Refresh();
}

}  // namespace kavrin
