#pragma once
// CChildView: the main view, the single child window that fills the main frame. It owns every
// control of the main window, both video panes, the secondary windows, the recording library,
// the skin and all state of the current playback.
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/window.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "export/drive_piece.h"
#include "export/piece_marks.h"
#include "library/data_dir.h"
#include "library/drive_reader.h"
#include "library/drives.h"
#include "platform/message.h"
#include "platform/screen_saver.h"
#include "shell/empty_state_rules.h"
#include "shell/movie_wnd_dlg.h"
#include "shell/startup.h"
#include "skin/geometry.h"
#include "skin/rubber_band.h"
#include "views/main_view_link.h"
#include "views/map_feed.h"
#include "views/playback_control_dialog.h"

class wxEventFilter;
class wxMenu;
class wxTimer;
class wxFileDialog;

namespace kavrin {

class CBaseWnd;
class CButtonEx;
class DefogDlg;
class CSliderCtrlEx;
class CStaticEx;
class MapBGDlg;
class MapDlg;
class PlaylistDlg;
class ResStorage;
class SensorDlg;
class WindowMessageEvent;
struct DibBitmap;
struct PlayerCommand;
struct VideoState;

// The picture a channel shows; nothing while its renderer is suspended or nothing is shown.
std::optional<DibBitmap> CaptureBitmap(VideoState* player);

// Control ids of the main window.
enum : int {
  IDC_CLOSE = 20001,
  IDC_MINIMISE = 20002,
  IDC_VOLUME = 20004,
  IDC_SENSOR = 20005,
  IDC_PLAYLIST = 20006,
  IDC_PREVIOUS = 20007,
  IDC_PLAY = 20008,
  IDC_PAUSE = 20009,
  IDC_STOP = 20010,
  IDC_NEXT = 20011,
  IDC_STEP = 20012,
  IDC_CAPTURE = 20013,
  IDC_MAP = 20015,
  IDC_DEFOG = 20016,
  IDC_POSITION = 20017,
  IDC_SPEED = 20018,
  IDC_ABOUT = 20019,
  IDC_TITLE_BAR = 20020,
  IDC_LEFT_BORDER = 20021,
  IDC_DIVIDER = 20022,
  IDC_RIGHT_BORDER = 20023,
  IDC_BOTTOM_PANEL = 20024,
  IDC_SPEED_VALUE = 20025,
  IDC_SPEED_FACTOR = 20027,
  IDC_KMH = 20028,
  IDC_MPH = 20029,
  IDC_TIME_VALUE = 20030,
  IDC_CLOCK_VALUE = 20031,
  kFirstButtonCommand = 19999,
  kLastButtonCommand = 22000,
};
// Menu commands.
enum : int {
  ID_KIND_NORMAL = 32771,
  ID_KIND_EVENT = 32772,
  ID_KIND_PARKING = 32773,
  ID_KIND_PARKING2 = 32774,
  ID_KIND_ALL = 32775,
  ID_KIND_MANUAL = 32776,
  ID_BROWSE_FOLDER = 32777,
  ID_OPEN_VIDEO_FILES = 32778,
  ID_SAVE_SNAPSHOT = 32779,
  ID_PRINT_SNAPSHOT = 32780,
};
// Timer ids.
enum : int {
  TIMER_PLAY = 0x20000001,
  TIMER_SENSOR_PLACE = 0x20000005,
  TIMER_MAP_PLACE = 0x20000006,
  TIMER_PLAYLIST_PLACE = 0x20000007,
  TIMER_SCREEN_SAVER = 0x20000012,
};

class CChildView : public wxWindow, public MainViewLink, public PlaybackControlTarget {
 public:
  CChildView();
  ~CChildView() override;

  // Creates the view and does all start-up work (panes, engine, skin, windows, settings,
  // card). Without a resource library (tests of the frame alone) only the bare window is made.
  bool Create(wxWindow* parent, wxWindowID id);
  WindowHandle handle() const { return m_handle; }

  // Lets the secondary windows keep their place beside the main window after it moved or
  // changed size.
  void FollowOwnerWindows();

  // What the command line names (a folder, or recordings); empty when nothing was given.
  CommandLineOpen m_commandLineOpen;
  // Opens the folder as the card, lists the files and plays the first one (or the first row).
  // Used at start and when a later start hands its paths over.
  void OpenCommandLine(const CommandLineOpen& open);

