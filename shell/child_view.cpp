/*
 * Runs the main screen: two video panes, the skinned controls around them, and the sensor, map,
 * playlist and defog windows beside it. Create sets these up in a fixed order: panes, skin,
 * companion windows, controls, event bindings, and finally the search for a card. From then on,
 * buttons, menus, sliders, timers and window messages drive it, with the slider paths meeting in
 * HandleScroll. BuildControls stores the skin's rectangles and Relayout computes the places from
 * them and the current size. The destructor saves the slider positions, then ends playback, the
 * engine and the companion windows in that order.
 */
#include "shell/child_view.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <tuple>

#include "defog/defog_dlg.h"
#include "engine/coordination.h"
#include "engine/player.h"
#include "engine/view_window.h"
#include "library/string_ids.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/message_wx.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "shell/shell_shared.h"
#include "shell/view_rules.h"
#include "skin/button_ex.h"
#include "skin/res_storage.h"
#include "skin/resource_library.h"
#include "skin/skin_components.h"
#include "skin/skin_messages.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "views/control_bar_rules.h"
#include "views/loading_dialogs.h"
#include "views/map_bg_dlg.h"
#include "views/map_browser.h"
#include "views/map_dlg.h"
#include "views/playlist_dlg.h"
#include "views/sensor_dlg.h"

