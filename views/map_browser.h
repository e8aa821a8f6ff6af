#pragma once
// The map window's browser behind a small interface. The web engine (WebKitGTK through
// wxWebView) and its some 80 libraries, slow to load, live in a module of their own
// (kavrin_map_browser.so) that the first map window loads when it makes its browser, so the
// program starts without them.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class wxWindow;

namespace kavrin {

// A file the browser asked for by address: `lasting` bytes that live as long as the program
// (embedded ones), or bytes of its own in `owned`.
struct BrowserFile {
  std::span<const unsigned char> lasting;
  std::vector<std::uint8_t> owned;
  std::string mime;
};

struct MapBrowserSetup {
  wxWindow* parent = nullptr;
  int width = 0, height = 0;
  // Addresses of this scheme ("res") are served by `files`; nothing means not found.
  std::string scheme;
  std::function<std::optional<BrowserFile>(const std::string& address)> files;
  // The page posts to window.webkit.messageHandlers.<host_channel>.
  std::string host_channel;
  // The browser's events, on the UI thread. `navigating` returns false to cancel.
  std::function<void(const std::string& address)> loaded;
  std::function<bool(const std::string& address)> navigating;
  std::function<void(const std::string& address)> new_window;
  std::function<void(const std::string& message)> script_message;
  // The result of a script sent with RunScriptAsync arrived.
  std::function<void(bool error)> script_result;
};

// A browser child of the setup's parent, showing "about:blank" until told otherwise, with no
// context menu. Deleting it detaches its events; a browser still owed script results waits
// hidden until they are in (the engine hands them over whenever they come).
class MapBrowser {
 public:
  virtual ~MapBrowser() = default;
  virtual wxWindow* Window() = 0;
  virtual GtkWidget* NativeWidget() = 0;
  virtual std::string UserAgent() = 0;
  virtual void SetUserAgent(const std::string& agent) = 0;
  virtual void Load(const std::string& address) = 0;
  virtual std::string CurrentAddress() = 0;
  // Sends the script without waiting: its result comes through `script_result`.
  virtual void RunScriptAsync(const std::string& script) = 0;
  // Runs the script and waits for its value (runs the event loop meanwhile).
  virtual bool RunScript(const std::string& script, std::string* result) = 0;
  // Scripts sent whose result has not arrived.
  virtual int ScriptsOwed() const = 0;
};

// The module's entry points (C names, so the loader finds them by name). `make` returns null
// and says why in `error` when the engine gives no browser.
extern "C" {
using MakeMapBrowserFn = MapBrowser* (*)(const MapBrowserSetup* setup, std::string* error);
using RetiredMapBrowsersFn = int (*)();
}
inline constexpr const char* kMapBrowserModuleName = "kavrin_map_browser.so";
inline constexpr const char* kMakeMapBrowserSymbol = "kavrin_make_map_browser";
inline constexpr const char* kRetiredMapBrowsersSymbol = "kavrin_retired_map_browsers";

struct MapBrowserModule {
  MakeMapBrowserFn make = nullptr;
  // Browsers of closed map windows still waiting for script results.
  RetiredMapBrowsersFn retired = nullptr;
};

// Loads the module once (from the program's folder, else the installed one). On failure
// returns false and says why in `error`.
bool LoadMapBrowserModule(MapBrowserModule* module, std::string* error);

// Makes a browser for a map window; null with the reason in `error` when there is none.
using MapBrowserMaker =
    std::function<std::unique_ptr<MapBrowser>(const MapBrowserSetup& setup, std::string* error)>;
// The module's browser.
std::unique_ptr<MapBrowser> MakeModuleMapBrowser(const MapBrowserSetup& setup, std::string* error);

}  // namespace kavrin
