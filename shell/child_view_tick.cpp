// The main view's 500 ms update tick: sliders, map, speed and acceleration cursor follow the
// playing position, and the end of a clip moves on to the next row.
#include <cmath>

#include "engine/player.h"
#include "engine/video_state.h"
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

void CChildView::ShowTime() {
  VideoState* p = m_frontPlayer ? m_frontPlayer : m_rearPlayer;
  std::string time, clock;
  if (p && m_currentRecord) {
    const double total = static_cast<double>(p->duration_us.load()) / 1e6;
    const double fraction = player_get_fraction(p);
    const double at = fraction < 0 ? total : fraction * total;  // -1 once the clip ended
    const ClipRecord& r = *m_currentRecord;
    time = FormatTimeReadout(at, total);
    clock = RecordingClockText({r.year, r.month, r.day, r.hour, r.minute, r.second}, at);
  }
  for (auto [label, text] : {std::pair{m_timeValue, &time}, std::pair{m_clockValue, &clock}}) {
    if (!label || label->GetLabel().utf8_string() == *text) continue;
    label->SetLabel(wxString::FromUTF8(*text));
    label->Refresh(false);
  }
}

void CChildView::OnPlayTick() {
  if (m_changingPlayback) return;
  if (m_paused == 1 && m_stepRefresh == 0) return;
  FollowPlayback(true);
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