namespace kavrin {

namespace {
constexpr char kSkinDamaged[] = "The resource file is damaged!! Please re-install the software.";
const COLORREF kSpeedColour = RGB(141, 236, 255);
const COLORREF kReadoutColour = RGB(196, 206, 216);

wxRect ToWx(const Rect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }
// The right and bottom edges of a Rect lie one past the last pixel: x 10 with width 5 gives right
// 15, where wxRect::GetRight would say 14.
Rect FromWx(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }
}  // namespace

// The timers only get their owner and id here; OnTimer tells them apart by that id.
CChildView::CChildView() {
  m_playTimer.SetOwner(this, TIMER_PLAY);
  m_screenSaverTimer.SetOwner(this, TIMER_SCREEN_SAVER);
  m_sensorTimer.SetOwner(this, TIMER_SENSOR_PLACE);
  m_mapTimer.SetOwner(this, TIMER_MAP_PLACE);
  m_playlistTimer.SetOwner(this, TIMER_PLAYLIST_PLACE);
}

CChildView::~CChildView() {
  m_stateProbe.reset();
  m_playerKeys.reset();
  // False for a view that had no resource library or whose window or handle could not be made;
  // such a view has no engine or settings to wind up, and only its handle is unregistered.
  if (m_started) {
    // The settings first, then playback, the engine and the windows.
    if (m_volumeSlider) WriteSetting("Volume", m_volumeSlider->GetPos());
    if (m_speedSlider) WriteSetting("Speed", m_speedSlider->GetPos());
    m_playTimer.Stop();
    m_screenSaverTimer.Stop();
    m_screenSaverInhibitor.Release();
    player_close(m_playback.front);
    player_close(m_playback.rear);
    m_playback.front = m_playback.rear = nullptr;
    player_engine_shutdown();
    // Create gave the engine this function for posting to m_handle. It is withdrawn after the
    // engine's shutdown and before the handle is unregistered below.
    engine().post_message.store(nullptr);
    if (CBaseWnd::MainView() == this) CBaseWnd::SetMainView(nullptr);
    if (m_satellites.playlist) m_satellites.playlist->Destroy();
    if (m_satellites.sensor) m_satellites.sensor->Destroy();
    if (m_satellites.map_frame) m_satellites.map_frame->Destroy();
    if (m_satellites.defog) m_satellites.defog->Destroy();
  }
  UnregisterWindow(m_handle);
}

// Returns false when the window or its handle cannot be made. A damaged skin does not come back to
// the caller at all: it ends the process after a message.
bool CChildView::Create(wxWindow* parent, wxWindowID id) {
  if (!wxWindow::Create(parent, id, wxDefaultPosition, parent->GetClientSize(),
                        wxBORDER_NONE | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS))
    return false;
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  // Together with the empty erase handler below, this keeps wxWidgets from clearing the background
  // before a paint, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_handle = RegisterWindow(this);
  if (m_handle == 0) return false;
  Bind(EVT_WINDOW_MESSAGE, &CChildView::OnWindowMessage, this);
  Bind(wxEVT_PAINT, &CChildView::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  if (!shell_shared.resource_library) return true;  // a frame without the program around it

  // The panes first: the engine starts with their windows.
  m_frontPane.Create(this);
  m_frontPane.m_view = this;
  m_frontPane.m_channel = 0;
  m_rearPane.Create(this);
  m_rearPane.m_view = this;
  m_rearPane.m_channel = 1;
  // The handle and the posting function are stored before the deferred player_engine_init can run,
  // so they are in place when the engine starts.
  engine().view_window.store(m_handle);
  engine().post_message.store(&PostWindowMessage);
  // The engine starts from the skin's loading window's event loop: before the skin loads,
  // inside the wait the window keeps before its work rather than ahead of it.
  m_started = true;
  CallAfter([this] { player_engine_init(m_frontPane.NativeId(), m_rearPane.NativeId()); });
  // The map browser's module (the web engine's libraries) as well, for the map window that
  // makes its browser in the card's loading window; that window says so if it did not load.
  CallAfter([] {
    MapBrowserModule module;
    std::string why;
    LoadMapBrowserModule(&module, &why);
  });

  m_skin = std::make_unique<ResStorage>(shell_shared.resource_library);
  {
    LoadingMsgDlg loading(nullptr, m_skin.get());
    // Both conditions count: the dialog must end with OK and the skin must report itself loaded.
    // Otherwise the program cannot go on, as the controls below take their places and pictures
    // from the skin.
    if (loading.ShowModal() != wxID_OK || !m_skin->loaded()) {
      // The fixed text, then what is damaged, so that a re-install is not the only clue.
      std::string what = m_skin->damage();
      while (!what.empty() && what.back() == '\n') what.pop_back();
      ShowMessageBox(what.empty() ? std::string(kSkinDamaged)
                                  : std::string(kSkinDamaged) + "\n\n" + what);
      // std::exit does not unwind the stack, so the engine is shut down by hand here instead of
      // being left to the destructor.
      player_engine_shutdown();
      std::exit(1);
    }
  }
  // Look and String pass this on, so it has to be set before the first companion window is made.
  m_languageId = static_cast<std::uint16_t>(m_skin->language);
  CBaseWnd::SetMainView(this);
  CBaseWnd::SetDefaultModule(shell_shared.resource_library);
  m_dataDir.string_loader = [](int string_id, std::uint16_t language) {
    return shell_shared.resource_library
               ? shell_shared.resource_library->LoadString(string_id, language)
               : std::string();
  };

  // Comes before BuildControls, which needs the map window's height to place the frame on the
  // screen.
  BuildSecondaryWindows();
  m_mapFeed.m_lastGpsIndex = -1;

  // The destructor writes these two names back from the sliders, so the spelling must match there.
  // A stored value out of range ends at the nearest bound in MakeSlider.
  const int volume = ReadSetting("Volume", kDefaultVolume);
  const int speed = ReadSetting("Speed", kDefaultSpeed);
  m_keepPictureShape = ReadSetting(kKeepPictureShapeSetting, 0) == 1;
  // The engine's flag has the opposite sense of the setting: keeping the picture's shape passes 0,
  // filling the window passes 1.
  player_set_fill_window(m_keepPictureShape ? 0 : 1);
  // The view is the bar's command target: it implements PlaybackControlTarget.
  m_controlBar.Create(PlaybackControlDialog::kTemplateId, this, m_skin.get());
  // The control bar is built before the view's own controls because BuildControls sets the
  // visibility of the bar's km/h and mph units.
  m_controlBar.BuildControls(volume, speed);
  BuildControls(volume, speed);
  // Has to follow BuildControls, which creates the three sliders; before it the pointers do not
  // refer to them.
  m_controlBar.SetViewSliders(m_positionSlider, m_volumeSlider, m_speedSlider);
  // BuildControls has already registered the position slider, so its existing handle is reused;
  // registering is only the fallback when no handle is found.
  if (m_satellites.map_frame)
    m_satellites.map_frame->ConnectView(m_handle, HandleOfWindow(m_positionSlider)
                                                      ? HandleOfWindow(m_positionSlider)
                                                      : RegisterWindow(m_positionSlider));
  InitDriveRoute();
  InitRearSync();

  m_satellites.defog = new DefogDlg(Look(), this);
  m_satellites.defog->Create(this);

  m_satellites.playlist = new PlaylistDlg(Look(), this);
  m_satellites.playlist->Create(this);
  m_satellites.playlist->BuildControls();
  m_satellites.playlist->DockBelowOwner(ALIGN_CENTRE);
  m_satellites.playlist->Show();
  if (m_playlistButton) m_playlistButton->Hide();
  InstallLoadingDropHandlers(nullptr, this);

  m_dataDir.language_id = m_languageId;
  ShowSpeed(-1);
  // The sensor, map and playlist windows were shown while being set up and docked; they are hidden
  // again before the card is looked for.
  if (m_satellites.sensor) m_satellites.sensor->Hide();
  if (m_satellites.map_frame) m_satellites.map_frame->Hide();
  m_satellites.playlist->Hide();

  Bind(wxEVT_BUTTON, &CChildView::OnButton, this, kFirstButtonCommand, kLastButtonCommand);
  // Two id ranges lead to OnMenu, the plain command ids and their MenuItemId counterparts. A new
  // menu command must lie between ID_KIND_NORMAL and ID_PRINT_SNAPSHOT to be caught.
  Bind(wxEVT_MENU, &CChildView::OnMenu, this, ID_KIND_NORMAL, ID_PRINT_SNAPSHOT);
  Bind(wxEVT_MENU, &CChildView::OnMenu, this, MenuItemId(ID_KIND_NORMAL),
       MenuItemId(ID_PRINT_SNAPSHOT));
  Bind(EVT_SKIN_HSCROLL, &CChildView::OnScroll, this);
  Bind(wxEVT_TIMER, &CChildView::OnTimer, this);
  // Bound after BuildControls has sized the view, so the first layout comes from the Relayout at
  // the end of BuildControls and later ones from size events.
  Bind(wxEVT_SIZE, &CChildView::OnSize, this);
  Bind(EVT_SKIN_HANDLE_MOVE,
       [this](SkinHandleEvent& e) { OnHandleMove(e.hit_code, e.screen_pos); });
  Bind(EVT_SKIN_HANDLE_UP, [this](SkinHandleEvent&) { OnHandleUp(); });
  // Returning without Skip ends the handling of the key press. Escape and the keys taken by
  // HandleRearSyncKey stop here, while the others go on to the focused control.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // Escape acts on its release; the skinned controls swallow Enter and Escape anyway.
    if (e.GetKeyCode() == WXK_ESCAPE) return;
    if (HandleRearSyncKey(e)) return;
    e.Skip();
  });
  // Skip comes first so that the release also reaches other handlers, whatever is decided here. A
  // channel other than 0 or 1 leaves Escape without effect.
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
    e.Skip();
    if (e.GetKeyCode() != WXK_ESCAPE) return;
    const int channel = FullscreenChannel();
    if (channel == 0 || channel == 1) SetFullScreen(false, channel);
  });

  BindPieceCommands();
  InitPlayerKeys();

  // Sent last, when the windows, controls and bindings above are in place; OnWindowMessage answers
  // it with DetectCard.
  SendWindowMessage(m_handle, WM_DETECT_CARD, 0, 0);
  return true;
}

