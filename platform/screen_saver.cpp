/*
 * Reads and sets the X server's idle timeout over a display connection opened for that single
 * call, and separately holds a screen-saver inhibition over D-Bus. Inhibit finds the session bus,
 * opens a private connection and keeps it together with the cookie the service returned; Release
 * hands the cookie back over the same connection and then closes it. The bus calls are
 * synchronous, so the calling thread waits for them.
 */
#include "platform/screen_saver.h"

#include <X11/Xlib.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace kavrin {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

constexpr char kService[] = "org.freedesktop.ScreenSaver";
constexpr char kPath[] = "/org/freedesktop/ScreenSaver";
constexpr int kCallTimeoutMs = 2000;

// The session bus address, only when a session bus is known to exist: GLib would otherwise
// try to launch one.
std::string SessionBusAddress() {
  // The environment's address wins; otherwise the socket named "bus" in the runtime folder is
  // used, provided it exists and is a socket. A runtime folder of /run/user/1000 gives
  // "unix:path=/run/user/1000/bus". An empty result tells Inhibit to give up.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::string();
  std::string socket = std::string(runtime) + "/bus";
  struct stat st;
  if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::string();
  return "unix:path=" + socket;
}

}  // namespace

bool GetScreenSaverTimeout(int* seconds) {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return false;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(display.get(), &timeout, &interval, &blanking, &exposures);
  *seconds = timeout;
  return true;
}

bool SetScreenSaverTimeout(int seconds) {
  // XSetScreenSaver takes -1 as "restore the default", so negative values are refused before they
  // reach it.
  if (seconds < 0) return false;
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return false;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  // XSetScreenSaver replaces all four values at once, so the other three are read first and passed
  // back unchanged.
  XGetScreenSaver(display.get(), &timeout, &interval, &blanking, &exposures);
  XSetScreenSaver(display.get(), seconds, interval, blanking, exposures);
  // Xlib buffers requests; this waits until the server has handled the change.
  XSync(display.get(), False);
  return true;
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() { Release(); }

bool ScreenSaverInhibitor::Inhibit(const std::string& application, const std::string& reason) {
  // A second call keeps the first inhibition, and its new arguments are ignored.
  if (active()) return true;
  const std::string address = SessionBusAddress();
  if (address.empty()) return false;
  // A connection of our own: the shared one ends the process when the bus goes away, and
  // the inhibition lives exactly as long as the connection that asked for it.
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  // GLib checks the reply against "(u)", so an answer of another shape arrives here as an error
  // and the unpacking below can rely on the type.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kService, kPath, kService, "Inhibit",
      g_variant_new("(ss)", application.c_str(), reason.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return false;
  }
  g_variant_get(reply, "(u)", &cookie_);
  g_variant_unref(reply);
  // active() tests the cookie, so a cookie of zero could not be told from no inhibition and counts
  // as a refusal.
  if (cookie_ == 0) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return false;
  }
  connection_ = bus;
  return true;
}

void ScreenSaverInhibitor::Release() {
  // The destructor may run after an explicit Release; the second call then ends here.
  if (!connection_) return;
  auto* bus = static_cast<GDBusConnection*>(connection_);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kService, kPath, kService, "UnInhibit", g_variant_new("(u)", cookie_), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  // A failed UnInhibit is ignored, because closing the connection ends the inhibition as well.
  if (reply) g_variant_unref(reply);
  g_clear_error(&error);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  connection_ = nullptr;
  cookie_ = 0;
}

}  // namespace kavrin
