/*
 * Shows a skinned bar of playback controls over the full-screen picture and hides it again after a
 * time without use. Create makes the bare window, BuildControls fills it from the skin,
 * PlaceForFullScreen positions it and Show starts the hide timer. Button clicks go to the target
 * as direct calls, while slider moves are sent to the owner as if the view's own sliders had
 * moved. An application-wide event filter watches keys and mouse motion over the bar, and motion,
 * clicks and slider moves that reach the bar keep it from hiding.
 */
#include "views/playback_control_dialog.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <algorithm>

#include "engine/engine_shared.h"
#include "engine/view_window.h"
#include "platform/log.h"
#include "skin/button_ex.h"
#include "skin/colour.h"
#include "skin/res_storage.h"
#include "skin/skin_messages.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"

namespace kavrin {

namespace {

// These numbers look up rectangles and bitmaps in the skin. COMP_VIEW_SPEED_SLIDER has no control
// of its own here: it lends its images to the bar's speed slider.
enum : std::uint32_t {
  COMP_BACKGROUND = 0x10000001,
  COMP_VIEW_SPEED_SLIDER = 0x10000009,
  COMP_PREVIOUS = 0x10000040,
  COMP_PLAY = 0x10000041,
  COMP_PAUSE = 0x10000042,
  COMP_STOP = 0x10000043,
  COMP_STEP = 0x10000044,
  COMP_NEXT = 0x10000045,
  COMP_CAPTURE = 0x10000046,
  COMP_DEFOG = 0x10000047,
  COMP_POSITION = 0x10000048,
  COMP_VOLUME = 0x10000049,
  COMP_SPEED = 0x1000004a,
  COMP_SPEED_LABEL = 0x1000004b,
  COMP_KMH = 0x1000002c,
  COMP_MPH = 0x1000002d,
  COMP_SPEED_VALUE = 0x1000005e,
};

constexpr COLORREF kReadoutColour = 0xFFEC8D;  // red 141, green 236, blue 255

wxRect ToWx(const Rect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }

}  // namespace

PlaybackControlDialog::PlaybackControlDialog() {
  hide_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnHideTimer(); });
  wxEvtHandler::AddFilter(this);
}

PlaybackControlDialog::~PlaybackControlDialog() {
  // The filter list holds a plain pointer to this object, so wxWidgets would go on calling it
  // after destruction.
  wxEvtHandler::RemoveFilter(this);
  hide_timer.Stop();
}

bool PlaybackControlDialog::Create(int template_id, wxWindow* owner_window,
                                   const ResStorage* bar_skin) {
  // Only the pointer is kept, and BuildControls and PlaceForFullScreen use it later, so the skin
  // must outlive the bar. Without one, BuildControls makes nothing and returns 0.
  skin = bar_skin;
  return Create(template_id, owner_window);
}

bool PlaybackControlDialog::Create(int template_id, wxWindow* owner_window) {
  if (template_id != kTemplateId) return false;
  owner = owner_window;
  // A target set beforehand is kept. Otherwise the owner serves if it implements the interface; if
  // not, target stays null and the buttons do no more than restart the hide timer.
  if (!target) target = dynamic_cast<PlaybackControlTarget*>(owner_window);
  if (!wxDialog::Create(owner_window, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                        wxBORDER_NONE | wxFRAME_NO_TASKBAR))
    return false;
  SetBackgroundColour(*wxBLACK);
  SetSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));
  Bind(wxEVT_BUTTON, &PlaybackControlDialog::OnCommand, this, 23001, 23500);
  Bind(EVT_SKIN_HSCROLL, &PlaybackControlDialog::OnScroll, this);
  // A close request is the window manager's Alt+F4: it belongs to the main window.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // Default handling takes over when the close cannot be refused or there is no other main
    // window to pass it to.
    if (!e.CanVeto() || !main || main == this) {
      e.Skip();
      return;
    }
    e.Veto();
    main->Close();
  });
  return true;
}

bool PlaybackControlDialog::Show(bool show) {
  const bool changed = wxDialog::Show(show);
  // Start on a running timer begins the delay anew, so showing a bar that is already visible also
  // extends its time.
  if (show)
    hide_timer.Start(hide_delay_ms);
  else
    hide_timer.Stop();
  return changed;
}

