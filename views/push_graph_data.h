#pragma once
// The line graph's state and drawing rules apart from its window: lines of integer samples,
// the value range, the plot and caption rectangles, the cursor, and where each piece lands,
// so the rules can be checked without a display.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skin/colour.h"
#include "skin/geometry.h"

namespace kavrin {

enum : std::uint8_t {
  PUSHGRAPH_POLYLINE = 0,
  PUSHGRAPH_BAR = 1,  // never drawn here; kept so the style field has its values
};

struct PushGraphLine {
  COLORREF colour = 0;
  std::uint32_t id = 0;
  std::uint8_t style = PUSHGRAPH_POLYLINE;
  std::vector<std::int32_t> values;  // graph units, oldest first
};

struct GraphPoint {
  int x = 0, y = 0;
  bool operator==(const GraphPoint&) const = default;
};

class PushGraphData {
 public:
  PushGraphData() = default;
  PushGraphData(const PushGraphData&) = delete;
  PushGraphData& operator=(const PushGraphData&) = delete;

  // Appends an empty polyline; false only when memory runs out.
  bool AddLine(std::uint32_t id, COLORREF colour);
  // Deletes every line with this id.
  void RemoveLine(std::uint32_t id);
  // The last line with this id, or null.
  PushGraphLine* FindLine(std::uint32_t id);
  const std::vector<std::unique_ptr<PushGraphLine>>& lines() const { return lines_; }

  void SetCaptionRects(const Rect& first, const Rect& second, const Rect& third);
  // Brings every line to the length of the longest: an empty line gets the minimum, a short
  // one copies of its last value. Returns that length (0 when there is nothing to draw).
  int EqualizeLines();
  // A sample in graph units: clamped to [minimum, maximum], then bias − minimum added.
  std::int32_t ToGraphUnits(std::int64_t value) const;
  // The three caption texts from the three cursor values.
  void FormatCaptions();

  COLORREF label_colour = RGB(255, 255, 0);
  COLORREF background_colour = RGB(0, 0, 0);
  COLORREF grid_colour = RGB(0, 150, 0);  // also the label separator
  // Top, bottom, then the first, second and third middle label.
  std::array<std::string, 5> labels{"100%", "0%", "", "", ""};
  bool show_labels = false;
  bool show_grid = false;
  int grid_offset = 0;
  int maximum = 100;
  int minimum = 0;
  int grid_step = 15;
  int bias = 0;
  Rect plot_rect;  // client coordinates
  int cursor_percent = 0;
  std::array<float, 3> cursor_values{};
  std::array<std::string, 3> caption_texts;
  std::array<Rect, 3> caption_rects;
  int bar_width = 2;

 private:
  std::vector<std::unique_ptr<PushGraphLine>> lines_;
};

// Vertices of one line stretched over `plot`: the first sample at the left edge, the last at
// the right, one vertex per pixel column (the first sample that falls in it). Empty when
// nothing is to be drawn: fewer than two samples, or no value range.
std::vector<GraphPoint> PolylinePoints(const std::vector<std::int32_t>& values, const Rect& plot,
                                       int range);
// The cursor's column for a percentage, which is held to 0 … 100.
int CursorX(const Rect& plot, int percent);
// The seek request of a click: the position in ten-thousandths of the plot width, or nothing
// when the point is outside the plot.
std::optional<std::int32_t> SeekPosition(const Rect& plot, int x, int y);
// "%.2f" with a decimal point whatever the locale.
std::string FormatCursorValue(float value);

struct LabelLayout {
  int x = 0;               // left of every label
  std::array<int, 5> y{};  // top of each label, in the order of `labels`
  int separator_x = 0;     // the 2-pixel separator, also the new left of the grid area
};
// Labels in a client area of `height`, from the pixel sizes of the top and bottom texts.
LabelLayout LayoutLabels(int top_width, int bottom_width, int bottom_height, int height);

struct GridLines {
  std::vector<int> rows;     // y of each horizontal line, bottom first
  std::vector<int> columns;  // x of each vertical line, left first
};
// Grid of `area` (its top at 0): no lines for a step below 1.
GridLines GridLinesIn(const Rect& area, int offset, int step);

}  // namespace kavrin