// Makes the sensor window, docked to the left, and the map window, docked to the right. Needs
// m_skin and m_languageId, which Look hands to both.
void CChildView::BuildSecondaryWindows() {
  m_satellites.sensor = new SensorDlg(Look());
  m_satellites.sensor->Create(this);
  m_satellites.sensor->SetupSensorWindow();
  m_satellites.sensor->DockBelowOwner(ALIGN_LEFT);
  m_satellites.sensor->Show();

  m_satellites.map_frame = new MapBGDlg(Look(), ReadMapTileSettings(RegistryStore::User()));
  // The browser is made while the card's loading window waits before its work, not on the
  // way to the first picture.
  m_satellites.map_frame->m_browserLater = true;
  m_satellites.map_frame->Create(this);
  m_satellites.map_frame->SetupMapFrame();
  m_satellites.map_frame->DockBelowOwner(ALIGN_RIGHT);
  m_satellites.map_frame->Show();
}

// The context holds a bare pointer to the skin, which m_skin keeps owning, so it must not be used
// after m_skin is gone.
SkinContext CChildView::Look() const {
  return {m_skin.get(), shell_shared.resource_library, m_languageId};
}

std::string CChildView::String(int id) const {
  return shell_shared.resource_library ? shell_shared.resource_library->LoadString(id, m_languageId)
                                       : std::string();
}

// ---------------------------------------------------------------------------------------------
// Controls

CButtonEx* CChildView::MakeButton(int id, std::uint32_t component, wxWindow* parent,
                                  const Rect& parent_rect) {
  // The parent window owns the control and deletes it along with itself, so the view keeps a plain
  // pointer and must not delete it. The same holds for the statics and sliders below.
  auto* b = new CButtonEx;
  // The parent's corner is passed along because Create expects a place in the parent's
  // coordinates, not in those of the whole skin.
  const Rect r = m_skin->GetComponentRect(component, parent_rect.left, parent_rect.top);
  b->notify_window = this;
  b->Create(parent, id, ToWx(r), wxWANTS_CHARS | wxTAB_TRAVERSAL);
  b->SetBitmaps(m_skin->GetComponentBitmaps(component));
  return b;
}

CStaticEx* CChildView::MakeStatic(int id, std::uint32_t component, wxWindow* parent,
                                  const Rect& parent_rect, unsigned edge_mask,
                                  std::uint32_t style) {
  auto* s = new CStaticEx;
  const Rect r = m_skin->GetComponentRect(component, parent_rect.left, parent_rect.top);
  s->style_flags |= style;
  s->edge_mask = edge_mask;
  // Any of the low four bits makes the static a drag handle acting on the frame. 0xB for the
  // bottom panel does so; 0x100000 for the divider has none of them set, so the divider gets no
  // handle.
  if (edge_mask & 0xF) {
    s->style_flags |= STATIC_HANDLE;
    s->target_window = GetParent();
  }
  s->notify_window = this;
  s->Create(parent, id, ToWx(r));
  s->SetBitmaps(m_skin->GetComponentBitmaps(component));
  return s;
}