  // Layout and controls.
  void BuildControls(int volume, int speed);
  void Relayout();
  void AddToolTip(wxWindow* control, int string_id);

  // Playback.
  int PlayItem(int row) override;
  void Play() override;
  void Pause() override;
  void Stop(bool keep_row) override;
  int ClosePlayback(bool show_play);
  void PlayPrevious() override;
  void PlayNext() override;
  void StepFrame() override;
  void SetSpeedPosition(int p);
  void SetVolume(int p);
  void SeekToSlider(int pos);
  void SeekFraction(double x);
  void KeepScreenSaverAway(bool on);

  // Update tick.
  void OnPlayTick();
  // Sliders, map, speed and acceleration values follow the front player's position; with
  // `may_end` the end of the clip moves on to the next row.
  void FollowPlayback(bool may_end);
  void ShowSpeed(double v);
  // The time read-outs for the front (else rear) player's position; blank without a clip.
  void ShowTime();
  // The read-out over the full-screen picture; nothing while no pane is full screen.
  void ShowFullScreenReadout(const std::string& text);
  std::string m_fullScreenReadout;
  int m_fullScreenReadoutChannel = -1;
  // The recording's date and clock time `at` seconds into the clip; empty without a clip.
  std::string ClockTextAt(double at);

  // Card detection.
  void DetectCard();

  // Panes and full screen.
  int SetFullScreen(bool on, int channel) override;
  wxRect FullScreenPaneArea() const override;

  // Commands.
  void ToggleSlideWindow(wxWindow* window, std::uint32_t component, int timer);
  void ShowKind(int mask);
  void ShowKindMenu(int x, int y);
  void ReselectCurrent();
  void RefreshPlaylist() override;
  // Drives (child_view_drives.cpp).
  void FillPlaylistRows(int mask);
  void DriveViewChanged() override;
  void ShowDrive(int drive) override;
  int PlayableRow(int row, int direction) const;
  void InitDriveRoute();
  // Figures and routes are read off the window's thread; what to do once a drive is read.
  enum DriveWant { WANT_HEADER = 1, WANT_FIGURES = 2, WANT_ROUTE = 4, WANT_FIT = 8 };
  void RequestDrive(int drive, int wants);
  void ReadNextDrive();
  void DriveRead(int generation, int drive, DriveReader::Result& fixes);
  void ApplyDrive(int drive, int wants);
  void ShowDriveOnMap(int drive, bool fit);
  void SendDriveRoute();
  void DriveClipOpened(const std::string& key);
  void RouteClicked(double latitude, double longitude);
  // Rear camera offset while watching (child_view_rear_sync.cpp).
  void InitRearSync();
  bool HandleRearSyncKey(const wxKeyEvent& e);
  void NudgeRearSync(double delta, bool reset);
  void ShowViewMenu(const wxContextMenuEvent& e);
  // The pictures keep their shape between black bars instead of filling the panes; stored.
  void SetKeepPictureShape(bool on);
  bool m_keepPictureShape = false;
  // What the front pane says while there is nothing to play (how the list came to be empty),
  // worked out again whenever that may have changed.
  void UpdateEmptyHint();
  EmptyCause m_emptyCause = EmptyCause::kStart;
  bool m_emptyFolder = false;
  bool m_browseAfterNoCard = false;
  EmptyHint m_emptyHint;
  int OpenFolder(const std::string& path) override;
  int AddFolderFiles(const std::string& path) override;
  void AddDialogFiles(wxFileDialog* dialog) override;
  void BrowseForFolder();
  void OpenVideoFiles();
  int DeleteSelectedItems() override;
  void OpenDefog() override;
  void ShowCaptureMenu() override;
  void SaveSnapshot();
  // The save dialog's first name: the clip's and the position's.
  std::string SnapshotInitialName() const;
  void PrintSnapshot();

  // The piece to export: marks on the front time line (keys I and O, the context menu),
  // shown on the position slider; E or the menu opens the export window.
  void MarkStart();
  void MarkEnd();
  void ClearMarks();
  void OpenExport();
  void AppendPieceItems(wxMenu& menu);
  bool HandlePieceChoice(int chosen);
  // Seconds of the front picture shown, and of the whole clip; -1 without a clip.
  double ShownSeconds() const;
  double ClipSeconds() const;
  PieceMarks m_marks;
  // The clips of the drive the marks lie on, in its order, and their places on the recorder's
  // clock: marks stay while these clips play, so a piece can run across them.
  std::vector<std::string> m_markKeys;
  std::vector<PieceClip> m_markClips;
  // The playing clip's place among them; -1 when none plays.
  int MarkClip() const;
  // Before `key` plays: keeps the marks when it belongs to their drive, else starts afresh.
  void FollowMarks(const std::string& key);
  void OpenDriveExport(int first, int last);

