// Playback control of the main view: opening a playlist row on both channels and the
// transport operations every control surface shares.
#include <sys/stat.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <span>

#include "engine/player.h"
#include "engine/video_state.h"
#include "engine/view_window.h"
#include "library/clip_name.h"
#include "library/string_ids.h"
#include "platform/message_box.h"
#include "platform/screen_saver.h"
#include "platform/settings.h"
#include "shell/child_view.h"
#include "shell/shell_shared.h"
#include "shell/view_rules.h"
#include "skin/button_ex.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "views/control_bar_rules.h"
#include "views/map_bg_dlg.h"
#include "views/map_dlg.h"
#include "views/playlist_dlg.h"
#include "views/sensor_dlg.h"

namespace kavrin {

namespace {
// Blocks the calling thread without handling window events. A wait of zero or less is skipped.
void Wait(int ms) {
  if (ms > 0) wxMilliSleep(ms);
}

// Marks the opening or closing of a clip; false when one is already under way.
class PlaybackChange {
 public:
  // entered_ takes the flag's old state before the body sets it, so a guard made while another
  // holds the flag converts to false and leaves the flag alone when it ends. In Stop, for example,
  // the guard inside ClosePlayback goes first, and m_changingPlayback stays true until Stop itself
  // returns.
  explicit PlaybackChange(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~PlaybackChange() {
    if (entered_) flag_ = false;
  }
  // A copy would clear the flag while the first guard still holds it.
  PlaybackChange(const PlaybackChange&) = delete;
  PlaybackChange& operator=(const PlaybackChange&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};
}  // namespace

// wxWidgets counts nested busy cursors, so the shared flag keeps the begin and end calls in single
// pairs. It also lets PlayItem call LeaveBusy on a path that did not reach EnterBusy.
void CChildView::EnterBusy() {
  if (shell_shared.busy_cursor) return;
  shell_shared.busy_cursor = 1;
  wxBeginBusyCursor();
}

void CChildView::LeaveBusy() {
  if (!shell_shared.busy_cursor) return;
  shell_shared.busy_cursor = 0;
  wxEndBusyCursor();
}

// Without a playlist the count is 0, and the range checks in PlayPrevious and PlayNext then turn
// every row down.
int CChildView::PlaylistRowCount() const {
  return m_playlist && m_playlist->list ? m_playlist->list->GetItemCount() : 0;
}

void CChildView::ShowPlayButton(bool play) {
  if (m_playButton) m_playButton->Show(play);
  if (m_pauseButton) m_pauseButton->Show(!play);
  if (m_controlBar.play_button) m_controlBar.play_button->Show(play);
  if (m_controlBar.pause_button) m_controlBar.pause_button->Show(!play);
}

void CChildView::SetPositionSliders(int pos) {
  // A thumb the user holds stays where the user holds it.
  for (CSliderCtrlEx* s : {m_positionSlider, m_controlBar.position_slider})
    if (s && !s->pressed) s->SetPos(pos);
}

// PlayItem passes the clip's frame count, so a slider position stands for a frame. The map page
// gets the same length and measures the track on the same scale.
void CChildView::SetPositionRange(int max) {
  for (CSliderCtrlEx* s : {m_positionSlider, m_controlBar.position_slider}) {
    if (!s) continue;
    s->SetRange(0, max);
    s->SetPos(0);
  }
  if (m_mapFrame && m_mapFrame->m_mapPage) m_mapFrame->m_mapPage->m_trackLength = max;
}

void CChildView::RepaintPlaylist() {
  if (m_playlist && m_playlist->list) m_playlist->list->Refresh(false);
}

// The search goes on from the row just deselected, so clearing rows during the loop skips none.
// Afterwards one row is selected, which is what Play asks for when no clip is open.
void CChildView::SelectRow(int row) {
  if (!m_playlist || !m_playlist->list) return;
  CSkinListCtrl* list = m_playlist->list;
  for (int r = list->GetNextSelected(-1); r >= 0; r = list->GetNextSelected(r))
    list->Select(r, false);
  list->Select(row, true);
  list->EnsureVisible(row);
}

int CChildView::PlayItem(int row) {
  row = PlayableRow(row, 1);
  if (row < 0) return 0;
  // Held until the function returns, message boxes included, so the transport methods that test
  // m_changingPlayback ignore keys and clicks during the whole opening.
  PlaybackChange change(m_changingPlayback);
  if (!change) return 0;
  const std::string* key_ref = m_playlist ? m_playlist->ItemKey(row) : nullptr;
  bool ok = false;
  bool message = false;
  // Returns through one exit, so the busy pointer always ends.
  do {
    if (!key_ref) {
      message = true;
      break;
    }
    // Copied so that the key does not depend on the playlist's own string while the calls below
    // change the view's state.
    const std::string key = *key_ref;
    const std::string* path = m_dataDir.GetClipPath(key);
    if (!path) return 0;
    // Tested before anything is closed: a missing or locked file leaves the clip that is open now
    // as it was.
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) {
      SetFocus();
      ShowMessageBox(
          String(errno == EBUSY || errno == ETXTBSY ? IDS_CLIP_LOCKED : IDS_CLIP_UNREADABLE));
      return 0;
    }
    EnterBusy();
    if (!HasFocus()) SetFocus();
    // Opening the same clip again keeps its telemetry. The key is then cleared and set again only
    // once a player has opened, so a failed opening leaves it empty.
    if (!m_currentKey.empty() && m_currentKey != key) m_dataDir.ReleaseTelemetry(m_currentKey);
    m_currentKey.clear();
    FollowMarks(key);
    // Has to come before the new clip is loaded, because it sets the sliders to 0 and drops the
    // acceleration samples that are filled in below. The play button is left as it is, since
    // success shows the pause button further down.
    ClosePlayback(false);
    player_clear_frames();

    m_currentRecord = m_dataDir.LoadClip(key);
    if (!m_currentRecord) break;
    const int frames = m_dataDir.GetFrameCount(key);
    SetPositionRange(frames);

    if (m_sensor) m_sensor->ResetSensorGraph();
    m_gLoaded = 0;
    m_gSamples = m_dataDir.GetGSamples(key, &m_gCount);
    if (m_gSamples && m_gCount > 0 && m_sensor) {
      m_sensor->PlotClipSamples({m_gSamples, static_cast<std::size_t>(m_gCount)});
      m_gLoaded = 1;
    }

    m_gpsCount = 0;
    m_lastGpsIndex = -1;
    m_gpsTrack = m_dataDir.GetGpsFixes(key, &m_gpsCount);
    // A count of zero or less becomes a null track, which gives the map an empty span below.
    if (m_gpsCount <= 0) m_gpsTrack = nullptr;
    VideoStreamEntry streams[2];
    const int stream_count = m_dataDir.GetVideoStreams(key, streams);
    if (m_mapFrame && m_mapFrame->m_mapPage) {
      const double rate = streams[0].frame_rate > 0 ? streams[0].frame_rate : 0;
      const std::span<const GpsFix> track(m_gpsTrack,
                                          m_gpsTrack ? static_cast<std::size_t>(m_gpsCount) : 0);
      m_mapFeed.LoadDrivePath(*m_mapFrame->m_mapPage, track, frames, rate);
    }
    m_mapFeed.m_lastGpsIndex = -1;
    ShowSpeed(-1);

    // The file must still open for reading before both channels open it.
    FILE* f = std::fopen(path->c_str(), "rb");
    if (!f) break;
    std::fclose(f);
    // "clips/a.avi" splits into "clips" and "a.avi"; a bare "a.avi" gets the folder ".".
    const std::size_t slash = path->find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path->substr(0, slash);
    const std::string name = slash == std::string::npos ? *path : path->substr(slash + 1);

    // With another container neither player is opened, and the check below ends in the cannot-play
    // message.
    if (m_currentRecord->container == CONTAINER_AVI) {
      // The second stream is taken as the rear channel only when there are exactly two; the first
      // stream is the front.
      if (stream_count == 2) {
        m_rearPlayer =
            player_open(folder, name, 1, 1, streams[1].stream_index, streams[1].frame_count);
        if (m_rearPlayer) m_rearPlayer->display_enabled.store(1);
      }
      if (stream_count >= 1) {
        m_frontPlayer =
            player_open(folder, name, 0, 0, streams[0].stream_index, streams[0].frame_count);
        if (m_frontPlayer) m_frontPlayer->display_enabled.store(1);
      }
    }
    if (!m_frontPlayer && !m_rearPlayer) {
      message = true;
      break;
    }
    const int fs_channel = FullscreenChannel();
    if (m_frontPlayer && m_rearPlayer) {
      engine().rear_offset.store(ReadRearCamSync());
    } else {
      // KeySeekBasis adds this offset to the rear picture's time, so a clip with one channel needs
      // 0 here for its times to be its own. Full screen is left when the channel that filled the
      // screen has no player in this clip.
      engine().rear_offset.store(0.0);
      if (!m_frontPlayer && fs_channel == 0) SetFullScreen(false, 0);
      if (!m_rearPlayer && fs_channel == 1) SetFullScreen(false, 1);
    }

    m_currentIndex = m_highlightIndex = row;
    SelectRow(row);
    if (m_volumeSlider) engine().volume.store(m_volumeSlider->GetPos());
    // Has to be 0 before SetSpeedPosition below, which hands the rate to the players only when not
    // paused.
    m_paused = 0;
    m_endTicks = 0;
    m_currentKey = key;
    // Marks kept from an earlier clip of the drive show on this clip's slider.
    ShowMarks();
    DriveClipOpened(key);
    // ClosePlayback takes the running timer as the sign that there are players to close, so it
    // starts only after one has opened.
    m_playTimer.Start(500);
    KeepScreenSaverAway(true);
    ShowPlayButton(false);
    RepaintPlaylist();
    SetSpeedPosition(-1);
    ok = true;
  } while (false);
  if (message) {
    SetFullScreen(false, FullscreenChannel());
    ShowMessageBox(String(IDS_CANNOT_PLAY));
  }
  LeaveBusy();
  return ok ? 1 : 0;
}

void CChildView::Play() {
  if (m_changingPlayback) return;
  if (!m_frontPlayer && !m_rearPlayer) {
    // With no clip open, Play opens the selected row, but does nothing when no row or several are
    // selected.
    if (m_playlist && m_playlist->list && m_playlist->list->GetSelectedCount() == 1)
      PlayItem(m_playlist->list->GetNextSelected(-1));
    return;
  }
  player_resume(m_frontPlayer);
  player_resume(m_rearPlayer);
  Wait(resume_wait_ms);
  ShowPlayButton(false);
  m_paused = 0;
  KeepScreenSaverAway(true);
  // The resume sets the engine's speed back to 1.
  SetSpeedPosition(-1);
}

void CChildView::Pause() {
  if (m_changingPlayback) return;
  if (!m_frontPlayer && !m_rearPlayer) return;
  ShowPlayButton(true);
  player_pause(m_frontPlayer);
  player_pause(m_rearPlayer);
  m_paused = 1;
  // A paused picture may give way to the screen saver.
  KeepScreenSaverAway(false);
  // The paused tick does nothing: the time shown is the paused picture's from here.
  ShowTime();
}

void CChildView::Stop(bool keep_row) {
  if (m_changingPlayback) return;
  if (!m_frontPlayer && !m_rearPlayer) return;
  PlaybackChange change(m_changingPlayback);
  // Stop differs from Pause in closing the players. With keep_row the row index and the marks
  // stay, so that PlayNext can go on from the same place.
  m_paused = 1;
  if (!keep_row) m_currentIndex = m_highlightIndex = -1;
  ClosePlayback(true);
  ShowSpeed(-1);
  // Comes after ClosePlayback, which drops the sample pointer, and before the key is cleared,
  // since the key names what to release. The record and track pointers are set to null below so
  // that nothing reads them afterwards.
  m_dataDir.ReleaseTelemetry(m_currentKey);
  m_currentKey.clear();
  // At a clip's end the next one follows: the marks wait for it.
  if (!keep_row) ClearMarks();
  m_currentRecord = nullptr;
  m_gpsTrack = nullptr;
  m_gpsCount = 0;
  ShowTime();
}

int CChildView::ClosePlayback(bool show_play) {
  // A second flag of its own, because m_changingPlayback is already set when PlayItem or Stop
  // calls this. A call made while a close is under way returns at once.
  PlaybackChange closing(m_closingPlayback);
  if (!closing) return 1;
  // Inside PlayItem or Stop the flag is already set; a call from anywhere else sets it.
  PlaybackChange change(m_changingPlayback);
  KeepScreenSaverAway(false);
  if (m_playTimer.IsRunning()) {
    m_playTimer.Stop();
    player_close(m_frontPlayer);
    player_close(m_rearPlayer);
    // Null players are how the other methods tell that no clip is open.
    m_frontPlayer = m_rearPlayer = nullptr;
    if (show_play) ShowPlayButton(true);
  }
  if (m_mapFrame && m_mapFrame->m_mapPage)
    m_mapFrame->m_mapPage->RunScript("javascript:ShowNotice(true);");
  if (m_sensor) m_sensor->ResetSensorGraph();
  m_frontPane.Refresh();
  m_rearPane.Refresh();
  SetPositionSliders(0);
  RepaintPlaylist();
  m_gSamples = nullptr;
  m_gCount = 0;
  m_gLoaded = 0;
  return 1;
}

void CChildView::PlayPrevious() {
  if (m_changingPlayback) return;
  if (!m_frontPlayer && !m_rearPlayer) return;
  if (m_currentIndex <= 0 || m_currentIndex >= PlaylistRowCount()) return;
  // Asked first so that the current clip keeps its row and highlight when there is nothing to play
  // before it. The row is looked up with -1 here because PlayItem looks with 1.
  if (PlayableRow(m_currentIndex - 1, -1) < 0) return;
  if (!PlayItem(PlayableRow(m_currentIndex - 1, -1))) {
    m_currentIndex = m_highlightIndex = -1;
    RepaintPlaylist();
  }
}

void CChildView::PlayNext() {
  if (m_changingPlayback) return;
  // No open player is needed, unlike in PlayPrevious: after Stop(true) the players are gone but
  // m_currentIndex still holds the row.
  if (m_currentIndex < 0 || m_currentIndex >= PlaylistRowCount() - 1) return;
  if (!PlayItem(m_currentIndex + 1)) {
    m_currentIndex = m_highlightIndex = -1;
    RepaintPlaylist();
  }
}

void CChildView::StepFrame() {
  if (m_changingPlayback) return;
  if (!m_frontPlayer && !m_rearPlayer) return;
  ShowPlayButton(true);
  player_step(m_frontPlayer);
  player_step(m_rearPlayer);
  // Leaves the sliders and read-outs to the paused tick, as SeekExactly does.
  m_stepRefresh = 2;
  KeepScreenSaverAway(false);
}

void CChildView::SetSpeedPosition(int p) {
  if (!m_speedSlider) return;
  // -1 means the slider's present position, used to give the rate again to players just opened or
  // resumed. It is replaced before the clamp, which would otherwise turn it into a real position.
  if (p == -1) p = m_speedSlider->GetPos();
  p = std::clamp(p, m_speedSlider->range_min, m_speedSlider->range_max);
  m_speedSlider->SetPos(p);
  if (m_controlBar.speed_slider) m_controlBar.speed_slider->SetPos(p);
  const int n = SpeedRate(p);
  if (m_paused == 0) {
    // The sign of the rate becomes the direction: -2 is passed as 2 and false. While paused only
    // the sliders and labels change, and Play applies the rate later.
    player_set_speed(m_frontPlayer, std::abs(n), n > 0);
    player_set_speed(m_rearPlayer, std::abs(n), n > 0);
  }
  const wxString label = wxString::FromUTF8(FormatSpeedLabel(p));
  for (CStaticEx* s : {m_speedFactor, m_controlBar.speed_label}) {
    if (!s) continue;
    s->SetLabel(label);
    s->Refresh(false);
  }
}

void CChildView::SetVolume(int p) {
  p = std::clamp(p, 0, kVolumeMax);
  // A volume chosen brings the sound back after a mute, as in other players.
  engine().sound_off.store(0);
  if (m_volumeSlider) m_volumeSlider->SetPos(p);
  if (m_controlBar.volume_slider) m_controlBar.volume_slider->SetPos(p);
  engine().volume.store(p);
}

void CChildView::SeekToSlider(int pos) {
  if (m_changingPlayback) return;
  if (!m_frontPlayer && !m_rearPlayer) {
    SetPositionSliders(0);
    if (m_sensor) {
      m_sensor->graph.cursor_percent = 0;
      m_sensor->graph.Refresh(false);
    }
    return;
  }
  const int max = m_positionSlider ? m_positionSlider->range_max : 0;
  // At position 450 of 1800, x is 0.25 and the graph's cursor goes to 25 percent. An empty range
  // gives 0 instead of a division by zero.
  const double x = max > 0 ? static_cast<unsigned>(pos) / static_cast<double>(max) : 0.0;
  SetPositionSliders(pos);
  if (m_sensor) {
    m_sensor->graph.cursor_percent = static_cast<int>(x * 100);
    m_sensor->graph.Refresh(false);
  }
  SeekFraction(x);
  if (m_paused == 1) {
    // The paused picture moves to the new place.
    player_resume(m_frontPlayer);
    player_resume(m_rearPlayer);
    Wait(seek_resume_wait_ms);
    player_pause(m_frontPlayer);
    player_pause(m_rearPlayer);
    Wait(seek_pause_wait_ms);
    // The paused tick does nothing, so the speed, the map and the acceleration values
    // follow the new picture here, once.
    m_lastGpsIndex = -1;
    m_mapFeed.m_lastGpsIndex = -1;
    FollowPlayback(false);
  }
  // The picture has been followed already, so a refresh still waiting from an earlier step is
  // dropped.
  m_stepRefresh = 0;
}

void CChildView::SeekFraction(double x) {
  if (m_frontPlayer) player_seek_to_fraction(m_frontPlayer, x);
  if (!m_rearPlayer) return;
  // The rear target is worked out from the front's duration, so both channels go to the same
  // moment even when their lengths differ: a front of 60,000,000 us at 0.25 sends the rear to
  // 15,000,000 us. A clip with only a rear channel uses its own duration.
  VideoState* basis = m_frontPlayer ? m_frontPlayer : m_rearPlayer;
  std::int64_t target = -1;
  if (basis->has_demuxer.load())
    target =
        static_cast<std::int64_t>(std::trunc(static_cast<double>(basis->duration_us.load()) * x));
  player_seek_to_us(m_rearPlayer, target);
}

void CChildView::KeepScreenSaverAway(bool on) {
  m_screenSaverTimer.Stop();
  int timeout = 0;
  if (GetScreenSaverTimeout(&timeout)) {
    // Setting the timeout restarts the server's idle count.
    SetScreenSaverTimeout(0);
    // The user's own timeout is put back at once. This happens on a pause too, so the idle time
    // counts from the pause.
    SetScreenSaverTimeout(timeout);
  }
  m_screenSaverTimeout = timeout;
  // A timeout of ten seconds or less (or none) leaves nothing to keep away periodically.
  if (on && timeout > 10) m_screenSaverTimer.Start((timeout - 10) * 1000);
  if (!on)
    m_screenSaverInhibitor.Release();
  else if (!m_screenSaverInhibitor.active())
    m_screenSaverInhibitor.Inhibit("Kavrin", "Playing a recording");
}

}  // namespace kavrin