CSliderCtrlEx* CChildView::MakeSlider(int id, std::uint32_t component, wxWindow* parent,
                                      const Rect& parent_rect, int max, int pos) {
  auto* s = new CSliderCtrlEx;
  const Rect r = m_skin->GetComponentRect(component, parent_rect.left, parent_rect.top);
  s->notify_window = this;
  s->Create(parent, id, ToWx(r));
  s->SetBitmaps(m_skin->GetComponentBitmaps(component));
  s->SetRange(0, max);
  // The range is set before the position. With a maximum of 100, a stored 150 becomes 100 and -1
  // becomes 0; `max` must not be negative, or std::clamp has no valid range.
  s->SetPos(std::clamp(pos, 0, max));
  return s;
}

// Sizes the frame to the skin, records the skin's rectangles, creates the controls parent before
// child and lets Relayout place them. Needs the loaded skin, and the map window if there is to be
// one.
void CChildView::BuildControls(int volume, int speed) {
  using namespace skin_id;
  const Rect main = m_skin->GetComponentRect(kMainWindow);
  const int W = main.width(), H = main.height();
  const int map_h = m_satellites.map_frame ? m_satellites.map_frame->GetSize().y : 0;
  // Centres the frame: on a screen 1920 wide, a skin 1280 wide starts at 320. One as wide as the
  // screen or wider starts at 0.
  m_placeX = W < shell_shared.screen_width ? (shell_shared.screen_width - W) / 2 : 0;
  // The map's height is taken off as well, so that the frame and a map below it are centred
  // together: 1080 - 700 - 200 leaves 180, giving 90. With a map 400 high the result is -10, which
  // the next line raises to 0 so that the title bar stays reachable.
  m_placeY = H < shell_shared.screen_height ? (shell_shared.screen_height - H - map_h) / 2 : 0;
  m_placeY = std::max(0, m_placeY);
  shell_shared.skin_width = W;
  shell_shared.skin_height = H;
  // The skin's own size is also the smallest the frame may have; the layout starts from rectangles
  // drawn for that size.
  GetParent()->SetMinSize(wxSize(W, H));
  GetParent()->SetSize(m_placeX, m_placeY, W, H);
  SetSize(0, 0, W, H);

  m_skinRects.front = m_skin->GetComponentRect(kFrontPane);
  m_skinRects.rear = m_skin->GetComponentRect(kRearPane);
  m_frontPane.SetSize(ToWx(m_skinRects.front));
  m_rearPane.SetSize(ToWx(m_skinRects.rear));
  m_skinRects.title = m_skin->GetComponentRect(kTitleBar);
  m_skinRects.left = m_skin->GetComponentRect(kLeftBorder);
  m_skinRects.divider = m_skin->GetComponentRect(kDivider);
  m_skinRects.right = m_skin->GetComponentRect(kRightBorder);
  m_skinRects.bottom = m_skin->GetComponentRect(kBottomPanel);

  const Rect origin{};
  // GTK stacks sibling windows in creation order, so the full-height divider and borders come
  // before the title bar that covers their tops.
  m_leftBorder = MakeStatic(IDC_LEFT_BORDER, kLeftBorder, this, origin, 1, STATIC_TILE_VERTICAL);
  m_divider = MakeStatic(IDC_DIVIDER, kDivider, this, origin, 0x100000, STATIC_TILE_VERTICAL);
  m_rightBorder = MakeStatic(IDC_RIGHT_BORDER, kRightBorder, this, origin, 2, STATIC_TILE_VERTICAL);
  m_bottomPanel = MakeStatic(IDC_BOTTOM_PANEL, kBottomPanel, this, origin, 0xB, STATIC_THREE_PIECE);
  const Rect& bp = m_skinRects.bottom;
  m_previousButton = MakeButton(IDC_PREVIOUS, kPrevious, m_bottomPanel, bp);
  m_playButton = MakeButton(IDC_PLAY, kPlay, m_bottomPanel, bp);
  m_pauseButton = MakeButton(IDC_PAUSE, kPause, m_bottomPanel, bp);
  m_stopButton = MakeButton(IDC_STOP, kStop, m_bottomPanel, bp);
  m_stepButton = MakeButton(IDC_STEP, kStep, m_bottomPanel, bp);
  m_nextButton = MakeButton(IDC_NEXT, kNext, m_bottomPanel, bp);
  m_captureButton = MakeButton(IDC_CAPTURE, kCapture, m_bottomPanel, bp);
  m_defogButton = MakeButton(IDC_DEFOG, kDefog, m_bottomPanel, bp);
  m_mapButton = MakeButton(IDC_MAP, kMap, m_bottomPanel, bp);
  m_sensorButton = MakeButton(IDC_SENSOR, kSensor, m_bottomPanel, bp);
  m_playlistButton = MakeButton(IDC_PLAYLIST, kPlaylist, m_bottomPanel, bp);
  m_volumeBox = MakeStatic(IDC_BOTTOM_PANEL, kVolumeSpeedBox, m_bottomPanel, bp, 0, 0);
  // The volume and speed sliders are children of this box, not of the panel, so their places are
  // taken relative to its corner.
  const Rect box = m_skin->GetComponentRect(kVolumeSpeedBox);
  m_volumeSlider = MakeSlider(IDC_VOLUME, kVolume, m_volumeBox, box, kVolumeMax, volume);
  m_speedSlider = MakeSlider(IDC_SPEED, kSpeed, m_volumeBox, box, kSpeedStepMax, speed);
  m_positionSlider = MakeSlider(IDC_POSITION, kPosition, m_bottomPanel, bp, 100, 0);
  m_speedValue = MakeStatic(IDC_SPEED_VALUE, kSpeedValue, m_bottomPanel, bp, 0, STATIC_TEXT);
  m_kmh = MakeStatic(IDC_KMH, kKmh, m_bottomPanel, bp, 0, 0);
  m_mph = MakeStatic(IDC_MPH, kMph, m_bottomPanel, bp, 0, 0);
  m_speedFactor = MakeStatic(IDC_SPEED_FACTOR, kSpeedFactor, m_bottomPanel, bp, 0, STATIC_TEXT);
  m_titleBar = MakeStatic(IDC_TITLE_BAR, kTitleBar, this, origin, 7, STATIC_THREE_PIECE);
  m_closeButton = MakeButton(IDC_CLOSE, kClose, m_titleBar, m_skinRects.title);
  m_minimiseButton = MakeButton(IDC_MINIMISE, kMinimise, m_titleBar, m_skinRects.title);
  m_aboutButton = MakeButton(IDC_ABOUT, kAbout, m_titleBar, m_skinRects.title);
  // The handles let WM_HSCROLL name a slider in its lparam, which WindowFromHandle turns back into
  // the window.
  RegisterWindow(m_positionSlider);
  RegisterWindow(m_volumeSlider);
  RegisterWindow(m_speedSlider);

  m_speedValue->font_face = "Arial Bold";
  m_speedValue->font_size = 190;
  m_speedValue->text_colour = kSpeedColour;
  m_speedValue->text_format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
  m_speedValue->SetLabel("    ---");
  m_speedFactor->font_face = "Arial Bold";
  m_speedFactor->font_size = 80;
  m_speedFactor->text_colour = kSpeedColour;
  m_speedFactor->text_format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
  // Read from the slider rather than from `speed`, so the label matches the position after
  // clamping.
  m_speedFactor->SetLabel(FormatSpeedLabel(m_speedSlider->GetPos()));
  // Text only, on the panel's own background; placed beside the controls by Relayout.
  for (auto [slot, id, format] :
       {std::tuple{&m_timeValue, int(IDC_TIME_VALUE), DT_SINGLELINE | DT_VCENTER | DT_LEFT},
        std::tuple{&m_clockValue, int(IDC_CLOCK_VALUE), DT_SINGLELINE | DT_VCENTER | DT_RIGHT}}) {
    // Made without MakeStatic, since these two have no skin component to give them a rectangle or
    // bitmaps.
    auto* s = new CStaticEx;
    s->style_flags |= STATIC_TEXT;
    s->style_flags |= BASE_ASK_BACKGROUND;
    s->notify_window = this;
    s->Create(m_bottomPanel, id, wxRect(0, 0, 1, 1));
    s->font_face = "Arial Bold";
    s->font_size = 80;
    s->text_colour = kReadoutColour;
    s->text_format = format;
    *slot = s;
  }

  const std::pair<wxWindow*, int> tips[] = {
      {m_closeButton, 193},  {m_minimiseButton, 192}, {m_aboutButton, 239}, {m_previousButton, 181},
      {m_playButton, 183},   {m_pauseButton, 182},    {m_stopButton, 184},  {m_stepButton, 185},
      {m_nextButton, 186},   {m_captureButton, 187},  {m_defogButton, 189}, {m_mapButton, 188},
      {m_sensorButton, 190}, {m_playlistButton, 197}};
  for (const auto& [control, string_id] : tips) AddToolTip(control, string_id);

  wxWindow* const order[] = {m_titleBar, m_bottomPanel, m_leftBorder, m_rightBorder, m_divider};
  CBaseWnd::SetZOrder(order, 5);
  // Raised after the skin pieces have been ordered, so that both pictures end up above them;
  // Relayout repeats this after moving the windows.
  m_frontPane.Raise();
  m_rearPane.Raise();
  ShowPlayButton(true);
  // The display starts in km/h, here and in the control bar; the two must agree on the unit.
  m_kmh->Show();
  m_mph->Hide();
  if (m_controlBar.kmh_unit) m_controlBar.kmh_unit->Show();
  if (m_controlBar.mph_unit) m_controlBar.mph_unit->Hide();
  Relayout();
}

