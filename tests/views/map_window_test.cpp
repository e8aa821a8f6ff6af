// The map window in a real WebKitGTK browser under Xvfb: the page from res://, the ready
// handshake, the host's script texts, a seek from a clicked path marker and a screenshot.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame_test_util.h"
#include "local_tile_server.h"
#include "platform/message_wx.h"
#include "platform/wx_log.h"
#include "skin/resource_library.h"
#include "tests/support/test_tmp.h"
#include "tests/views/mbtiles_file.h"
#include "views/map_dlg.h"
#include "views/map_feed.h"
#include "views/res_files.h"
#include "views/res_scheme_handler.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

std::string TempDir() { return test::TestTempDir("map-window").string(); }

// Draws a flat tile with grey lines every 64 pixels and returns it as PNG bytes. The flat colour
// survives PNG unchanged, which lets the screenshot test look for it exactly. The image handlers
// must be registered before this is called, or there is nothing to write PNG with.
std::string TilePng(unsigned char r, unsigned char g, unsigned char b) {
  wxImage img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      bool line = x % 64 == 0 || y % 64 == 0;
      img.SetRGB(x, y, line ? 200 : r, line ? 200 : g, line ? 200 : b);
    }
  wxMemoryOutputStream out;
  img.SaveFile(out, wxBITMAP_TYPE_PNG);
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// True when a file under `dir` contains `text`.
bool CacheHolds(const std::string& dir, const std::string& text) {
  // The browser may add or delete cache files during the walk. With an error code such a change
  // ends the search as "not found" instead of throwing, and the caller tries again.
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

using test::Pump;
using test::RunUntil;

// A copy of one window message, kept because the event object does not outlive its handler.
struct Sent {
  WindowHandle window;
  std::uint32_t message;
  WPARAM_ wparam;
  LPARAM_ lparam;
};

class ServerLayer;

// One browser for the whole run: WebKit's scheme registration is per process.
class MapWindowTest : public ::testing::Test {
 protected:
  friend class ServerLayer;
  static void SetUpTestSuite() {
    setenv("GDK_BACKEND", "x11", 1);
    setenv("XDG_CACHE_HOME", (TempDir() + "/cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (TempDir() + "/data").c_str(), 1);
    fs::remove_all(TempDir() + "/cache");
    fs::remove_all(TempDir() + "/data");
    static int argc = 1;
    static char arg0[] = "kavrin-map-test";
    static char* argv[] = {arg0, nullptr};
    wxApp::SetInstance(new wxApp());
    ASSERT_TRUE(wxEntryStart(argc, argv));
    wxTheApp->CallOnInit();
    RouteToolkitLog();
    wxInitAllImageHandlers();

    server = new test::LocalTileServer(
        {TilePng(236, 232, 220), TilePng(226, 232, 214), TilePng(230, 226, 236)});
    ASSERT_GT(server->port(), 0);
    std::string error;
    library = ResourceLibrary::Open(KAVRIN_BUILT_LIBRARY, &error).release();
    ASSERT_NE(library, nullptr) << error;

    MapTileSettings tiles;
    tiles.layers.push_back(
        {"Road", "http://127.0.0.1:" + std::to_string(server->port()) + "/tiles/{z}/{x}/{y}.png",
         "Test tiles", 19});
    frame = new wxFrame(nullptr, wxID_ANY, "Map window test", wxPoint(0, 0), wxSize(520, 340));
    dlg = new MapDlg(frame, library, tiles);
    dlg->SetOnlineSource([] { return online; });
    dlg->SetTraceSinks({[](const char*) {}, [](const char* t) { traces.push_back(t); }});
    // A stand-in for the main view: the seek arrives as a numbered window message.
    view = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
    view->Bind(EVT_WINDOW_MESSAGE, [](WindowMessageEvent& e) {
      sent.push_back({HandleOfWindow(static_cast<wxWindow*>(e.GetEventObject())), e.message(),
                      e.wparam(), e.lparam()});
    });
    view->Hide();
    view_handle = RegisterWindow(view);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(dlg, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    dlg->SetExternalOpener([](const wxString& url) { opened.push_back(url.utf8_string()); });
    page_ready_at_start = dlg->m_pageReady;
    frame->Show();
  }

  // Destroying a frame is delayed until events are handled, hence the Pump before the server goes
  // away. The library is deleted last because the dialog was built on it. The frame is null here
  // when the last test has already closed it.
  static void TearDownTestSuite() {
    if (frame) frame->Destroy();
    Pump(100);
    delete server;
    wxEntryCleanup();
    delete library;
  }

  // The document is complete (scripts may run) and the map exists.
  static bool WaitForMap() {
    return RunUntil([] { return dlg->m_pageReady == 1 && dlg->IsMapReady() == 1; }, 20000);
  }

  // The pan to the current position has ended: its marker stands in the middle of the map.
  // A moveend alone is not that: a pan still running when the next starts ends with one, so
  // after an earlier test left the map near the track the markers were still moving.
  static bool PannedToTheCurrentMarker() {
    const std::string centred =
        "(function(){var l=g_map.leaflet();if(!g_currentPosMarker)return 'false';"
        "var c=g_currentPosMarker.layer_.getLatLng();var p=l.latLngToContainerPoint(c);"
        "var s=l.getSize();"
        "return String(Math.abs(p.x-s.x/2)<=1&&Math.abs(p.y-s.y/2)<=1);})()";
    return RunUntil([&] { return Eval(centred) == "true"; }, 10000);
  }

  // Evaluates an expression in the page and returns it as text, after the scripts the
  // window sent: the browser's waiting call would take their result for its own.
  static std::string Eval(const std::string& expr) {
    if (!RunUntil([] { return dlg->ScriptsInFlight() == 0; }, 5000)) return "<busy>";
    std::string out;
    wxLogNull quiet;
    if (!dlg->browser()->RunScript(expr, &out)) return "<error>";
    return out;
  }

  static inline test::LocalTileServer* server = nullptr;
  static inline ResourceLibrary* library = nullptr;
  static inline wxFrame* frame = nullptr;
  static inline MapDlg* dlg = nullptr;
  // Shared by the whole suite: a test that turns it off must turn it on again.
  static inline bool online = true;
  // Stays at -1 if the setup stops before the dialog exists, which differs from the 0 expected of
  // a page still loading.
  static inline int page_ready_at_start = -1;
  static inline std::vector<std::string> traces;
  static inline std::vector<Sent> sent;
  static inline wxWindow* view = nullptr;
  static inline WindowHandle view_handle = 0;
  static inline std::vector<std::string> opened;
};

// Fix i lies i steps along a straight line. The tests pair these 25 fixes with 750 frames at 30
// per second, so one fix stands for one second.
std::vector<MapFix> Drive() {
  std::vector<MapFix> fixes;
  for (int i = 0; i < 25; ++i)
    fixes.push_back({true, 35.6816663 + 0.0005 * i, 139.7646439 + 0.0007 * i});
  return fixes;
}

TEST_F(MapWindowTest, PageLoadsFromResAndReportsReady) {
  EXPECT_EQ(page_ready_at_start, 0);
  ASSERT_TRUE(RunUntil([] { return dlg->m_pageReady == 1; }, 20000));
  EXPECT_EQ(dlg->browser()->CurrentAddress(), "res://kavrin/324");
  ASSERT_TRUE(RunUntil([] { return dlg->IsMapReady() == 1; }, 20000));
  // Without a network the map is usable once the page holds tiles from a server: it stores
  // the first ones as they arrive and says so.
  online = false;
  EXPECT_TRUE(RunUntil([] { return dlg->IsMapReady() == 1; }, 10000));
  // A page that holds none says nothing: as if this one took its word back.
  const auto said = [](const char* value) {
    return Eval(
        "window.webkit.messageHandlers.kavrinHost.postMessage("
        "JSON.stringify({StoredTiles:'" +
        std::string(value) + "'}));'ok'");
  };
  ASSERT_EQ(said("false"), "ok");
  EXPECT_TRUE(RunUntil([] { return dlg->IsMapReady() == -1; }, 5000));
  online = true;
  EXPECT_EQ(dlg->IsMapReady(), 1);
  ASSERT_EQ(said("true"), "ok");
  // The notice image is the resource library's PNG 330, served through res://.
  ASSERT_TRUE(RunUntil(
      [] { return Eval("document.getElementById('intro_image').complete") == "true"; }, 5000));
  EXPECT_EQ(Eval("String(document.getElementById('intro_image').naturalWidth)"), "640");
  // Scripts are sent without waiting, the host's "javascript:" label included; a failure
  // arrives later as a result, never as a box.
  const int errors = dlg->ScriptErrors();
  EXPECT_EQ(dlg->RunScript("javascript:ShowNotice(true);"), 0);
  EXPECT_EQ(dlg->RunScript("javascript:NoSuchFunction();"), 0);
  // Script dialogs never show (a shown one would hold the page until closed).
  EXPECT_EQ(dlg->RunScript("javascript:alert('x');"), 0);
  ASSERT_TRUE(RunUntil([] { return dlg->ScriptsInFlight() == 0; }, 5000));
  EXPECT_EQ(dlg->ScriptErrors(), errors + 1);
  EXPECT_EQ(Eval("String(confirm('y'))"), "false");
}

// A host call that ran the event loop would let clicks and timers run inside the view's own
// handlers: a timer that is due must still be waiting after every call the view makes.
TEST_F(MapWindowTest, HostCallsNeverRunTheEventLoop) {
  ASSERT_TRUE(WaitForMap());
  MapFeed feed;
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"RunScript", [] { dlg->RunScript("javascript:ShowNotice(true);"); }},
      {"IsMapReady", [] { EXPECT_EQ(dlg->IsMapReady(), 1); }},
      {"MoveTo", [] { dlg->MoveTo(35.68, 139.76); }},
      {"LoadDrivePath", [&] { feed.LoadDrivePath(*dlg, Drive(), 750, 30.0); }},
      {"first step", [&] { EXPECT_TRUE(feed.OnTick(*dlg, 0)); }},
      {"later step", [&] { EXPECT_TRUE(feed.OnTick(*dlg, 5)); }},
  };
  for (const auto& [name, call] : calls) {
    bool fired = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { fired = true; });
    timer.StartOnce(1);
    wxMilliSleep(20);  // due before the call starts
    call();
    EXPECT_FALSE(fired) << name << " ran the event loop";
    ASSERT_TRUE(RunUntil([&] { return fired; }, 2000)) << name;
  }
  ASSERT_TRUE(RunUntil([] { return dlg->ScriptsInFlight() == 0; }, 5000));
  EXPECT_EQ(Eval("String(g_drivePath.getPath().length)"), "25");
}

// A map window closed while its page still owes the results of scripts sent to it: the
// results that arrive after the window is gone reach nothing of it, and the browser that
// stays is the one still open.
TEST_F(MapWindowTest, ClosingWithScriptsInFlightLeavesNothingBehind) {
  ASSERT_TRUE(WaitForMap());
  ASSERT_TRUE(RunUntil([] { return dlg->ScriptsInFlight() == 0; }, 5000));
  const int errors = dlg->ScriptErrors();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto* other = new wxFrame(nullptr, wxID_ANY, "Second map", wxPoint(540, 0), wxSize(320, 240));
    auto* second = new MapDlg(other, library, MapTileSettings{});
    other->Show();
    ASSERT_TRUE(RunUntil([&] { return second->m_pageReady == 1; }, 20000));
    for (int i = 0; i < 200; ++i) second->MoveTo(35.68 + 0.0001 * i, 139.76);
    ASSERT_GT(second->ScriptsInFlight(), 0);
    other->Destroy();
    Pump(1500);
  }
  EXPECT_TRUE(RunUntil([] { return MapDlg::RetiredBrowsers() == 0; }, 10000))
      << MapDlg::RetiredBrowsers() << " closed browsers are still kept";
  // The first window goes on working.
  dlg->MoveTo(35.6816663, 139.7646439);
  ASSERT_TRUE(RunUntil([] { return dlg->ScriptsInFlight() == 0; }, 5000));
  EXPECT_EQ(dlg->ScriptErrors(), errors);
}