  // Player keys, the wheel and the keyboard help (child_view_keys.cpp).
  void InitPlayerKeys();
  void DoPlayerCommand(const PlayerCommand& c);
  // Seeks both channels to the picture `seconds` into the clip itself (not a key frame).
  void SeekExactly(double seconds);
  void SeekBySeconds(double delta);
  void PictureBack();
  void PictureForward();
  void ToggleFullScreen();
  void SetMuted(bool off);
  void ShowKeyboardHelp(bool on);
  bool KeyboardHelpShown() const;
  // One picture's time of the clip, and the time the key seeks count from.
  double FrameSeconds() const;
  double KeySeekBasis() const;
  // What the engine shows, for KAVRIN_STATE_FILE.
  std::string StateLine() const;
  int m_swallowKeyUp = 0;  // the key that closed the help, until it is released

  // MainViewLink.
  wxWindow* ViewWindow() override { return this; }
  int HighlightedRow() const override { return m_highlightIndex; }
  bool AnyPaneFullScreen() override;
  void ShowPlaylistButton() override;

  // The string of the resource library with this id, in the skin's language.
  std::string String(int id) const;
  // Says once that interrupted recordings were left unrepaired because the card is
  // write-protected or refused a write.
  void TellWriteProtected();
  void EnterBusy();
  void LeaveBusy();
  int PlaylistRowCount() const;

  // Members, in construction order.
  PlaybackControlDialog m_controlBar;
  DataDirStruct m_dataDir;
  DriveBook m_drives;               // the drive view's drives, rebuilt with its rows
  int m_drivesGeneration = 0;       // m_drives rebuilt: readings of the old one are dropped
  std::map<int, int> m_driveWants;  // drive -> DriveWant bits, waiting to be read
  bool m_driveReading = false;
  int m_focusedDrive = -1;    // the drive whose header row has the focus
  int m_routeDrive = -1;      // the drive whose route the map shows
  int m_routeClip = -1;       // its clip being played (index in the drive)
  std::string m_routeScript;  // waiting for the map to exist
  wxTimer m_routeTimer;
  wxTimer m_syncOverlayTimer;  // hides the new rear offset after two seconds
  DriveReader m_driveReader;   // joined with the members, before the window it reports to goes
  std::unique_ptr<ResStorage> m_skin;
  MovieWndDlg m_frontPane, m_rearPane;
  MapBGDlg* m_mapFrame = nullptr;
  SensorDlg* m_sensor = nullptr;
  DefogDlg* m_defog = nullptr;
  // Controls of the main window (owned by their parents).
  CStaticEx *m_titleBar = nullptr, *m_leftBorder = nullptr, *m_divider = nullptr,
            *m_rightBorder = nullptr, *m_bottomPanel = nullptr, *m_volumeBox = nullptr,
            *m_speedValue = nullptr, *m_kmh = nullptr, *m_mph = nullptr, *m_speedFactor = nullptr;
  // Elapsed / total time of the clip, and the recording's date and clock time at the picture.
  CStaticEx *m_timeValue = nullptr, *m_clockValue = nullptr;
  CButtonEx *m_closeButton = nullptr, *m_minimiseButton = nullptr, *m_aboutButton = nullptr,
            *m_previousButton = nullptr, *m_playButton = nullptr, *m_pauseButton = nullptr,
            *m_stopButton = nullptr, *m_stepButton = nullptr, *m_nextButton = nullptr,
            *m_captureButton = nullptr, *m_defogButton = nullptr, *m_mapButton = nullptr,
            *m_sensorButton = nullptr, *m_playlistButton = nullptr;
  CSliderCtrlEx *m_volumeSlider = nullptr, *m_speedSlider = nullptr, *m_positionSlider = nullptr;
  PlaylistDlg* m_playlist = nullptr;

