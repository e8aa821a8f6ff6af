#pragma once
// The tests' one door into the main view: what playback stands at, the windows beside it and
// the controls the tests look at or work. The view names this struct its friend.
#include <cstdint>

#include "shell/child_view.h"

namespace kavrin {

class CButtonEx;
class CSliderCtrlEx;
class CStaticEx;

struct ChildViewTestAccess {
  static ViewPlayback& Playback(CChildView& v) { return v.m_playback; }
  static const SatelliteWindows& Satellites(const CChildView& v) { return v.m_satellites; }
  static DataDirStruct& DataDir(CChildView& v) { return v.m_dataDir; }
  static std::uint16_t Language(const CChildView& v) { return v.m_languageId; }
  static CSliderCtrlEx* PositionSlider(const CChildView& v) { return v.m_positionSlider; }
  static CStaticEx* SpeedValue(const CChildView& v) { return v.m_speedValue; }
  static CStaticEx* TimeValue(const CChildView& v) { return v.m_timeValue; }
  static CStaticEx* ClockValue(const CChildView& v) { return v.m_clockValue; }
  static CButtonEx* CaptureButton(const CChildView& v) { return v.m_captureButton; }
  static CButtonEx* AboutButton(const CChildView& v) { return v.m_aboutButton; }
};

}  // namespace kavrin