// No browser to be had (the module missing, or the engine making none): the window says why
// in place of the map, in light text on a dark ground; the host's calls find no page, and
// the window closes as any other.
TEST_F(MapWindowTest, WithoutABrowserTheWindowSaysWhyAndTheHostCallsFail) {
  auto* other =
      new wxFrame(nullptr, wxID_ANY, "Map without browser", wxPoint(540, 0), wxSize(480, 300));
  std::string scheme_asked;
  auto* page = new MapDlg(
      other, library, MapTileSettings{}, wxID_ANY, true,
      [&](const MapBrowserSetup& setup, std::string* error) -> std::unique_ptr<MapBrowser> {
        scheme_asked = setup.scheme;
        *error = "kavrin_map_browser.so: cannot open shared object file";
        return nullptr;
      });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(page, 1, wxEXPAND);
  other->SetSizer(sizer);
  other->Layout();
  other->Show();
  EXPECT_EQ(page->failure_text(), nullptr) << "the browser is made from the event loop";
  ASSERT_TRUE(RunUntil([&] { return page->failure_text() != nullptr; }, 5000));
  EXPECT_EQ(scheme_asked, "res");
  EXPECT_EQ(page->browser(), nullptr);
  wxString said = page->failure_text()->GetLabel();
  said.Replace("\n", " ");
  EXPECT_NE(said.Find("The map cannot be shown"), wxNOT_FOUND) << said;
  EXPECT_NE(said.Find("kavrin_map_browser.so: cannot open shared object file"), wxNOT_FOUND)
      << said;

  ASSERT_TRUE(RunUntil([&] { return page->failure_text()->IsShownOnScreen(); }, 5000));
  Pump(300);
  const wxRect area = page->GetScreenRect();
  const wxRect text = page->failure_text()->GetScreenRect();
  EXPECT_TRUE(area.Contains(text))
      << "text " << text.x << "," << text.y << " " << text.width << "x" << text.height;
  const wxImage shot = test::ShotOf(area, TempDir() + "/no-browser.png");
  int light = 0, dark = 0;
  for (int y = 0; y < shot.GetHeight(); ++y)
    for (int x = 0; x < shot.GetWidth(); ++x) {
      const int grey = (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y)) / 3;
      light += grey > 200;
      dark += grey < 80;
    }
  EXPECT_GT(light, 150) << "no text drawn; see " << TempDir() << "/no-browser.png";
  EXPECT_GT(dark, shot.GetWidth() * shot.GetHeight() * 8 / 10);

  EXPECT_EQ(page->IsMapReady(), -1);
  EXPECT_EQ(page->RunScript("1;"), 1);
  EXPECT_EQ(page->AddDrivePath("[]", "[]"), 0);
  EXPECT_EQ(page->ScriptsInFlight(), 0);
  other->Destroy();
  Pump(100);
}