void CChildView::AddToolTip(wxWindow* control, int string_id) {
  if (!control) return;
  // Each control keeps its own tip object; the framework shares one tip window among them.
  // GTK wraps tips itself; the width limit of the design has no counterpart there.
  wxToolTip::Enable(true);
  // The text is fetched once, in the language set at this moment; a later change of m_languageId
  // would need the tips set again.
  control->SetToolTip(wxString::FromUTF8(String(string_id)));
}

// Takes the place from the skin's original bottom panel and moves it sideways only: a component at
// x 40 with dx 60 goes to 100, while its height and size stay as drawn. A null window is passed
// over.
void CChildView::PlaceControl(wxWindow* w, std::uint32_t component, int dx) {
  if (!w) return;
  const Rect r =
      m_skin->GetComponentRect(component, m_skinRects.bottom.left, m_skinRects.bottom.top);
  w->SetSize(r.left + dx, r.top, r.width(), r.height());
}

// Does nothing until the four outer pieces exist, since a layout may be asked for before
// BuildControls has finished.
void CChildView::Relayout() {
  if (!m_bottomPanel || !m_leftBorder || !m_rightBorder || !m_titleBar) return;
  auto* frame = dynamic_cast<wxTopLevelWindow*>(GetParent());
  // A maximised frame keeps its present layout. If the parent is no top-level window, the cast
  // gives null and the layout goes ahead.
  if (frame && frame->IsMaximized()) return;
  using namespace skin_id;
  const wxSize client = GetClientSize();
  // Only the client size changes between calls; the rectangles are the skin's originals. Each
  // layout is therefore computed afresh, and rounding or shifts from earlier sizes do not add up.
  LayoutInput in;
  in.width = client.x;
  in.height = client.y;
  in.skin_width = shell_shared.skin_width;
  in.front_pane = m_skinRects.front;
  in.rear_pane = m_skinRects.rear;
  in.left_border = m_skinRects.left;
  in.divider = m_skinRects.divider;
  in.right_border = m_skinRects.right;
  in.bottom_panel = m_skinRects.bottom;
  in.title_bar = m_skinRects.title;
  const LayoutResult out = ComputeLayout(in);

  m_bottomPanel->SetSize(ToWx(out.bottom_panel));
  m_frontPane.SetSize(ToWx(out.front_pane));
  m_divider->SetSize(ToWx(out.divider));
  m_divider->Show();
  m_rearPane.SetSize(ToWx(out.rear_pane));
  m_rearPane.Enable();
  m_frontPane.Raise();
  m_rearPane.Raise();

  const std::pair<wxWindow*, std::uint32_t> row[] = {{m_previousButton, kPrevious},
                                                     {m_playButton, kPlay},
                                                     {m_stopButton, kStop},
                                                     {m_stepButton, kStep},
                                                     {m_nextButton, kNext},
                                                     {m_captureButton, kCapture},
                                                     {m_sensorButton, kSensor},
                                                     {m_defogButton, kDefog},
                                                     {m_mapButton, kMap},
                                                     {m_volumeBox, kVolumeSpeedBox},
                                                     {m_speedValue, kSpeedValue},
                                                     {m_kmh, kKmh},
                                                     {m_mph, kMph},
                                                     {m_speedFactor, kSpeedFactor},
                                                     {m_pauseButton, kPlay}};
  // The whole row shifts by one common amount. Pause is listed with the component of Play, so the
  // two buttons share one place and must not be visible together.
  for (const auto& [w, component] : row) PlaceControl(w, component, out.row_dx);
  // The time between the last play button and the speed factor, the recording's clock
  // between the window buttons and Stop, both on the row of the play buttons.
  auto between = [this](std::initializer_list<wxWindow*> before,
                        std::initializer_list<wxWindow*> after) {
    // Reads the places the loop above has just set, so it has to run after it. Neighbours ending
    // at 200 and starting at 400 leave 214 to 386, a width of 172; where they meet or overlap, the
    // width becomes 0 instead of negative.
    int left = 0, right = std::numeric_limits<int>::max();
    for (wxWindow* w : before) left = std::max(left, w->GetRect().GetRight() + 14);
    for (wxWindow* w : after) right = std::min(right, w->GetRect().GetLeft() - 14);
    const wxRect row = m_playButton->GetRect();
    return wxRect(left, row.y, std::max(0, right - left), row.height);
  };
  if (m_timeValue)
    m_timeValue->SetSize(between({m_nextButton, m_stepButton, m_playButton}, {m_speedFactor}));
  if (m_clockValue)
    m_clockValue->SetSize(between({m_captureButton, m_defogButton, m_mapButton, m_sensorButton},
                                  {m_stopButton, m_previousButton}));
  if (m_playlistButton) {
    const Rect r =
        m_skin->GetComponentRect(kPlaylist, m_skinRects.bottom.left, m_skinRects.bottom.top);
    // Centred in the panel's current width rather than shifted with the row.
    m_playlistButton->SetSize(ToWx(CentredButtonRect(r, out.bottom_panel.width())));
  }
  if (m_positionSlider) {
    const Rect r =
        m_skin->GetComponentRect(kPosition, m_skinRects.bottom.left, m_skinRects.bottom.top);
    m_positionSlider->SetSize(
        ToWx(PositionSliderRect(r, m_skinRects.bottom.width(), out.bottom_panel.width())));
  }
  m_leftBorder->SetSize(ToWx(out.left_border));
  m_rightBorder->SetSize(ToWx(out.right_border));
  m_titleBar->SetSize(ToWx(out.title_bar));
  const std::pair<wxWindow*, std::uint32_t> title[] = {
      {m_closeButton, kClose}, {m_minimiseButton, kMinimise}, {m_aboutButton, kAbout}};
  for (const auto& [w, component] : title) {
    const Rect r =
        m_skin->GetComponentRect(component, m_skinRects.title.left, m_skinRects.title.top);
    // Like PlaceControl, but relative to the title bar and with the title's own shift, as these
    // buttons are its children.
    w->SetSize(r.left + out.title_dx, r.top, r.width(), r.height());
  }
  Refresh(false);
}