// The origin is the background component's corner in the skin. The button becomes a child of the
// background, so background must exist before this is called; its events come back through
// notify_window.
CButtonEx* PlaybackControlDialog::MakeButton(int id, std::uint32_t component,
                                             const wxPoint& origin) {
  auto* b = new CButtonEx;
  b->Create(background, id, ToWx(skin->GetComponentRect(component, origin.x, origin.y)));
  b->notify_window = this;
  b->SetBitmaps(skin->GetComponentBitmaps(component));
  return b;
}

CStaticEx* PlaybackControlDialog::MakeStatic(int id, std::uint32_t component,
                                             const wxPoint& origin) {
  auto* s = new CStaticEx;
  // Pictures and texts lie on the bar's background; magenta in them shows it.
  s->style_flags |= BASE_ASK_BACKGROUND;
  s->Create(background, id, ToWx(skin->GetComponentRect(component, origin.x, origin.y)));
  s->notify_window = this;
  s->SetBitmaps(skin->GetComponentBitmaps(component));
  return s;
}

CSliderCtrlEx* PlaybackControlDialog::MakeSlider(int id, std::uint32_t component,
                                                 std::uint32_t images, const wxPoint& origin) {
  auto* s = new CSliderCtrlEx;
  s->Create(background, id, ToWx(skin->GetComponentRect(component, origin.x, origin.y)));
  s->notify_window = this;
  std::vector<wxBitmap> five = skin->GetComponentBitmaps(images);
  if (images != component) {
    // Thumb images from the other component; the track from the slider's own when it has one.
    const std::vector<wxBitmap> own = skin->GetComponentBitmaps(component);
    // After the resize there are five entries whatever the skin returned, so a missing picture is
    // an invalid bitmap and not an access past the end. The track of the lending component stays
    // when the slider has none of its own.
    five.resize(5);
    if (own.size() > CSliderCtrlEx::BLANK && own[CSliderCtrlEx::BLANK].IsOk())
      five[CSliderCtrlEx::BLANK] = own[CSliderCtrlEx::BLANK];
  }
  s->SetBitmaps(five);
  return s;
}

int PlaybackControlDialog::BuildControls(int volume, int speed_step) {
  if (!skin) return 0;
  // The controls are built once; a later call succeeds but ignores its volume and speed_step.
  if (background) return 1;
  const Rect bg = skin->GetComponentRect(COMP_BACKGROUND);
  const wxPoint origin(bg.left, bg.top);
  SetClientSize(bg.width(), bg.height());

  // Made first because the other controls are created as its children.
  background = new CStaticEx;
  background->style_flags |= BASE_CACHE_BACKGROUND;
  background->Create(this, IDC_BAR_BACKGROUND, wxRect(0, 0, bg.width(), bg.height()));
  background->notify_window = this;
  background->SetBitmaps(skin->GetComponentBitmaps(COMP_BACKGROUND));

  previous_button = MakeButton(IDC_BAR_PREVIOUS, COMP_PREVIOUS, origin);
  play_button = MakeButton(IDC_BAR_PLAY, COMP_PLAY, origin);
  pause_button = MakeButton(IDC_BAR_PAUSE, COMP_PAUSE, origin);
  stop_button = MakeButton(IDC_BAR_STOP, COMP_STOP, origin);
  step_button = MakeButton(IDC_BAR_STEP, COMP_STEP, origin);
  next_button = MakeButton(IDC_BAR_NEXT, COMP_NEXT, origin);
  capture_button = MakeButton(IDC_BAR_CAPTURE, COMP_CAPTURE, origin);
  defog_button = MakeButton(IDC_BAR_DEFOG, COMP_DEFOG, origin);

  position_slider = MakeSlider(IDC_BAR_POSITION, COMP_POSITION, COMP_POSITION, origin);
  position_slider->SetRange(0, 100);
  volume_slider = MakeSlider(IDC_BAR_VOLUME, COMP_VOLUME, COMP_VOLUME, origin);
  volume_slider->SetRange(0, kVolumeMax);
  volume_slider->SetPos(std::clamp(volume, 0, kVolumeMax));
  speed_slider = MakeSlider(IDC_BAR_SPEED, COMP_SPEED, COMP_VIEW_SPEED_SLIDER, origin);
  speed_slider->SetRange(0, kSpeedStepMax);
  // The slider and the label below both take the clamped step, so they agree even when the
  // caller's value is out of range.
  const int step = std::clamp(speed_step, 0, kSpeedStepMax);
  speed_slider->SetPos(step);

  speed_readout = MakeStatic(IDC_BAR_SPEED_VALUE, COMP_SPEED_VALUE, origin);
  speed_readout->style_flags |= STATIC_TEXT;
  speed_readout->font_face = "Arial Bold";
  speed_readout->font_size = 190;
  speed_readout->text_colour = kReadoutColour;
  speed_readout->text_format = DT_SINGLELINE | DT_VCENTER;
  speed_readout->SetLabel(FormatSpeedReadout(-1));

  kmh_unit = MakeStatic(IDC_BAR_KMH, COMP_KMH, origin);
  mph_unit = MakeStatic(IDC_BAR_MPH, COMP_MPH, origin);

  speed_label = MakeStatic(IDC_BAR_SPEED_LABEL, COMP_SPEED_LABEL, origin);
  speed_label->style_flags |= STATIC_TEXT;
  speed_label->font_face = "Arial Bold";
  speed_label->font_size = 80;
  speed_label->text_colour = kReadoutColour;
  speed_label->text_format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  speed_label->SetLabel(FormatSpeedLabel(step));
  return 1;
}