TEST_F(MapWindowTest, FeedDrawsTheTrackAndFollowsPlayback) {
  ASSERT_TRUE(WaitForMap());
  MapFeed feed;
  feed.LoadDrivePath(*dlg, Drive(), 750, 30.0);
  ASSERT_EQ(feed.m_mapTrackState, 1);
  EXPECT_TRUE(feed.OnTick(*dlg, 0));
  EXPECT_EQ(feed.m_mapTrackState, 0);
  EXPECT_EQ(traces.back(), "AddDrivePath connected True\n");
  EXPECT_EQ(Eval("String(g_drivePath.getPath().length)"), "25");
  EXPECT_EQ(Eval("String(g_markersArray.length)"), "4");
  EXPECT_EQ(Eval("getComputedStyle(document.getElementById('notice')).visibility"), "hidden");
  EXPECT_TRUE(feed.OnTick(*dlg, 12));
  EXPECT_EQ(Eval("g_currentPosMarker.getTitle()"), "Current");
  EXPECT_EQ(Eval("g_currentPosMarker.getPosition().lat().toFixed(6)"), "35.687666");
}

TEST_F(MapWindowTest, ClickedPathMarkerSeeksTheView) {
  ASSERT_TRUE(WaitForMap());
  MapFeed feed;
  feed.LoadDrivePath(*dlg, Drive(), 750, 30.0);
  feed.OnTick(*dlg, 0);
  feed.OnTick(*dlg, 12);
  ASSERT_TRUE(PannedToTheCurrentMarker());
  dlg->m_view = view_handle;
  dlg->m_viewPositionSlider = 9;
  sent.clear();
  // Measure once the pan has ended and the marker's own icon is in place.
  const std::string probe =
      "(function(){var m=g_markersArray[2].layer_;var i=m._icon;"
      "if(!i||i.style.opacity==='0'||!i.complete)return '';"
      "var r=i.getBoundingClientRect();"
      "return Math.round(r.left+r.width/2)+' '+Math.round(r.top+r.height/2);})()";
  std::string where, last;
  ASSERT_TRUE(RunUntil(
      [&] {
        Pump(150);
        last = where;
        where = Eval(probe);
        return !where.empty() && where == last;
      },
      10000))
      << where;
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(where.c_str(), "%d %d", &x, &y), 2) << where;
  wxPoint origin = dlg->browser()->Window()->GetScreenPosition();
  std::string cmd = "xdotool mousemove " + std::to_string(origin.x + x) + " " +
                    std::to_string(origin.y + y) + " click 1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_TRUE(RunUntil([] { return !sent.empty(); }, 5000))
      << "no seek request arrived; clicked " << cmd << " for " << where << " in "
      << Eval(
             "innerWidth+'x'+innerHeight+' map '+g_map.leaflet().getSize()+' '+"
             "g_map.getCenter()")
      << " browser " << dlg->browser()->Window()->GetSize().x << "x"
      << dlg->browser()->Window()->GetSize().y
      << (std::system(("import -window root " + TempDir() + "/click_fail.png").c_str()), "");
  EXPECT_EQ(Eval("document.getElementById('UpdatePosition_IDX').value"), "20");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].window, view_handle);
  EXPECT_EQ(sent[0].message, WM_HSCROLL);
  EXPECT_EQ(sent[0].wparam, (WPARAM_{600} << 16) | TB_ENDTRACK);  // second 20 at 30 fps
  EXPECT_EQ(sent[0].lparam, 9);
  EXPECT_EQ(dlg->m_pageReady, 1) << "the seek is not a page change";
}

