/*
 * Checks the X server's screen-saver timeout and the inhibition of the screen saver over D-Bus.
 * The timeout case needs a real display and skips without one, while the failure cases point the
 * environment at servers that do not exist. For the successful D-Bus case a private dbus-daemon is
 * started, and FakeScreenSaver answers on it from its own thread, handing out a fixed cookie and
 * recording each request. The test thread drives the inhibitor and then compares that record with
 * the expected sequence.
 */
#include "platform/screen_saver.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
// clang-format off
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

TEST(ScreenSaver, TimeoutIsReadAndSetOnTheXServer) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The X server resets its settings when its last client leaves; a program that sets the
  // timeout has its own connection open, so keep one here too.
  Display* keep = XOpenDisplay(nullptr);
  ASSERT_NE(keep, nullptr);
  // The display's own setting is kept and put back at the end, since the change applies to the
  // whole X server.
  int original = -1;
  ASSERT_TRUE(kavrin::GetScreenSaverTimeout(&original));
  // Zero, which turns the X screen saver off, must be read back as zero, and 17 would expose
  // rounding to whole minutes.
  for (int seconds : {300, 0, 17}) {
    ASSERT_TRUE(kavrin::SetScreenSaverTimeout(seconds));
    // Starting from -1 shows up a call that reports success without storing a value.
    int now = -1;
    ASSERT_TRUE(kavrin::GetScreenSaverTimeout(&now));
    EXPECT_EQ(now, seconds);
  }
  EXPECT_FALSE(kavrin::SetScreenSaverTimeout(-5));
  ASSERT_TRUE(kavrin::SetScreenSaverTimeout(original));
  XCloseDisplay(keep);
}

TEST(ScreenSaver, NoDisplayIsAFailureNotACrash) {
  const char* display = std::getenv("DISPLAY");
  // The text is copied because the setenv below may invalidate the pointer that getenv returned.
  std::string saved = display ? display : "";
  setenv("DISPLAY", ":9999", 1);
  int seconds = -1;
  EXPECT_FALSE(kavrin::GetScreenSaverTimeout(&seconds));
  EXPECT_FALSE(kavrin::SetScreenSaverTimeout(60));
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(ScreenSaver, InhibitorWithoutASessionBusDoesNothing) {
  // With no address set, GIO can still look for a bus socket in XDG_RUNTIME_DIR, so that has to
  // lead nowhere as well.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir", 1);
  kavrin::ScreenSaverInhibitor inhibitor;
  EXPECT_FALSE(inhibitor.Inhibit("Kavrin", "Playing a clip"));
  EXPECT_FALSE(inhibitor.active());
  // Releasing when nothing is held must simply return.
  inhibitor.Release();
  unsetenv("XDG_RUNTIME_DIR");
}

namespace {

// A screen-saver service on a private session bus that records what it is asked.
class FakeScreenSaver {
 public:
  // Waits for Run to report before returning. The wait is also needed because the thread holds a
  // reference to the local promise.
  explicit FakeScreenSaver(std::string address) : address_(std::move(address)) {
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { Run(&ready); });
    ok_ = started.get();
  }
  ~FakeScreenSaver() {
    if (loop_) g_main_loop_quit(loop_);
    // Run uses this object's members until it ends, and destroying a std::thread that is still
    // joinable would terminate the program.
    thread_.join();
  }
  bool ok() const { return ok_; }
  // Returns a copy made under the lock, since the service thread appends to the list.
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  // GLib takes a plain function pointer, so the object arrives as the user data given at
  // registration. The call runs on the service thread.
  static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* params, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<FakeScreenSaver*>(self_ptr);
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (std::string(method) == "Inhibit") {
      const char *app, *reason;
      // The &s format lends pointers into params: they must not be freed, and the text is copied
      // into the record below.
      g_variant_get(params, "(&s&s)", &app, &reason);
      // The call is recorded before it is answered, so a client that has its reply can rely on the
      // entry being in the list.
      self->calls_.push_back(std::string("Inhibit ") + app + " / " + reason);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 42u));
    } else {
      guint32 cookie;
      g_variant_get(params, "(u)", &cookie);
      // Recording the cookie shows whether the client hands back the 42 it was given.
      self->calls_.push_back("UnInhibit " + std::to_string(cookie));
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  void Run(std::promise<bool>* ready) {
    static const char kXml[] =
        "<node><interface name='org.freedesktop.ScreenSaver'>"
        "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
        "</interface></node>";
    GMainContext* context = g_main_context_new();
    // Incoming calls are dispatched in the context that is the thread's default at registration,
    // so this has to come before the object is registered.
    g_main_context_push_thread_default(context);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    bool ok = false;
    if (bus) {
      static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
      // The object is in place before the name is requested, so whoever finds the name also finds
      // something that answers.
      g_dbus_connection_register_object(bus, "/org/freedesktop/ScreenSaver", info->interfaces[0],
                                        &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.ScreenSaver", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (reply) {
        ok = true;
        g_variant_unref(reply);
      }
    }
    // The loop is stored before the promise is fulfilled, because the destructor reads loop_ from
    // the other thread.
    loop_ = g_main_loop_new(context, FALSE);
    ready->set_value(ok);
    if (ok) g_main_loop_run(loop_);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_dbus_node_info_unref(info);
    g_main_context_pop_thread_default(context);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
    g_main_context_unref(context);
  }

  std::string address_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  bool ok_ = false;
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace

TEST(ScreenSaver, InhibitorHoldsAndReleasesTheInhibitionOnTheSessionBus) {
  // The daemon prints its address and then its process id, one line each, and detaches, so the two
  // reads below must keep that order.
  FILE* daemon =
      popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
  char address[512] = {0}, pid_text[32] = {0};
  if (!daemon || !fgets(address, sizeof address, daemon) ||
      !fgets(pid_text, sizeof pid_text, daemon)) {
    if (daemon) pclose(daemon);
    GTEST_SKIP() << "dbus-daemon is not installed";
  }
  pclose(daemon);
  std::string bus = address;
  // fgets keeps the line end, which would otherwise become part of the address.
  bus.erase(bus.find_last_not_of("\n") + 1);
  const pid_t daemon_pid = std::atoi(pid_text);
  {
    // The block makes the service close its connection while the daemon is still running.
    FakeScreenSaver service(bus);
    ASSERT_TRUE(service.ok());
    // The inhibitor is given no address and finds the private bus through this variable.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    {
      kavrin::ScreenSaverInhibitor inhibitor;
      ASSERT_TRUE(inhibitor.Inhibit("Kavrin", "Playing a clip"));
      EXPECT_TRUE(inhibitor.active());
      EXPECT_TRUE(inhibitor.Inhibit("Kavrin", "again")) << "a second Inhibit keeps the first";
      inhibitor.Release();
      EXPECT_FALSE(inhibitor.active());
      ASSERT_TRUE(inhibitor.Inhibit("Kavrin", "once more"));
    }  // the destructor releases
    // The text "again" is missing because the second Inhibit sends nothing. The last UnInhibit
    // comes from the destructor, and must have reached the service by the time the destructor
    // returns.
    EXPECT_EQ(service.calls(),
              std::vector<std::string>({"Inhibit Kavrin / Playing a clip", "UnInhibit 42",
                                        "Inhibit Kavrin / once more", "UnInhibit 42"}));
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // The detached daemon is not a child that ends with the test, so it is stopped by its process
  // id.
  kill(daemon_pid, SIGTERM);
}