// Picks the area the bar belongs to: the target's pane when it has a size, else the whole display
// that holds the owner, or the bar itself without an owner. A window on no display falls back to
// display 0.
wxRect PlaybackControlDialog::FullScreenArea() const {
  if (target) {
    const wxRect pane = target->FullScreenPaneArea();
    if (pane.width > 0 && pane.height > 0) return pane;
  }
  int index = wxDisplay::GetFromWindow(owner ? owner : this);
  if (index == wxNOT_FOUND) index = 0;
  return wxDisplay(static_cast<unsigned>(index)).GetGeometry();
}

void PlaybackControlDialog::PlaceForFullScreen() {
  const wxRect area = FullScreenArea();
  wxSize size = GetSize();
  // Once the controls exist, the skin's background gives the size; before that the window keeps
  // the one it has.
  if (skin && background) {
    const Rect bg = skin->GetComponentRect(COMP_BACKGROUND);
    size = wxSize(bg.width(), bg.height());
  }
  const BarPoint p =
      FullScreenBarPosition(BarArea{area.x, area.y, area.width, area.height}, size.x, size.y);
  SetSize(p.x, p.y, size.x, size.y);
}

void PlaybackControlDialog::ShowSpeed(int value) {
  // Stored even before the controls exist; only the label needs them.
  speed_value = value;
  if (!speed_readout) return;
  speed_readout->SetLabel(FormatSpeedReadout(value));
  speed_readout->Refresh(false);
}

void PlaybackControlDialog::SetViewSliders(wxWindow* position, wxWindow* volume, wxWindow* speed) {
  // The order position, volume, speed must match the indexes in OnScroll. Handles are kept instead
  // of pointers and looked up again at each scroll; 0 stands for a slider that was not given.
  view_sliders = {position ? RegisterWindow(position) : 0, volume ? RegisterWindow(volume) : 0,
                  speed ? RegisterWindow(speed) : 0};
}

void PlaybackControlDialog::RestartHideTimer() {
  // A hidden bar must not get a running timer, since only showing it should start one.
  if (IsShown()) hide_timer.Start(hide_delay_ms);
}

void PlaybackControlDialog::OnHideTimer() {
  const wxRect area = FullScreenArea();
  const wxPoint cursor = cursor_position ? cursor_position() : wxGetMousePosition();
  // Only the cursor's height counts. The timer repeats, so a bar that stays is tested again after
  // another delay, and Hide stops the timer through Show(false).
  if (BarHidesAt(BarArea{area.x, area.y, area.width, area.height}, cursor.y)) Hide();
}