TEST_F(MapWindowTest, TilesComeFromTheSettingWithOurAgentAndAreCached) {
  ASSERT_TRUE(WaitForMap());
  // The map can report ready before it has asked for its first tile, so wait for one.
  ASSERT_TRUE(RunUntil(
      [] {
        for (const auto& r : server->requests())
          if (r.path.rfind("/tiles/", 0) == 0) return true;
        return false;
      },
      10000));
  for (const auto& r : server->requests())
    EXPECT_NE(r.user_agent.find("Kavrin/"), std::string::npos) << r.path << " " << r.user_agent;
  EXPECT_NE(
      Eval("document.querySelector('.leaflet-control-attribution').textContent").find("Test tiles"),
      std::string::npos);
  // The browser keeps tiles in its disk cache under the user's cache folder (named after the
  // program), so a route seen before still shows when the tile server cannot be reached.
  const std::string key = "127.0.0.1:" + std::to_string(server->port()) + "/tiles/";
  // Cache files are written some time after the tile is shown, hence the long limit. The search
  // relies on the tile's address standing as plain text in the file.
  EXPECT_TRUE(
      RunUntil([&] { return CacheHolds(TempDir() + "/cache/kavrin-map-test", key); }, 15000));
}

// A layer of tiles from a server of the test's own, laid over the map as the page lays its
// server layers, with its loads counted.
class ServerLayer {
 public:
  explicit ServerLayer(int port)
      : url_("http://127.0.0.1:" + std::to_string(port) + "/tiles/{z}/{x}/{y}.png") {}
  // A new layer (a new load of the view): the earlier one goes, its memory with it.
  std::string Add(int zoom) {
    return Eval(
        "(function(){var m=g_map.leaflet();if(window.__t)m.removeLayer(__t);"
        "m.setView([35.6816663,139.7646439]," +
        std::to_string(zoom) +
        ",{animate:false});window.__tl={loads:0,errors:0,done:false};"
        "var t=window.__t=kavrinTileCache.layer('" +
        url_ +
        "',{maxZoom:19,zIndex:5});"
        "t.on('tileload',function(){__tl.loads++;});t.on('tileerror',function(){__tl.errors++;});"
        "t.on('load',function(){__tl.done=true;});t.addTo(m);return 'ok';})()");
  }
  // Every tile in view has settled.
  static bool Settled() {
    return RunUntil([] { return Eval("String(__tl.done&&!__t.isLoading())") == "true"; }, 20000);
  }
  static std::string Zoom(int zoom) {
    return Eval("__tl.done=false;g_map.leaflet().setZoom(" + std::to_string(zoom) +
                ",{animate:false});'ok'");
  }
  static std::string Redraw() { return Eval("__tl.done=false;__t.redraw();'ok'"); }
  // Tiles of the layer now in the page: all of them, and those shown from the store.
  static int InView() {
    return std::atoi(
        Eval("String(__t.getContainer().querySelectorAll('img.leaflet-tile').length)").c_str());
  }
  static int ShownFromStore() {
    return std::atoi(
        Eval("String(Array.from(__t.getContainer().querySelectorAll('img.leaflet-tile-loaded'))"
             ".filter(function(i){return i.src.indexOf('blob:')===0&&i.naturalWidth===256;})"
             ".length)")
            .c_str());
  }
  static int Errors() { return std::atoi(Eval("String(__tl.errors)").c_str()); }
  static void Remove() {
    Eval("g_map.leaflet().removeLayer(__t);delete window.__t;kavrinTileCache.now=Date.now;'ok'");
  }

