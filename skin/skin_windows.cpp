/*
 * Holds the fixed table of skin windows and builds it once, on first use. Small helpers each fill
 * in part of an element and can be nested, so a table row reads as one expression. In each window
 * the first element is the window's own component with parent 0, and a parent is listed before its
 * children. The list order is also the drawing order, so moving a row can change what covers what.
 * ExpectedKind maps the element kinds to the names used in the skin description.
 */
#include "skin/skin_windows.h"

#include "skin/skin_components.h"

namespace kavrin {

namespace {

using K = ElementKind;
using namespace skin_id;

// Shared by the speed texts of the main window and the control bar, so both change together.
const COLORREF kSpeedColour = RGB(141, 236, 255);
constexpr int kLeftVCentre = 0x4 | 0x20;  // left, vertically centred, single line
// Adds the horizontal centring bit 0x1 to the flags above, giving 0x25 instead of 0x24.
constexpr int kCentreVCentre = 0x1 | 0x4 | 0x20;

// Sets only the identity and the nesting. The other fields keep their defaults: visible, no text,
// and a zero slider range.
SkinElement E(std::uint32_t id, K kind, std::uint32_t parent) {
  SkinElement e;
  e.id = id;
  e.kind = kind;
  e.parent = parent;
  return e;
}
// Takes a copy and returns it, so it can wrap E() inside an initialiser list. The tables use it
// for the pause buttons and the mph labels, which start out of sight behind play and km/h.
SkinElement Hidden(SkinElement e) {
  e.hidden = true;
  return e;
}
// Turns an element into one with text. The size is in tenths of a point, so 190 means 19 points
// and 80 means 8 points.
SkinElement Text(SkinElement e, std::string text, int size, const char* face, COLORREF colour,
                 int format) {
  e.text = std::move(text);
  e.font_size = size;
  e.font_face = face;
  e.text_colour = colour;
  e.text_format = format;
  return e;
}
// Only the upper end of the range is stored. The position is sample content for the preview, for
// example 64 of 128 puts the volume slider in the middle.
SkinElement Slider(std::uint32_t id, std::uint32_t parent, int max, int pos) {
  SkinElement e = E(id, K::Slider, parent);
  e.range_max = max;
  e.position = pos;
  return e;
}

// The main window has to stay first, because the preview program takes the owner's size from the
// front entry. The sensor, playlist and map windows carry the alignments 0, 1 and 2; the others
// have -1 and are not docked.
std::vector<SkinWindow> Build() {
  std::vector<SkinWindow> w;
  // The buttons hang from the bottom panel or the title bar, and the volume and speed sliders from
  // a box inside the bottom panel. Each control is placed relative to that direct parent, so
  // changing a parent here also changes the origin that is subtracted.
  w.push_back({"main",
               kMainWindow,
               -1,
               {
                   E(kMainWindow, K::Area, 0),
                   E(kLeftBorder, K::StaticTile, kMainWindow),
                   E(kRightBorder, K::StaticTile, kMainWindow),
                   E(kDivider, K::StaticTile, kMainWindow),
                   E(kFrontPane, K::AreaBitmap, kMainWindow),
                   E(kRearPane, K::AreaBitmap, kMainWindow),
                   E(kBottomPanel, K::Static3, kMainWindow),
                   E(kPrevious, K::Button, kBottomPanel),
                   E(kPlay, K::Button, kBottomPanel),
                   Hidden(E(kPause, K::Button, kBottomPanel)),
                   E(kStop, K::Button, kBottomPanel),
                   E(kStep, K::Button, kBottomPanel),
                   E(kNext, K::Button, kBottomPanel),
                   E(kCapture, K::Button, kBottomPanel),
                   E(kDefog, K::Button, kBottomPanel),
                   E(kMap, K::Button, kBottomPanel),
                   E(kSensor, K::Button, kBottomPanel),
                   E(kPlaylist, K::Button, kBottomPanel),
                   E(kVolumeSpeedBox, K::StaticPlain, kBottomPanel),
                   Slider(kVolume, kVolumeSpeedBox, 128, 64),
                   Slider(kSpeed, kVolumeSpeedBox, 6, 3),
                   Slider(kPosition, kBottomPanel, 100, 30),
                   Text(E(kSpeedValue, K::StaticPlain, kBottomPanel), "    ---", 190, "Arial Bold",
                        kSpeedColour, kLeftVCentre),
                   E(kKmh, K::StaticPlain, kBottomPanel),
                   Hidden(E(kMph, K::StaticPlain, kBottomPanel)),
                   Text(E(kSpeedFactor, K::StaticPlain, kBottomPanel), "1x", 80, "Arial Bold",
                        kSpeedColour, kCentreVCentre),
                   E(kTitleBar, K::Static3, kMainWindow),
                   E(kClose, K::Button, kTitleBar),
                   E(kMinimise, K::Button, kTitleBar),
                   E(kAbout, K::Button, kTitleBar),
               }});
  // Repeats the playback controls of the main window under their own ids, with the same slider
  // ranges and sample values. Everything hangs directly from the bar, without a box around the
  // volume and speed sliders. A change to a range or sample in the main window has to be repeated
  // here.
  w.push_back({"controlbar",
               kBar,
               -1,
               {
                   E(kBar, K::StaticPlain, 0),
                   E(kBarPrevious, K::Button, kBar),
                   E(kBarPlay, K::Button, kBar),
                   Hidden(E(kBarPause, K::Button, kBar)),
                   E(kBarStop, K::Button, kBar),
                   E(kBarStep, K::Button, kBar),
                   E(kBarNext, K::Button, kBar),
                   E(kBarCapture, K::Button, kBar),
                   E(kBarDefog, K::Button, kBar),
                   Slider(kBarPosition, kBar, 100, 30),
                   Slider(kBarVolume, kBar, 128, 64),
                   Slider(kBarSpeed, kBar, 6, 3),
                   Text(E(kBarSpeedValue, K::StaticPlain, kBar), "    ---", 190, "Arial Bold",
                        kSpeedColour, kLeftVCentre),
                   E(kBarKmh, K::StaticPlain, kBar),
                   Hidden(E(kBarMph, K::StaticPlain, kBar)),
                   Text(E(kBarSpeedFactor, K::StaticPlain, kBar), "1x", 80, "Arial Bold",
                        kSpeedColour, kCentreVCentre),
               }});
  // The plot and the three captions are children of the graph, not of the window, so their origin
  // is the graph's rectangle. They are plain areas without a picture of their own.
  w.push_back({"sensor",
               kSensorWindow,
               0,
               {
                   E(kSensorWindow, K::StaticPlain, 0),
                   E(kSensorClose, K::Button, kSensorWindow),
                   E(kSensorGraph, K::AreaBitmap, kSensorWindow),
                   E(kSensorPlot, K::Area, kSensorGraph),
                   E(kSensorCaptionX, K::Area, kSensorGraph),
                   E(kSensorCaptionY, K::Area, kSensorGraph),
                   E(kSensorCaptionZ, K::Area, kSensorGraph),
               }});
  // The counts text uses the single-line flag 0x20 alone, so unlike the speed texts it is not
  // centred vertically. Its characters are given as escaped bytes; a hex digit typed directly
  // after such an escape would be read as part of it.
  w.push_back({"playlist",
               kPlaylistWindow,
               1,
               {
                   E(kPlaylistWindow, K::Area, 0),
                   E(kPlaylistBackground, K::Static3, kPlaylistWindow),
                   E(kPlaylistList, K::List, kPlaylistWindow),
                   E(kPlaylistBar, K::Static3, kPlaylistWindow),
                   E(kPlaylistAdd, K::Button, kPlaylistBar),
                   E(kPlaylistDelete, K::Button, kPlaylistBar),
                   E(kPlaylistClose, K::Button, kPlaylistBar),
                   Text(E(kPlaylistCounts, K::StaticPlain, kPlaylistBar),
                        "\xEC\x83\x81\xEC\x8B\x9C: 0  \xEC\x9D\xB4\xEB\xB2\xA4\xED\x8A\xB8: 0  "
                        "\xEC\x88\x98\xEB\x8F\x99: 0  \xEC\xA3\xBC\xEC\xB0\xA8: 0",
                        80, "Arial Bold", RGB(0xF0, 0xF0, 0xF0), 0x20),
               }});
  // The map area comes before the border pieces, so the top, sides and bottom are drawn over it
  // where they overlap. The sides are tiled downwards, while top and bottom are stretched across
  // from three pieces.
  w.push_back({"map",
               kMapFrame,
               2,
               {
                   E(kMapFrame, K::Area, 0),
                   E(kMapArea, K::Area, kMapFrame),
                   E(kMapTop, K::Static3, kMapFrame),
                   E(kMapClose, K::Button, kMapTop),
                   E(kMapLeft, K::StaticTile, kMapFrame),
                   E(kMapRight, K::StaticTile, kMapFrame),
                   E(kMapBottom, K::Static3, kMapFrame),
               }});
  // Kept in a variable rather than pushed at once, because the controls of the two panes are
  // appended below.
  SkinWindow defog{"defog",
                   kDefogWindow,
                   -1,
                   {
                       E(kDefogWindow, K::Area, 0),
                       E(kDefogPane1, K::Area, kDefogWindow),
                       E(kDefogPane2, K::Area, kDefogWindow),
                       E(kDefogTop, K::StaticPlain, kDefogWindow),
                       E(kDefogLeft, K::StaticPlain, kDefogWindow),
                       E(kDefogCentre, K::StaticPlain, kDefogWindow),
                       E(kDefogRight, K::StaticPlain, kDefogWindow),
                       E(kDefogBottom, K::StaticPlain, kDefogWindow),
                       E(kDefogSave, K::Button, kDefogTop),
                       E(kDefogPrint, K::Button, kDefogTop),
                       E(kDefogClose, K::Button, kDefogTop),
                   }};
  // Each pass adds five controls for one pane, taking the list from 11 elements to 21. The id
  // arrays therefore need at least two entries each. The level text "0" matches the slider's start
  // position 0 in its range up to 15.
  for (int p = 0; p < 2; ++p) {
    defog.elements.push_back(E(kDefogZoomIn[p], K::Button, kDefogBottom));
    defog.elements.push_back(E(kDefogZoomOut[p], K::Button, kDefogBottom));
    defog.elements.push_back(E(kDefogFit[p], K::Button, kDefogBottom));
    defog.elements.push_back(Slider(kDefogSlider[p], kDefogBottom, 15, 0));
    defog.elements.push_back(Text(E(kDefogLevel[p], K::StaticPlain, kDefogBottom), "0", 100,
                                  "Arial Bold", RGB(0xDE, 0xDE, 0xDE), kCentreVCentre));
  }
  // The window is complete and no longer needed here, so its element list is moved instead of
  // copied.
  w.push_back(std::move(defog));
  return w;
}

}  // namespace

// The local static is built on the first call and lives until the program ends, so callers may
// keep references to the windows and their elements.
const std::vector<SkinWindow>& SkinWindows() {
  static const std::vector<SkinWindow> windows = Build();
  return windows;
}

// Both area kinds are "dummy" in the description, since the picture is a property and not a kind.
// The three static kinds share the default branch, so a new enumerator without its own case would
// also be reported as "static".
const char* ExpectedKind(ElementKind kind) {
  switch (kind) {
    case K::Area:
    case K::AreaBitmap:
      return "dummy";
    case K::Button:
      return "button";
    case K::Slider:
      return "slider";
    case K::List:
      return "list";
    default:
      return "static";
  }
}

}  // namespace kavrin