  // View state.
  VideoState* m_frontPlayer = nullptr;
  VideoState* m_rearPlayer = nullptr;
  int m_paused = 1;
  int m_currentIndex = -1;
  int m_highlightIndex = -1;
  std::string m_currentKey;
  ClipRecord* m_currentRecord = nullptr;
  std::uint16_t m_languageId = 1042;
  const GpsFix* m_gpsTrack = nullptr;
  int m_gpsCount = 0;
  int m_lastGpsIndex = -1;
  // The clip's start in GPS time, worked out once for the fixes of m_gpsStartTrack.
  const GpsFix* m_gpsStartTrack = nullptr;
  std::string m_gpsStartKey;
  std::optional<std::int64_t> m_gpsStart;
  MapFeed m_mapFeed;  // m_mapTrackState, m_pendingTrack, m_pendingMarkers
  const GSample* m_gSamples = nullptr;
  int m_gCount = 0;
  int m_gLoaded = 0;
  int m_sliderPos = 0;
  int m_endTicks = 0;
  int m_stepRefresh = 0;
  int m_windowsDeferred = 0;
  Rect m_savedWindowRect;
  int m_placeX = 0, m_placeY = 0;
  Rect m_dragRect;
  std::array<int, 4> m_secondaryShown{};  // map frame, sensor, defog, playlist
  std::string m_browsePath;
  wxTimer m_playTimer, m_screenSaverTimer, m_sensorTimer, m_mapTimer, m_playlistTimer;

  // Skin rectangles kept for the re-layout.
  Rect m_skinFront, m_skinRear, m_skinTitle, m_skinLeft, m_skinDivider, m_skinRight, m_skinBottom;

  // True while a clip is being opened or closed. Anything that would start, stop or move
  // playback meanwhile (a message box's event loop, a message from the engine) is dropped.
  bool ChangingPlayback() const { return m_changingPlayback; }

  // Waits of the playback operations; tests may shorten them.
  int resume_wait_ms = 50, seek_resume_wait_ms = 100, seek_pause_wait_ms = 50;

 private:
  void BuildSecondaryWindows();
  CButtonEx* MakeButton(int id, std::uint32_t component, wxWindow* parent, const Rect& parent_rect);
  CStaticEx* MakeStatic(int id, std::uint32_t component, wxWindow* parent, const Rect& parent_rect,
                        unsigned edge_mask, std::uint32_t style);
  CSliderCtrlEx* MakeSlider(int id, std::uint32_t component, wxWindow* parent,
                            const Rect& parent_rect, int max, int pos);
  void PlaceControl(wxWindow* w, std::uint32_t component, int dx);
  void ShowPlayButton(bool play);
  void SetPositionSliders(int pos);
  void SetPositionRange(int max);
  void HideSecondaryWindows();
  void RestoreSecondaryWindows();
  void ShowDeferredWindows();
  void ShowSecondaryWindows();
  void RunFolderLoading(const std::string& path);
  void FollowPlaylistSelection(int row);
  void RepaintPlaylist();
  void ForgetHoverAwayFromPointer(std::initializer_list<CBaseWnd*> windows);
  void SelectRow(int row);

  void OnWindowMessage(WindowMessageEvent& e);
  void OnButton(wxCommandEvent& e);
  void OnMenu(wxCommandEvent& e);
  void OnScroll(wxCommandEvent& e);
  void OnTimer(wxTimerEvent& e);
  void OnSize(wxSizeEvent& e);
  void OnPaint(wxPaintEvent& e);
  void OnHandleMove(int hit_code, const wxPoint& screen);
  void OnHandleUp();
  void BindPieceCommands();
  void ShowMarks();
  // Sees the piece keys of every window of the main frame, whichever has the focus.
  std::shared_ptr<wxEventFilter> m_pieceKeys;
  std::shared_ptr<wxEventFilter> m_playerKeys;
  wxWindow* m_keyHelp = nullptr;
  std::unique_ptr<wxTimer> m_stateProbe;
  int m_paneWheelRest = 0, m_sliderWheelRest = 0;
  void HandleScroll(int id, int position, int code);

  WindowHandle m_handle = 0;
  bool m_started = false;
  bool m_changingPlayback = false;
  bool m_closingPlayback = false;
  CRubberBand m_dragBand;  // the desktop takes no XOR drawing here
  int m_screenSaverTimeout = 0;
  // The desktop's own hold on its screen saver, taken while a clip plays.
  ScreenSaverInhibitor m_screenSaverInhibitor;
};

}  // namespace kavrin
