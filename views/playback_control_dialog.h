#pragma once
// PlaybackControlDialog: the small skinned bar over a full-screen pane. It repeats the main
// view's transport buttons, sliders and speed read-out, hands every action to the main view
// and hides itself after five seconds without the mouse near the bottom of the screen.
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>

#include <array>
#include <functional>

#include "platform/message.h"
#include "views/control_bar_rules.h"

namespace kavrin {

class ResStorage;
class CButtonEx;
class CSliderCtrlEx;
class CStaticEx;

// The main view's operations the bar calls; the main view implements them.
class PlaybackControlTarget {
 public:
  virtual ~PlaybackControlTarget() = default;
  virtual void PlayPrevious() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop(bool show_play) = 0;
  virtual void StepFrame() = 0;
  virtual void PlayNext() = 0;
  virtual void ShowCaptureMenu() = 0;
  virtual void OpenDefog() = 0;
  virtual int SetFullScreen(bool on, int channel) = 0;
  // The rectangle a full-screen pane covers; empty until the view has measured it.
  virtual wxRect FullScreenPaneArea() const { return {}; }
};

// Control ids of the bar.
enum : int {
  IDC_BAR_BACKGROUND = 23002,
  IDC_BAR_PREVIOUS = 23003,
  IDC_BAR_PLAY = 23004,
  IDC_BAR_PAUSE = 23005,
  IDC_BAR_STOP = 23006,
  IDC_BAR_STEP = 23007,
  IDC_BAR_NEXT = 23008,
  IDC_BAR_CAPTURE = 23009,
  IDC_BAR_DEFOG = 23010,
  IDC_BAR_POSITION = 23011,
  IDC_BAR_VOLUME = 23012,
  IDC_BAR_SPEED = 23013,
  IDC_BAR_SPEED_VALUE = 23014,
  IDC_BAR_SPEED_LABEL = 23015,
  IDC_BAR_KMH = 23016,
  IDC_BAR_MPH = 23017,
};

class PlaybackControlDialog : public wxDialog, public wxEventFilter {
 public:
  // Dialog template 167, in dialog units.
  static constexpr int kTemplateId = 167;
  static constexpr int kTemplateWidth = 241;
  static constexpr int kTemplateHeight = 52;
  static constexpr int kHideDelayMs = 5000;

  PlaybackControlDialog();
  ~PlaybackControlDialog() override;

  // Creates the bar hidden. `owner` is the main view: it receives the forwarded slider
  // moves, and it is the command target when it implements PlaybackControlTarget.
  bool Create(int template_id, wxWindow* owner);
  // The same, with the skin BuildControls builds from.
  bool Create(int template_id, wxWindow* owner, const ResStorage* bar_skin);
  // Creates the controls from the skin; 0 when no skin is set. Once built, later calls
  // only return 1.
  int BuildControls(int volume, int speed_step);
  // Centres the bar on the bottom edge of the full-screen area.
  void PlaceForFullScreen();
  void ShowSpeed(int value);
  // The main view's position, volume and speed sliders, the sources of forwarded moves.
  void SetViewSliders(wxWindow* position, wxWindow* volume, wxWindow* speed);
  // Showing starts the hide timer, hiding stops it.
  bool Show(bool show = true) override;

  // The full-screen rectangle of the shell, or the owner's monitor before it was measured.
  wxRect FullScreenArea() const;
  // The hide timer's work (public so that tests can run it without waiting).
  void OnHideTimer();
  bool hide_timer_running() const { return hide_timer.IsRunning(); }

  const ResStorage* skin = nullptr;
  wxWindow* owner = nullptr;
  PlaybackControlTarget* target = nullptr;
  wxTimer hide_timer;
  int hide_delay_ms = kHideDelayMs;
  std::array<WindowHandle, 3> view_sliders{};
  int speed_value = -1;
  // Where the pointer is, in screen coordinates; tests replace it.
  std::function<wxPoint()> cursor_position;

  CStaticEx* background = nullptr;
  CButtonEx* previous_button = nullptr;
  CButtonEx* play_button = nullptr;
  CButtonEx* pause_button = nullptr;
  CButtonEx* stop_button = nullptr;
  CButtonEx* step_button = nullptr;
  CButtonEx* next_button = nullptr;
  CButtonEx* capture_button = nullptr;
  CButtonEx* defog_button = nullptr;
  CSliderCtrlEx* position_slider = nullptr;
  CSliderCtrlEx* volume_slider = nullptr;
  CSliderCtrlEx* speed_slider = nullptr;
  CStaticEx* speed_readout = nullptr;
  CStaticEx* kmh_unit = nullptr;
  CStaticEx* mph_unit = nullptr;
  CStaticEx* speed_label = nullptr;

 protected:
  int FilterEvent(wxEvent& event) override;

 private:
  bool OwnsWindow(const wxWindow* window) const;
  void RestartHideTimer();
  void OnCommand(wxCommandEvent& event);
  void OnScroll(wxCommandEvent& event);
  // Key handling ahead of the dialog's own; true when the key is used up.
  bool PreTranslateKey(const wxKeyEvent& event, wxEventType type);
  CButtonEx* MakeButton(int id, std::uint32_t component, const wxPoint& origin);
  CStaticEx* MakeStatic(int id, std::uint32_t component, const wxPoint& origin);
  CSliderCtrlEx* MakeSlider(int id, std::uint32_t component, std::uint32_t images,
                            const wxPoint& origin);
};

}  // namespace kavrin
