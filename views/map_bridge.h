#pragma once
// Host side of the map page, without the browser: the ready handshake, the script texts
// and their traces, the page-ready flag and the seek request. MapDlg supplies the browser
// primitives; tests supply fakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/message.h"
#include "views/map_host.h"

namespace kavrin {

// Where traces go: the debugger output (standard error with KAVRIN_DEBUG set) and
// standard output.
struct MapTraceSinks {
  std::function<void(const char*)> debug;
  std::function<void(const char*)> out;
  static MapTraceSinks Default();
};

// The address the page navigates to when it asks for a seek.
inline constexpr const char kSeekRequestAddress[] = "javascript:void(0)";

bool StartsWithResScheme(std::string_view address);
bool IsSeekRequestAddress(std::string_view address);
// Leading decimal digits as an integer, 0 when there are none; saturates instead of wrapping.
int LeadingInteger(std::string_view text);
// wparam of a scroll notification: position in the high word, code in the low word.
WPARAM_ ScrollWParam(int position, int code);

class MapBridge : public MapHost {
 public:
  using MessageSender = std::function<LPARAM_(WindowHandle, std::uint32_t, WPARAM_, LPARAM_)>;

  int IsMapReady() override;
  int RunScript(const std::string& script) override;
  int MoveTo(double latitude, double longitude) override;
  int AddDrivePath(const std::string& path, const std::string& markers) override;

  // Browser events, with the address the browser reports.
  void OnDocumentComplete(std::string_view address);
  void OnBeforeNavigate(std::string_view address);

  // The view and its position slider; a zero view means no seek.
  void ConnectView(WindowHandle view, WindowHandle position_slider) {
    m_view = view;
    m_viewPositionSlider = position_slider;
  }
  WindowHandle m_view = 0;
  WindowHandle m_viewPositionSlider = 0;
  // Range of the view's position slider for the current clip.
  std::int32_t m_trackLength = 0;
  // Slider positions per GPS fix (fix i belongs to second i); 0 = fix index used as is.
  double m_positionsPerFix = 0;
  std::int32_t m_pageReady = 0;

  void SetMessageSender(MessageSender sender) { send_ = std::move(sender); }
  void SetTraceSinks(MapTraceSinks sinks) { traces_ = std::move(sinks); }

 protected:
  MapBridge();
  // Asked at every call: nothing about the connection is cached.
  virtual bool IsOnline() = 0;
  // Runs the text in the page window; false when it failed to run.
  virtual bool ExecuteScript(const std::string& script) = 0;
  // False when there is no document (or no window) to run scripts in.
  virtual bool HasPageWindow() = 0;
  // The "value" of the element with this id, or nothing when the element does not exist.
  virtual std::optional<std::string> ElementValue(const std::string& id) = 0;

 private:
  void HandleSeekRequest();

  MessageSender send_;
  MapTraceSinks traces_;
};

}  // namespace kavrin