 private:
  static std::string Eval(const std::string& expr) { return MapWindowTest::Eval(expr); }
  std::string url_;
};

std::size_t TileRequests(const test::LocalTileServer& s) {
  std::size_t n = 0;
  for (const auto& r : s.requests()) n += r.path.rfind("/tiles/", 0) == 0;
  return n;
}

// Tile servers ask for few connections and for tiles to be kept: a map of many tiles never
// has more than two requests open at once, a second load within a week asks for nothing, an
// older tile is asked for again, and with the server gone the kept tiles still show.
TEST_F(MapWindowTest, ServerTilesAreQueuedAndKeptForAWeek) {
  ASSERT_TRUE(WaitForMap());
  // Each answer waits, so a browser that asked for every tile at once would hold them all.
  test::LocalTileServer tiles({TilePng(210, 230, 240), TilePng(220, 236, 246)}, {true, 60});
  ASSERT_GT(tiles.port(), 0);
  ServerLayer layer(tiles.port());
  ASSERT_EQ(layer.Add(14), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  for (int zoom : {15, 13, 12}) {
    ASSERT_EQ(ServerLayer::Zoom(zoom), "ok");
    ASSERT_TRUE(ServerLayer::Settled()) << zoom;
  }
  const std::size_t first = TileRequests(tiles);
  EXPECT_GE(first, 20u);
  EXPECT_LE(tiles.max_open(), 2);
  EXPECT_EQ(ServerLayer::Errors(), 0);
  {
    std::set<std::string> paths;
    for (const auto& r : tiles.requests()) EXPECT_TRUE(paths.insert(r.path).second) << r.path;
  }

  // The same views again, from a new layer: all from the store, nothing asked.
  ASSERT_EQ(layer.Add(14), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  ASSERT_EQ(ServerLayer::Zoom(12), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  EXPECT_EQ(TileRequests(tiles), first);
  EXPECT_GT(ServerLayer::InView(), 0);
  EXPECT_EQ(ServerLayer::ShownFromStore(), ServerLayer::InView());
  // Kept on disk in the browser's data folder of the program, not only in memory.
  EXPECT_TRUE(CacheHolds(TempDir() + "/data/kavrin-map-test/databases/indexeddb", "IHDR"));

  // Just short of a week later still kept; a little over it, each tile in view is asked again.
  ASSERT_EQ(Eval("kavrinTileCache.now=function(){return Date.now()+7*864e5-60000;};'ok'"), "ok");
  ASSERT_EQ(ServerLayer::Redraw(), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  EXPECT_EQ(TileRequests(tiles), first);
  ASSERT_EQ(Eval("kavrinTileCache.now=function(){return Date.now()+7*864e5+60000;};'ok'"), "ok");
  ASSERT_EQ(ServerLayer::Redraw(), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  const int in_view = ServerLayer::InView();
  EXPECT_EQ(TileRequests(tiles), first + static_cast<std::size_t>(in_view));
  EXPECT_LE(tiles.max_open(), 2);
  // Asked again means kept again from then: the same clock asks for nothing more.
  ASSERT_EQ(ServerLayer::Redraw(), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  EXPECT_EQ(TileRequests(tiles), first + static_cast<std::size_t>(in_view));

  // Two more weeks on and the server gone: the old tiles are what the map shows.
  ASSERT_EQ(Eval("kavrinTileCache.now=function(){return Date.now()+21*864e5;};'ok'"), "ok");
  tiles.Stop();
  const int tried = std::atoi(Eval("String(kavrinTileCache.requestsTo(__t._url))").c_str());
  ASSERT_EQ(layer.Add(13), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  EXPECT_GT(ServerLayer::InView(), 0);
  EXPECT_EQ(ServerLayer::ShownFromStore(), ServerLayer::InView());
  EXPECT_EQ(ServerLayer::Errors(), 0);
  // Each was asked for again first (and found nobody there).
  EXPECT_EQ(std::atoi(Eval("String(kavrinTileCache.requestsTo(__t._url))").c_str()),
            tried + ServerLayer::InView());
  // And they are what the window shows.
  dlg->RunScript(kShowNoticeFalse);
  ASSERT_TRUE(RunUntil([] { return dlg->ScriptsInFlight() == 0; }, 5000));
  Pump(300);  // painted
  std::string shot = TempDir() + "/map_window_stored_tiles.png";
  wxPoint p = frame->GetScreenPosition();
  wxSize s = frame->GetSize();
  std::string cmd = "import -window root -crop " + std::to_string(s.x) + "x" + std::to_string(s.y) +
                    "+" + std::to_string(p.x) + "+" + std::to_string(p.y) + " " + shot;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  wxImage img;
  ASSERT_TRUE(img.LoadFile(shot, wxBITMAP_TYPE_PNG));
  int stored = 0;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      const int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
      stored += (r == 210 && g == 230 && b == 240) || (r == 220 && g == 236 && b == 246);
    }
  EXPECT_GT(stored, img.GetWidth() * img.GetHeight() / 2) << shot;

  // Tiles not fetched for three months leave the store (as the page does when it opens);
  // those fetched since stay.
  // The tiles under the centre: at zoom 12 asked again above, at zoom 15 only fetched first.
  const std::string base = "'http://127.0.0.1:" + std::to_string(tiles.port()) + "/tiles/";
  const std::string refreshed = base + "12/3638/1612.png'";
  const std::string old_one = base + "15/29105/12903.png'";
  const auto stored_time = [](const std::string& url) {
    Eval("window.__st='?';kavrinTileCache.stored(" + url +
         ").then(function(t){__st=String(t);});'ok'");
    std::string t;
    RunUntil([&] { return (t = Eval("__st")) != "?"; }, 5000);
    return t;
  };
  ASSERT_NE(stored_time(refreshed), "null");
  ASSERT_NE(stored_time(old_one), "null");
  ASSERT_EQ(Eval("kavrinTileCache.now=function(){return Date.now()+(90+3)*864e5;};"
                 "window.__pruned=false;kavrinTileCache.prune().then(function(){__pruned=true;});"
                 "'ok'"),
            "ok");
  ASSERT_TRUE(RunUntil([] { return Eval("String(__pruned)") == "true"; }, 5000));
  EXPECT_NE(stored_time(refreshed), "null");
  EXPECT_EQ(stored_time(old_one), "null");
  ServerLayer::Remove();
}

// A server that does not let other origins read its tiles still fills the map, through plain
// image loads in the same queue: once one has worked no tile is read twice.
TEST_F(MapWindowTest, ServerWithoutCrossOriginReadsGetsImageLoads) {
  ASSERT_TRUE(WaitForMap());
  test::LocalTileServer tiles({TilePng(240, 220, 210)}, {false, 60});
  ASSERT_GT(tiles.port(), 0);
  ServerLayer layer(tiles.port());
  ASSERT_EQ(layer.Add(14), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  ASSERT_EQ(ServerLayer::Zoom(13), "ok");
  ASSERT_TRUE(ServerLayer::Settled());
  EXPECT_EQ(ServerLayer::Errors(), 0);
  const int shown = std::atoi(
      Eval("String(Array.from(__t.getContainer().querySelectorAll('img.leaflet-tile-loaded'))"
           ".filter(function(i){return i.src.indexOf('http:')===0&&i.naturalWidth===256;})"
           ".length)")
          .c_str());
  EXPECT_GT(shown, 0);
  EXPECT_EQ(shown, ServerLayer::InView());
  EXPECT_LE(tiles.max_open(), 2);
  // Only the reads that found out (one per slot) were made twice.
  std::map<std::string, int> asked;
  for (const auto& r : tiles.requests()) ++asked[r.path];
  int twice = 0;
  for (const auto& [path, n] : asked) {
    EXPECT_LE(n, 2) << path;
    twice += n == 2;
  }
  EXPECT_LE(twice, 2);
  EXPECT_GE(asked.size(), 12u);
  ServerLayer::Remove();
}

TEST_F(MapWindowTest, ScreenshotShowsTheTrack) {
  ASSERT_TRUE(WaitForMap());
  MapFeed feed;
  feed.LoadDrivePath(*dlg, Drive(), 750, 30.0);
  feed.OnTick(*dlg, 0);
  feed.OnTick(*dlg, 12);
  ASSERT_TRUE(PannedToTheCurrentMarker());
  // Away from the markers, so no hover text covers the map.
  ASSERT_EQ(std::system("xdotool mousemove 1590 890"), 0);
  std::string shot = TempDir() + "/map_window.png";
  wxPoint p = frame->GetScreenPosition();
  wxSize s = frame->GetSize();
  std::string cmd = "import -window root -crop " + std::to_string(s.x) + "x" + std::to_string(s.y) +
                    "+" + std::to_string(p.x) + "+" + std::to_string(p.y) + " " + shot;
  // The current-position marker (blue) stands just above the middle of the map.
  wxPoint mid =
      dlg->browser()->Window()->GetScreenPosition() - p +
      wxPoint(dlg->browser()->Window()->GetSize().x / 2, dlg->browser()->Window()->GetSize().y / 2);
  int track = 0, tile = 0, current_near_middle = 0;
  // Half-transparent red over the pale tiles, and the tiles themselves. The tiles and the
  // drawing come when the web view gets to them: shot again until they show, or 20 s.
  auto count = [&] {
    track = tile = current_near_middle = 0;
    wxImage img;
    if (std::system(cmd.c_str()) != 0 || !img.LoadFile(shot, wxBITMAP_TYPE_PNG)) return false;
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x) {
        int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
        if (r > 220 && g > 90 && g < 150 && b > 90 && b < 150) ++track;
        if (r == 236 && g == 232 && b == 220) ++tile;
        if (r < 60 && g > 80 && g < 130 && b > 190 && std::abs(x - mid.x) < 20 && y < mid.y &&
            y > mid.y - 45)
          ++current_near_middle;
      }
    return track > 200 && tile > 5000 && current_near_middle > 100;
  };
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !count() && std::chrono::steady_clock::now() < end;)
    Pump(200);
  EXPECT_GT(track, 200) << shot;
  EXPECT_GT(tile, 5000) << shot;
  EXPECT_GT(current_near_middle, 100) << shot;
}

TEST_F(MapWindowTest, LinksOpenOutsideAndThePageStays) {
  ASSERT_TRUE(WaitForMap());
  opened.clear();
  // The attribution's link, as a click on it would navigate.
  dlg->RunScript("javascript:location.href='https://www.openstreetmap.org/copyright';");
  ASSERT_TRUE(RunUntil([] { return !opened.empty(); }, 5000));
  EXPECT_EQ(opened[0], "https://www.openstreetmap.org/copyright");
  Pump(300);
  EXPECT_EQ(dlg->browser()->CurrentAddress(), "res://kavrin/324");
  EXPECT_EQ(dlg->m_pageReady, 1);
  EXPECT_EQ(dlg->IsMapReady(), 1);
}

TEST_F(MapWindowTest, EscapeEnterAndSpaceNeverReachThePage) {
  ASSERT_TRUE(WaitForMap());
  dlg->RunScript(kShowNoticeFalse);
  Eval("window.__keys=[];document.addEventListener('keydown',function(e){__keys.push(e.key);});1");
  // Focus the page with a click on empty map, then type.
  wxPoint origin = dlg->browser()->Window()->GetScreenPosition();
  std::string click = "xdotool mousemove " + std::to_string(origin.x + 60) + " " +
                      std::to_string(origin.y + 40) + " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0);
  // No window manager gives the frame the keyboard: take it, then put it into the page.
  ASSERT_EQ(std::system("xdotool search --name '^Map window test$' windowfocus"), 0);
  dlg->browser()->Window()->SetFocus();
  Pump(200);
  ASSERT_EQ(std::system("xdotool key Escape Return space a ctrl+Pause b"), 0);
  // Ctrl+Break is kept; the Control key itself is not.
  ASSERT_TRUE(RunUntil([] { return Eval("__keys.join(',')") == "a,Control,b"; }, 3000))
      << Eval("__keys.join(',')");
}

// Last: the main window is gone afterwards.
// A map window closed while its scripts still run (the main window closing during playback):
// their results arrive after it is gone and must find nothing that was freed.
TEST_F(MapWindowTest, ClosedWhileScriptsRunLeavesNothingBehind) {
  auto* other = new wxFrame(nullptr, wxID_ANY, "Closing map", wxPoint(600, 0), wxSize(320, 240));
  auto* map = new MapDlg(other, library, MapTileSettings{});
  map->SetOnlineSource([] { return true; });
  other->Show();
  ASSERT_TRUE(RunUntil([&] { return map->m_pageReady == 1 && map->MapLoaded(); }, 20000));
  // Each runs for a while in the page, so all are still running when the window goes.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(map->RunScript("var t = Date.now(); while (Date.now() - t < 150) {}"), 0);
  ASSERT_GT(map->ScriptsInFlight(), 0);
  other->Destroy();
  // The browser waits, hidden, for the three results, then goes as well.
  // (Idle time deletes windows; the loop here has none of its own.)
  ASSERT_TRUE(RunUntil(
      [&] {
        wxTheApp->ProcessIdle();
        for (wxWindow* w : wxTopLevelWindows)
          if (w->GetLabel() == "Closing map") return false;
        return MapDlg::RetiredBrowsers() == 0;
      },
      10000))
      << [&] {
           std::string names;
           for (wxWindow* w : wxTopLevelWindows)
             names += "'" + w->GetLabel().utf8_string() + "' " +
                      (wxTheApp->IsScheduledForDestruction(w) ? "(going) " : "");
           return names;
         }();
  Pump(300);
  EXPECT_TRUE(dlg->IsShownOnScreen());  // the other map window is untouched
}

TEST_F(MapWindowTest, ZAltF4InThePageClosesTheMainWindow) {
  ASSERT_TRUE(WaitForMap());
  static bool destroyed = false;
  frame->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& e) {
    if (e.GetWindow() == frame) destroyed = true;
    e.Skip();
  });
  wxPoint origin = dlg->browser()->Window()->GetScreenPosition();
  std::string click = "xdotool mousemove " + std::to_string(origin.x + 60) + " " +
                      std::to_string(origin.y + 40) + " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0);
  ASSERT_EQ(std::system("xdotool search --name '^Map window test$' windowfocus"), 0);
  dlg->browser()->Window()->SetFocus();
  Pump(200);
  ASSERT_EQ(std::system("xdotool key alt+F4"), 0);
  EXPECT_TRUE(RunUntil([] { return destroyed; }, 3000));
  if (destroyed) frame = nullptr, dlg = nullptr;
}

}  // namespace
}  // namespace kavrin

namespace kavrin {
namespace {

std::string ReadAll(wxFSFile* file) {
  std::string out(file->GetStream()->GetLength(), '\0');
  file->GetStream()->Read(out.data(), out.size());
  return out;
}

// The browser module's handler over the program's files, as the map window sets it up.
std::unique_ptr<ResSchemeHandler> HandlerOver(const ResFiles& files) {
  return std::make_unique<ResSchemeHandler>(
      "res", [&files](const std::string& address) { return files.Find(address); });
}

// The browser reads each file at once and never frees it: the handler frees what it handed
// out, and a file the browser frees itself is not freed twice (the asan build checks both).
TEST(ResSchemeHandlerFiles, HandedOutFilesAreFreedOnce) {
  MapTileSettings tiles;
  tiles.layers.push_back(DefaultMapTileLayer());
  const ResFiles files(nullptr, tiles);
  auto handler = HandlerOver(files);
  wxFSFile* page = handler->GetFile("res://kavrin/324");
  ASSERT_NE(page, nullptr);
  EXPECT_NE(ReadAll(page).find("map_canvas"), std::string::npos);
  EXPECT_EQ(page->GetMimeType(), "text/html");
  EXPECT_EQ(handler->OutstandingFiles(), 1u);
  wxFSFile* settings = handler->GetFile("res://kavrin/map/settings.js");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(ReadAll(settings).rfind("var kavrinTileLayers = ", 0), 0u);
  EXPECT_EQ(handler->OutstandingFiles(), 1u) << "the page's file is freed by the next request";
  EXPECT_EQ(handler->GetFile("res://kavrin/map/none.js"), nullptr);
  EXPECT_EQ(handler->GetFile("res://KavrinRes.dll/PNG/#330"), nullptr);  // no library here
  EXPECT_EQ(handler->OutstandingFiles(), 0u);

  wxFSFile* freed_by_browser = handler->GetFile("res://kavrin/324");
  ASSERT_NE(freed_by_browser, nullptr);
  delete freed_by_browser;
  EXPECT_EQ(handler->OutstandingFiles(), 0u);
  ASSERT_NE(handler->GetFile("res://kavrin/map/map_adapter.js"), nullptr);
  EXPECT_EQ(handler->OutstandingFiles(), 1u);
  handler.reset();  // frees the last one
}

// A tile file that opens is the first layer and is served through res://; one that does not
// leaves the server layers as they were.
TEST(ResSchemeHandlerFiles, TileFileIsTheFirstLayerAndServesItsTiles) {
  const std::string dir = TempDir() + "/tile-file";
  fs::create_directories(dir);
  // The handler hands the bytes on undecoded; the signature alone names the type.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "tile 15/27941/12689";
  const std::string path = dir + "/offline map.mbtiles";
  ASSERT_TRUE(test::WriteMbTiles(path, {{"name", "Seoul test"}, {"maxzoom", "15"}},
                                 {{{15, 27941, 12689}, png}}));
  MapTileSettings tiles;
  tiles.layers.push_back(DefaultMapTileLayer());
  tiles.tile_file = path;
  const ResFiles files(nullptr, tiles);
  auto handler = HandlerOver(files);
  EXPECT_TRUE(files.HasTileFile());
  ASSERT_EQ(files.tiles().layers.size(), 2u);
  EXPECT_EQ(files.tiles().layers[0].name, "Seoul test");
  EXPECT_EQ(files.tiles().layers[0].max_zoom, 15);
  EXPECT_EQ(files.tiles().layers[1].url, DefaultMapTileLayer().url);
  wxFSFile* settings = handler->GetFile("res://kavrin/map/settings.js");
  ASSERT_NE(settings, nullptr);
  const std::string script = ReadAll(settings);
  EXPECT_LT(script.find(kTileFileUrl), script.find("tile.openstreetmap.org")) << script;

  wxFSFile* tile = handler->GetFile("res://kavrin/tiles/15/27941/12689.png");
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->GetMimeType(), "image/png");
  EXPECT_EQ(ReadAll(tile), png);
  EXPECT_EQ(handler->GetFile("res://kavrin/tiles/15/27941/12690"), nullptr);

  tiles.tile_file = dir + "/none.mbtiles";
  const ResFiles no_file(nullptr, tiles);
  auto without = HandlerOver(no_file);
  EXPECT_FALSE(no_file.HasTileFile());
  ASSERT_EQ(no_file.tiles().layers.size(), 1u);
  EXPECT_EQ(without->GetFile("res://kavrin/tiles/15/27941/12689"), nullptr);
}

}  // namespace
}  // namespace kavrin
