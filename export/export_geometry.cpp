#include "export/export_geometry.h"

#include <algorithm>

namespace kavrin {
namespace {

// 4:2:0 pictures need even sizes and even places.
int Even(int v) { return std::max(2, v & ~1); }

}  // namespace

bool LayoutShows(ExportLayout layout, int channel) {
  if (channel == 0) return layout != LAYOUT_REAR;
  return layout != LAYOUT_FRONT;
}

ExportGeometry ComputeExportGeometry(ExportLayout layout, int front_width, int front_height,
                                     int rear_width, int rear_height) {
  ExportGeometry g;
  const bool has_front = front_width > 0 && front_height > 0;
  const bool has_rear = rear_width > 0 && rear_height > 0;
  if ((LayoutShows(layout, 0) && !has_front) || (LayoutShows(layout, 1) && !has_rear)) return g;
  switch (layout) {
    case LAYOUT_FRONT:
      g.width = Even(front_width);
      g.height = Even(front_height);
      g.front = {0, 0, g.width, g.height};
      break;
    case LAYOUT_REAR:
      g.width = Even(rear_width);
      g.height = Even(rear_height);
      g.rear = {0, 0, g.width, g.height};
      break;
    case LAYOUT_SIDE_BY_SIDE: {
      // The rear is scaled to the front's height so that both keep their shape.
      const int h = Even(front_height);
      const int fw = Even(front_width);
      const int rw = Even(static_cast<int>(static_cast<long long>(rear_width) * h / rear_height));
      g.width = fw + rw;
      g.height = h;
      g.front = {0, 0, fw, h};
      g.rear = {fw, 0, rw, h};
      break;
    }
    case LAYOUT_PICTURE_IN_PICTURE: {
      // A third of the width in the top right corner, clear of the figures at the bottom.
      g.width = Even(front_width);
      g.height = Even(front_height);
      g.front = {0, 0, g.width, g.height};
      const int w = Even(g.width / 3);
      const int h =
          std::min(Even(static_cast<int>(static_cast<long long>(rear_height) * w / rear_width)),
                   Even(g.height / 2));
      const int margin = Even(std::max(2, g.width / 40));
      g.rear = {g.width - w - margin, margin, w, h};
      break;
    }
  }
  return g;
}

}  // namespace kavrin
