#pragma once
// Which skin components make up each window, how they nest and how they are drawn: the
// contract between the skin description and the window code, used by the skin preview and
// the skin checks. All component rectangles are in their window's coordinates; a control is
// placed at its rectangle less its parent's origin.
#include <cstdint>
#include <string>
#include <vector>

#include "skin/colour.h"

namespace kavrin {

enum class ElementKind {
  Area,         // a rectangle only (dummy)
  AreaBitmap,   // a rectangle with a picture (dummy with "bg")
  StaticPlain,  // one piece drawn at its own size; the piece has the component's size
  StaticTile,   // one piece repeated downwards (CStaticEx 0x10000)
  Static3,      // start, middle and end pieces across the width (CStaticEx 0x20000)
  Button,
  Slider,
  List,
};

struct SkinElement {
  std::uint32_t id = 0;
  ElementKind kind = ElementKind::Area;
  std::uint32_t parent = 0;  // the window's own component for top-level children
  bool hidden = false;       // shares its place with another element (pause, mph)
  std::string text;          // statics with text (CStaticEx 0x40000)
  int font_size = 0;         // tenths of a point
  std::string font_face;
  COLORREF text_colour = 0;
  int text_format = 0;
  int range_max = 0, position = 0;  // sliders
};

struct SkinWindow {
  std::string name;                   // file name of its preview
  std::uint32_t window;               // the component that gives the window's size
  int align = -1;                     // docking alignment below the main window, -1 when not docked
  std::vector<SkinElement> elements;  // back to front
};

const std::vector<SkinWindow>& SkinWindows();
// The XML kind an element must have ("button", "static", ...).
const char* ExpectedKind(ElementKind kind);

}  // namespace kavrin