void CChildView::OnSize(wxSizeEvent& e) {
  e.Skip();
  if (m_bottomPanel && m_leftBorder && m_rightBorder && m_titleBar) Relayout();
}

// The wxPaintDC must be created even though nothing is drawn: it marks the area as painted, and
// without it some platforms keep sending paint events.
void CChildView::OnPaint(wxPaintEvent&) { wxPaintDC dc(this); }

void CChildView::ShowControlBar() {
  m_controlBar.Show();
  m_controlBar.Raise();
}

// Moves along the companion windows that are visible; a hidden one is left where it is.
void CChildView::FollowOwnerWindows() {
  for (CSlideSon* w : {static_cast<CSlideSon*>(m_satellites.sensor),
                       static_cast<CSlideSon*>(m_satellites.map_frame),
                       static_cast<CSlideSon*>(m_satellites.playlist)})
    if (w && w->IsShown()) w->FollowOwner();
}

// ---------------------------------------------------------------------------------------------
// Border drag

void CChildView::OnHandleMove(int hit_code, const wxPoint& screen) {
  // The range test relies on the drag codes being consecutive from DRAG_LEFT to DRAG_BOTTOM_RIGHT.
  if (hit_code < DRAG_LEFT || hit_code > DRAG_BOTTOM_RIGHT) return;
  // A move handled after the button was let go must not bring the band back, so the present mouse
  // state is asked.
  if (!wxGetMouseState().LeftIsDown()) return;
  // OnHandleUp needs the edge again to finish the drag. Until then only the band moves, and the
  // frame keeps its size.
  shell_shared.drag_edge = hit_code;
  m_dragRect = DragBand(FromWx(GetScreenRect()), hit_code, screen.x, screen.y);
  m_dragBand.ShowAt(ToWx(m_dragRect));
}

