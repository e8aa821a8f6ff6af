// The main view's 500 ms update tick: sliders, map, speed and acceleration cursor follow the
// playing position, and the end of a clip moves on to the next row.
#include <cmath>

#include "engine/engine_events.h"
#include "engine/engine_shared.h"
#include "engine/player.h"
#include "engine/video_state.h"
#include "engine/view_window.h"
#include "shell/child_view.h"
#include "shell/empty_state_rules.h"
#include "shell/view_rules.h"
#include "skin/slider_ctrl_ex.h"
#include "skin/static_ex.h"
#include "views/control_bar_rules.h"
#include "views/map_bg_dlg.h"
#include "views/map_dlg.h"
#include "views/sensor_dlg.h"

namespace kavrin {

// Without a current record the value is -1. The main view and the control bar get the same value.
void CChildView::ShowSpeed(double v) {
  const int value = m_currentRecord ? SpeedValueFor(v, true, m_currentRecord->container,
                                                    m_currentRecord->header_telemetry)
                                    : -1;
  if (m_speedValue) {
    m_speedValue->SetLabel(wxString::FromUTF8(FormatSpeedReadout(value)));
    m_speedValue->Refresh(false);
  }
  m_controlBar.ShowSpeed(value);
}

std::string CChildView::ClockTextAt(double at) {
  if (!m_currentRecord) return {};
  const ClipRecord& r = *m_currentRecord;
  const ClipStart start{r.year, r.month, r.day, r.hour, r.minute, r.second};
  // The receiver's time where that second's fix has one, else the name's.
  if (m_gpsStartTrack != m_gpsTrack || m_gpsStartKey != m_currentKey) {
    m_gpsStartTrack = m_gpsTrack;
    m_gpsStartKey = m_currentKey;
    m_gpsStart = GpsClipStart(m_gpsTrack, m_gpsCount);
  }
  const int second = at >= 0 && at < 1e9 ? static_cast<int>(at) : -1;
  if (m_gpsStart && second >= 0 && second < m_gpsCount && FixHasTime(m_gpsTrack[second]))
    return GpsClockText(*m_gpsStart, start, at);
  return RecordingClockText(start, at);
}

namespace {
constexpr std::uint16_t kReadoutShadowOverlay = 22, kReadoutTextOverlay = 23;
}  // namespace

// Full screen hides the bottom panel: the same read-out goes over the bottom left of the
// picture there, and away again with full screen.
void CChildView::ShowFullScreenReadout(const std::string& text) {
  const int channel = FullscreenChannel();
  const int shown_on = channel == 0 || channel == 1 ? channel : -1;
  const std::string wanted = shown_on >= 0 ? text : std::string();
  if (wanted == m_fullScreenReadout && shown_on == m_fullScreenReadoutChannel) return;
  m_fullScreenReadout = wanted;
  m_fullScreenReadoutChannel = shown_on;
  engine_call(
      [wanted, shown_on] {
        for (int ch = 0; ch < 2; ++ch) {
          IRenderable* r = engine().renderer[ch].get();
          if (!r) continue;
          r->RemoveOverlay(kReadoutShadowOverlay);
          r->RemoveOverlay(kReadoutTextOverlay);
          if (ch != shown_on || wanted.empty()) continue;
          const int h = std::max(1, r->SurfaceHeight()), w = std::max(1, r->SurfaceWidth());
          const int font = std::clamp(h / 22, 10, 64), x = font / 2, y = h - font * 2;
          const int shadow = std::max(1, font / 16);
          r->AddTextOverlay(kReadoutShadowOverlay, wanted, x + shadow, y + shadow, w, h, font,
                            0x000000, "", 200);
          r->AddTextOverlay(kReadoutTextOverlay, wanted, x, y, w, h, font, 0xF0F0F0, "", 255);
        }
      },
      false);
  if (m_paused == 1) {
    player_refresh(m_frontPlayer, 0);
    player_refresh(m_rearPlayer, 0);
  }
}

void CChildView::ShowTime() {
  VideoState* p = m_frontPlayer ? m_frontPlayer : m_rearPlayer;
  std::string time, clock;
  if (p && m_currentRecord) {
    const double total = static_cast<double>(p->duration_us.load()) / 1e6;
    const double fraction = player_get_fraction(p);
    double at = fraction < 0 ? total : fraction * total;  // -1 once the clip ended
    // The picture on the screen, when the front one is known (the decoder runs ahead).
    if (const double shown = fraction < 0 ? -1 : ShownSeconds(); shown >= 0) at = shown;
    time = FormatTimeReadout(at, total);
    clock = ClockTextAt(at);
  }
  ShowFullScreenReadout(clock.empty() ? time : time + "   " + clock);
  for (auto [label, text] : {std::pair{m_timeValue, &time}, std::pair{m_clockValue, &clock}}) {
    if (!label || label->GetLabel().utf8_string() == *text) continue;
    label->SetLabel(wxString::FromUTF8(*text));
    label->Refresh(false);
  }
}

void CChildView::OnPlayTick() {
  if (m_changingPlayback) return;
  if (m_paused == 1 && m_stepRefresh == 0) return;
  // Paused at the last picture (End, a step) the clip stays; playing on moves to the next.
  FollowPlayback(m_paused == 0);
}

void CChildView::FollowPlayback(bool may_end) {
  ShowTime();
  const int max = m_positionSlider ? m_positionSlider->range_max : 0;
  double d = 0;
  if (m_frontPlayer) {
    d = player_get_fraction(m_frontPlayer);
    if (d >= 0) {
      m_sliderPos = static_cast<int>(std::trunc(d * max));
      SetPositionSliders(m_sliderPos);
      MapDlg* map = m_mapFrame ? m_mapFrame->m_mapPage : nullptr;
      if (m_gpsTrack) {
        const int i = static_cast<int>(player_get_position_seconds(m_frontPlayer));
        if (i != m_lastGpsIndex) {
          m_lastGpsIndex = i;
          if (i >= 0 && i < m_gpsCount) {
            if (map) m_mapFeed.MapFeedStep(*map, i);
            ShowSpeed(FixSpeed(m_gpsTrack[i].status, m_gpsTrack[i].speed));
          }
        }
      } else if (map) {
        m_mapFeed.MapFeedStep(*map, std::nullopt);
      }
      if (m_gLoaded == 1 && m_sensor) {
        const int p = static_cast<int>(std::trunc(d * 100));
        if (p > 0) {
          m_sensor->graph.cursor_percent = p;
          const int k = m_currentRecord && m_currentRecord->header_telemetry == 1
                            ? static_cast<int>(std::trunc(m_gCount * d))
                            : m_sliderPos;
          if (m_gSamples && k >= 0 && k < m_gCount)
            m_sensor->graph.cursor_values = {m_gSamples[k].x, m_gSamples[k].y, m_gSamples[k].z};
          else
            m_sensor->graph.cursor_values = {0.f, 0.f, 0.f};
          m_sensor->graph.Refresh(false);
        }
      }
      return;
    }
  } else if (m_rearPlayer) {
    d = player_get_fraction(m_rearPlayer);
    if (d >= 0) {
      m_sliderPos = static_cast<int>(std::trunc(d * max));
      SetPositionSliders(m_sliderPos);
      return;
    }
  } else {
    return;
  }
  // The end of the clip: the end position once, then on to the next row.
  if (!may_end) return;
  if (m_endTicks == 0) {
    SetPositionSliders(max);
    ++m_endTicks;
    return;
  }
  Stop(true);
  PlayNext();
}

}  // namespace kavrin