void PlaybackControlDialog::OnCommand(wxCommandEvent& event) {
  RestartHideTimer();
  if (!target) return;
  switch (BarActionForCommand(event.GetId())) {
    case BarAction::PlayPrevious:
      target->PlayPrevious();
      break;
    case BarAction::Play:
      target->Play();
      break;
    case BarAction::Pause:
      target->Pause();
      break;
    case BarAction::Stop:
      target->Stop(false);
      break;
    case BarAction::StepFrame:
      target->StepFrame();
      break;
    case BarAction::PlayNext:
      target->PlayNext();
      break;
    case BarAction::ShowCaptureMenu:
      target->ShowCaptureMenu();
      break;
    case BarAction::OpenDefog:
      target->OpenDefog();
      break;
    case BarAction::None:
      break;
  }
}

void PlaybackControlDialog::OnScroll(wxCommandEvent& event) {
  event.Skip();
  int index;
  switch (event.GetId()) {
    case IDC_BAR_POSITION:
      index = 0;
      break;
    case IDC_BAR_VOLUME:
      index = 1;
      break;
    case IDC_BAR_SPEED:
      index = 2;
      break;
    default:
      return;
  }
  // The low 16 bits carry the scroll code. The whole number is forwarded further down, so the
  // upper bits reach the owner unchanged: 0x00320005 is tested as code 5 and passed on as
  // 0x00320005.
  const int code = event.GetInt() & 0xFFFF;
  if (!BarForwardsScroll(static_cast<BarSlider>(index), code) || !owner) return;
  wxWindow* source = WindowFromHandle(view_sliders[index]);
  if (!source) return;
  // Id and event object are those of the view's slider, so the owner handles the move as if it
  // came from there. ProcessEvent runs the handler before it returns.
  wxCommandEvent forward(EVT_SKIN_HSCROLL, source->GetId());
  forward.SetEventObject(source);
  forward.SetInt(event.GetInt());
  owner->GetEventHandler()->ProcessEvent(forward);
}

bool PlaybackControlDialog::OwnsWindow(const wxWindow* window) const {
  if (!window) return false;
  if (window == this) return true;
  // Controls nested at any depth count as the bar's own, but a separate top-level window opened
  // from it does not.
  return wxGetTopLevelParent(const_cast<wxWindow*>(window)) == this;
}

// wxWidgets calls this for events of the whole application before their handlers, so the type is
// tested first and events of other windows pass untouched. Motion restarts the timer and still
// goes on to its window.
int PlaybackControlDialog::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP && type != wxEVT_CHAR_HOOK &&
      type != wxEVT_MOTION)
    return Event_Skip;
  if (!OwnsWindow(wxDynamicCast(event.GetEventObject(), wxWindow))) return Event_Skip;
  if (type == wxEVT_MOTION) {
    RestartHideTimer();
    return Event_Skip;
  }
  // The three types left are all sent as wxKeyEvent, which makes the cast valid. Event_Processed
  // ends the handling of that key.
  return PreTranslateKey(static_cast<wxKeyEvent&>(event), type) ? Event_Processed : Event_Skip;
}

// Returns true when the key is consumed. Space and Escape act on release and are still passed on;
// Enter, Escape and Alt+F4 are consumed on the press.
bool PlaybackControlDialog::PreTranslateKey(const wxKeyEvent& event, wxEventType type) {
  const int key = event.GetKeyCode();
  if (type == wxEVT_KEY_UP) {
    if (key == WXK_SPACE) {
      if (const WindowHandle view = ViewWindow()) SendWindowMessage(view, WM_TOGGLE_PLAY, 0, 0);
      LogDebug("VK_SPACE!!!!!!!!!!!!!!!!\n");
    } else if (key == WXK_ESCAPE) {
      // Only channels 0 and 1 are taken out of full screen; with another value the key does
      // nothing here.
      const int channel = FullscreenChannel();
      if ((channel == 0 || channel == 1) && target) target->SetFullScreen(false, channel);
      LogDebug("VK_ESCAPE!!!!!!!!!!!!!!!!\n");
    }
    return false;
  }
  // Key-down, seen first as the char hook.
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) return true;
  // Consumed even when there is no other main window to close, so Alt+F4 does not go on to the
  // bar's controls.
  if (key == WXK_F4 && event.AltDown() && !event.ControlDown() && !event.ShiftDown()) {
    wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (main && main != this) main->Close();
    return true;
  }
  return false;
}

}  // namespace kavrin
