#pragma once
// The screen saver: the X server's idle timeout (seconds before the screen blanks), and the
// freedesktop inhibition that desktop sessions honour instead of, or besides, that timeout.
#include <cstdint>
#include <string>

namespace kavrin {

// The X server's screen-saver timeout in seconds (0: off). False without an X display.
bool GetScreenSaverTimeout(int* seconds);
// Sets the timeout, keeping the cycle interval, blanking and exposure settings. Setting a
// value also restarts the server's idle count. Nothing is stored beyond the X session.
bool SetScreenSaverTimeout(int seconds);

// Holds an org.freedesktop.ScreenSaver inhibition on the session bus while active. Without a
// session bus or a service that offers it, Inhibit returns false and nothing else happens.
class ScreenSaverInhibitor {
 public:
  ScreenSaverInhibitor() = default;
  ~ScreenSaverInhibitor();
  ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
  ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

  bool Inhibit(const std::string& application, const std::string& reason);
  void Release();
  bool active() const { return cookie_ != 0; }

 private:
  std::uint32_t cookie_ = 0;
  void* connection_ = nullptr;  // GDBusConnection, kept for the matching UnInhibit
};

}  // namespace kavrin
