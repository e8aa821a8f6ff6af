#include "views/map_bridge.h"

#include <limits>

#include "platform/log.h"
#include "views/map_texts.h"

namespace kavrin {

MapTraceSinks MapTraceSinks::Default() {
  MapTraceSinks s;
  s.debug = [](const char* text) { LogDebug(text); };
  s.out = [](const char* text) { LogOutput(text); };
  return s;
}

bool StartsWithResScheme(std::string_view address) { return address.substr(0, 6) == "res://"; }

bool IsSeekRequestAddress(std::string_view address) {
  std::string_view want = kSeekRequestAddress;
  if (address.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    char c = address[i];
    // Only the address is folded to lower case, so kSeekRequestAddress itself must stay lower case
    // to match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != want[i]) return false;
  }
  return true;
}

int LeadingInteger(std::string_view text) {
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    // Tested after each digit, so v stays far below the long long limit however long the text is.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  }
  return static_cast<int>(v);
}

WPARAM_ ScrollWParam(int position, int code) {
  WPARAM_ pos = position < 0 ? 0 : static_cast<WPARAM_>(position);
  return (pos << 16) | (static_cast<WPARAM_>(code) & 0xFFFF);
}

MapBridge::MapBridge() : traces_(MapTraceSinks::Default()) {}

// Offline and not yet ready both give -1, never 0, so the caller can store the result and ask
// again.
int MapBridge::IsMapReady() {
  if (!IsOnline()) return -1;
  std::optional<std::string> v = ElementValue("InitVal");
  return v && *v == "true" ? 1 : -1;
}

// Here 0 is success and 1 failure, the reverse of AddDrivePath.
int MapBridge::RunScript(const std::string& script) {
  if (m_pageReady == 0 || !HasPageWindow()) return 1;
  return ExecuteScript(script) ? 0 : 1;
}

// The result tells only whether there was a connection; a failed script still gives 1.
int MapBridge::MoveTo(double latitude, double longitude) {
  if (IsOnline()) {
    RunScript(MoveToScript(latitude, longitude));
    return 1;
  }
  RunScript(kShowNoticeTrue);
  return 0;
}

int MapBridge::AddDrivePath(const std::string& path, const std::string& markers) {
  bool online = IsOnline();
  int failed;
  if (online) {
    failed = RunScript(AddDrivePathScript(path, markers));
  } else {
    traces_.debug("AddDrivePath not connected\n");
    failed = RunScript(kShowNoticeTrue);
  }
  if (failed) {
    traces_.out("AddDrivePath connected False\n");
    return 0;
  }
  traces_.out("AddDrivePath connected True\n");
  // Offline, a notice that was shown still gives 0, since the path itself was not drawn.
  return online ? 1 : 0;
}

void MapBridge::OnDocumentComplete(std::string_view address) {
  if (StartsWithResScheme(address)) m_pageReady = 1;
}

void MapBridge::OnBeforeNavigate(std::string_view address) {
  if (IsSeekRequestAddress(address)) {
    HandleSeekRequest();
  } else if (StartsWithResScheme(address)) {
    m_pageReady = 0;
  }
}

void MapBridge::HandleSeekRequest() {
  std::optional<std::string> idx = ElementValue("UpdatePosition_IDX");
  // All three elements must exist, though only the index is used.
  if (!idx || !ElementValue("UpdatePosition_LAT") || !ElementValue("UpdatePosition_LNG")) return;
  int value = LeadingInteger(*idx);
  if (m_view == 0 || m_trackLength <= 0 || !send_) return;
  // The page names a fix; the slider counts frames.
  long long position = value;
  // With 30 positions per fix, index 4 becomes 120; on a track of 100 the clamp below makes it
  // 100.
  if (m_positionsPerFix > 0) position = static_cast<long long>(value * m_positionsPerFix);
  if (position > m_trackLength) position = m_trackLength;
  send_(m_view, WM_HSCROLL, ScrollWParam(static_cast<int>(position), TB_ENDTRACK),
        static_cast<LPARAM_>(m_viewPositionSlider));
}

}  // namespace kavrin