void CChildView::OnHandleUp() {
  m_dragBand.Hide();
  // An empty rectangle means the handle was pressed and released without a drag, so the frame is
  // left alone. It is emptied after a real drag too, or the next plain click would apply the old
  // size again.
  if (m_dragRect.width() <= 0 || m_dragRect.height() <= 0) {
    m_dragRect = Rect{};
    return;
  }
  DragLimits limits;
  limits.skin_width = shell_shared.skin_width;
  limits.skin_height = shell_shared.skin_height;
  limits.left_w = m_skinRects.left.width();
  limits.divider_w = m_skinRects.divider.width();
  limits.right_w = m_skinRects.right.width();
  limits.pane_top = m_skinRects.front.top;
  limits.bottom_h = m_skinRects.bottom.height();
  const Rect r = FinishDrag(m_dragRect, shell_shared.drag_edge, limits);
  // The band was computed from screen coordinates, which are also what a top-level frame expects.
  GetParent()->SetSize(ToWx(r));
  m_dragRect = Rect{};
  Relayout();
}

// ---------------------------------------------------------------------------------------------
// Messages, commands, sliders, timers

void CChildView::OnWindowMessage(WindowMessageEvent& e) {
  switch (e.message()) {
    case WM_OPEN_FOLDER_PATH: {
      // The message carries a bare pointer, which must still be valid when it is handled here; the
      // text is copied at once, and null counts as an empty path.
      const std::string path = e.lparam() ? reinterpret_cast<const char*>(e.lparam()) : "";
      // For a result other than 1, the folder's files are added to the list instead, with the view
      // marked busy meanwhile.
      if (OpenFolder(path) != 1) {
        EnterBusy();
        AddFolderFiles(path);
        RefreshPlaylist();
        LeaveBusy();
      }
      TellWriteProtected();
      ShowDeferredWindows();
      break;
    }
    case WM_ADD_FILE_PATH: {
      const std::string path = e.lparam() ? reinterpret_cast<const char*>(e.lparam()) : "";
      EnterBusy();
      m_dataDir.AddRecording(path, m_satellites.playlist);
      RefreshPlaylist();
      LeaveBusy();
      TellWriteProtected();
      break;
    }
    case WM_PLAYLIST_FILTER_MENU: {
      // Two signed 16-bit coordinates share one value, x in the low half and y in the high half.
      // 0xFFF60064 means x 100 and y -10; without the signed casts, a point above or left of the
      // main screen would turn into a large positive one.
      const auto lp = static_cast<std::uint32_t>(e.lparam());
      ShowKindMenu(static_cast<std::int16_t>(lp & 0xFFFF), static_cast<std::int16_t>(lp >> 16));
      break;
    }
    case WM_RENDERER_LOST:
      LogDebug("CChildView: renderer lost, rebuilding\n");
      player_reset_renderers();
      break;
    case WM_READ_ERROR:
      // Both channels read the same file and both report its failure: the first one
      // stops playback and is told, the other finds nothing left to stop.
      if (!m_playback.front && !m_playback.rear) break;
      // Playback stops before the message box opens, because the box handles events and the other
      // channel's report may arrive while it is up.
      Stop(false);
      if (e.wparam() == 1) ShowMessageBox(String(IDS_CANNOT_PLAY));
      break;
    case WM_GRAPH_SEEK:
      if ((m_playback.front || m_playback.rear) && m_positionSlider) {
        const int max = m_positionSlider->range_max;
        // The graph sends hundredths of a percent: 2500 is 25 percent, which on a slider with
        // maximum 900 is position 225. It is passed on as the end of a drag, the one code on which
        // HandleScroll seeks.
        const int pos = static_cast<int>(static_cast<double>(e.lparam()) / 100.0 * max / 100.0);
        HandleScroll(IDC_POSITION, pos, TB_ENDTRACK);
      }
      break;
    case WM_TOGGLE_PLAY:
      if (m_playback.front || m_playback.rear) {
        if (m_playback.paused == 1)
          Play();
        else
          Pause();
      }
      break;
    case WM_DETECT_CARD:
      DetectCard();
      break;
    case WM_HSCROLL: {
      // The sender is named by handle, not by pointer, so a message whose window can no longer be
      // found is dropped.
      wxWindow* source = WindowFromHandle(static_cast<WindowHandle>(e.lparam()));
      // The position is carried in full above the code: a clip past 65,535 pictures
      // must not wrap.
      const WPARAM_ position = e.wparam() >> 16;
      if (source)
        HandleScroll(source->GetId(),
                     static_cast<int>(std::min<WPARAM_>(position, std::numeric_limits<int>::max())),
                     static_cast<int>(e.wparam() & 0xFFFF));
      break;
    }
    default:
      e.Skip();
  }
}

