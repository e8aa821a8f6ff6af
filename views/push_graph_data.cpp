/*
 * Holds the graph's lines and computes where everything is drawn, in plain integers without any
 * drawing calls. Samples are kept in graph units, where 0 is the bottom of the plot and maximum −
 * minimum its top. The free functions below work only on their arguments, so the same input gives
 * the same layout.
 */
#include "views/push_graph_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

namespace kavrin {

bool PushGraphData::AddLine(std::uint32_t id, COLORREF colour) {
  try {
    auto line = std::make_unique<PushGraphLine>();
    line->id = id;
    line->colour = colour;
    // Lines are held by pointer, so one obtained from FindLine stays valid while others are added,
    // until its own line is removed.
    lines_.push_back(std::move(line));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void PushGraphData::RemoveLine(std::uint32_t id) {
  std::erase_if(lines_, [id](const std::unique_ptr<PushGraphLine>& l) { return l->id == id; });
}

PushGraphLine* PushGraphData::FindLine(std::uint32_t id) {
  // Searching from the back makes the newest line win when an id is used twice.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
    if ((*it)->id == id) return it->get();
  return nullptr;
}

void PushGraphData::SetCaptionRects(const Rect& first, const Rect& second, const Rect& third) {
  caption_rects = {first, second, third};
}

int PushGraphData::EqualizeLines() {
  std::size_t n = 0;
  for (const auto& line : lines_) n = std::max(n, line->values.size());
  if (n == 0) return 0;
  for (auto& line : lines_) {
    // With a minimum of 0, the lines {5, 7, 9}, {4} and {} become {5, 7, 9}, {4, 4, 4} and {0, 0,
    // 0}. The padding stays in the stored lines.
    if (line->values.empty()) line->values.push_back(minimum);
    line->values.resize(n, line->values.back());
  }
  return static_cast<int>(n);
}

std::int32_t PushGraphData::ToGraphUnits(std::int64_t value) const {
  // std::clamp needs its upper bound at or above the lower one, hence the max. With the range 20
  // to 120 and a bias of 5, the value 130 becomes 120 + 5 − 20 = 105.
  const std::int64_t clamped = std::clamp<std::int64_t>(value, minimum, std::max(minimum, maximum));
  return static_cast<std::int32_t>(clamped + bias - minimum);
}

void PushGraphData::FormatCaptions() {
  for (int i = 0; i < 3; ++i) caption_texts[i] = FormatCursorValue(cursor_values[i]);
}

namespace {
// bottom − H × v / R in integers wide enough for any 32-bit value.
int RowOf(const Rect& plot, std::int32_t v, int range) {
  // With bottom 200, height 100 and range 100, the value 25 lands on row 175.
  const std::int64_t h = plot.height();
  return static_cast<int>(plot.bottom - h * v / range);
}
}  // namespace

std::vector<GraphPoint> PolylinePoints(const std::vector<std::int32_t>& values, const Rect& plot,
                                       int range) {
  std::vector<GraphPoint> points;
  const std::size_t n = values.size();
  if (n < 2 || range <= 0) return points;
  const double w = plot.width();
  points.push_back({plot.left, RowOf(plot, values[0], range)});
  int last_x = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const int x = static_cast<int>(w * static_cast<double>(j) / static_cast<double>(n - 1));
    // Starting `last_x` at 0 skips further samples in the first column, whose vertex is already
    // there. Five samples over a width of 2 fall in columns 0, 0, 1, 1, 2, so samples 0, 2 and 4
    // are kept.
    if (x == last_x) continue;
    points.push_back({plot.left + x, RowOf(plot, values[j], range)});
    last_x = x;
  }
  if (points.size() < 2) points.clear();
  return points;
}

int CursorX(const Rect& plot, int percent) {
  return plot.left + plot.width() * std::clamp(percent, 0, 100) / 100;
}

std::optional<std::int32_t> SeekPosition(const Rect& plot, int x, int y) {
  if (!plot.contains(x, y)) return std::nullopt;
  // With left 10 and width 200, a click at x = 110 gives 100 * 10000 / 200 = 5000.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(x - plot.left) * 10000 / plot.width());
}

std::string FormatCursorValue(float value) {
  // The largest float needs 39 digits, a sign, a point and two decimals, which fits.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) return std::isnan(value) ? "nan" : "inf";
  return std::string(buf, end);
}

LabelLayout LayoutLabels(int top_width, int bottom_width, int bottom_height, int height) {
  LabelLayout l;
  const int column = std::max(top_width, bottom_width) + 6;
  // Centres the top label in the column; the others share its left edge.
  l.x = column / 2 - top_width / 2;
  l.y[0] = 2;
  l.y[1] = height - bottom_height - 2;
  // The middle labels run third, second, first from the top.
  for (int k = 1; k <= 3; ++k) l.y[5 - k] = (height - bottom_height) * k / 4 - 2;
  l.separator_x = column + 6;
  return l;
}

GridLines GridLinesIn(const Rect& area, int offset, int step) {
  GridLines g;
  // A step of 0 or less would keep the loops below from ending.
  if (step < 1) return g;
  // Rows count up from the bottom: height 100 and step 15 give 99, 84 and so on to 9.
  for (int y = area.height() - 1; y >= 0; y -= step) g.rows.push_back(y);
  for (int x = area.left + offset; x < area.right; x += step) g.columns.push_back(x);
  return g;
}

}  // namespace kavrin