void CChildView::OnScroll(wxCommandEvent& e) {
  // The slider packs its position above a 16-bit code. The value is made unsigned before the
  // shift: position 40000 sets the sign bit, and a signed shift would return it as negative.
  const auto v = static_cast<std::uint32_t>(e.GetInt());
  HandleScroll(e.GetId(), static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFF));
}

// Common end of skin scroll events, WM_HSCROLL and the graph's seek. The control's id decides the
// action; other ids and codes have no effect.
void CChildView::HandleScroll(int id, int position, int code) {
  switch (id) {
    case IDC_POSITION:
      // Seeks when the drag ends, not at each step on the way, whereas volume and speed below
      // follow the thumb as it moves.
      if (code == TB_ENDTRACK) SeekToSlider(position);
      break;
    case IDC_VOLUME:
      if (code == TB_THUMBTRACK || code == TB_ENDTRACK) SetVolume(position);
      break;
    case IDC_SPEED:
      if (code == TB_THUMBTRACK || code == TB_ENDTRACK) SetSpeedPosition(position);
      break;
    default:
      break;
  }
}

void CChildView::OnTimer(wxTimerEvent& e) {
  switch (e.GetId()) {
    case TIMER_PLAY:
      OnPlayTick();
      break;
    case TIMER_SENSOR_PLACE:
      // The three placing timers act once: each stops itself and then slides its window in. The
      // play and screen saver timers are not stopped here and keep ticking.
      m_sensorTimer.Stop();
      if (m_satellites.sensor) m_satellites.sensor->SlideIn();
      break;
    case TIMER_MAP_PLACE:
      m_mapTimer.Stop();
      if (m_satellites.map_frame) m_satellites.map_frame->SlideIn();
      break;
    case TIMER_PLAYLIST_PLACE:
      m_playlistTimer.Stop();
      if (m_satellites.playlist) m_satellites.playlist->SlideIn();
      // The button gives way once the playlist window slides in.
      if (m_playlistButton) m_playlistButton->Hide();
      break;
    case TIMER_SCREEN_SAVER:
      KeepScreenSaverAway(true);
      break;
    default:
      e.Skip();
  }
}

}  // namespace kavrin
