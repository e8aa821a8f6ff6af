#pragma once
// Where the front and rear pictures go in an exported picture, for each layout.
namespace kavrin {

enum ExportLayout {
  LAYOUT_FRONT = 0,
  LAYOUT_REAR = 1,
  LAYOUT_SIDE_BY_SIDE = 2,
  LAYOUT_PICTURE_IN_PICTURE = 3,
};

struct PictureBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

struct ExportGeometry {
  int width = 0, height = 0;  // the exported picture, both even
  PictureBox front, rear;     // empty when the layout leaves that camera out
};

// Sizes are those of the decoded pictures; a rear size of 0 means the clip has no rear
// camera (only the front layout then works: the result is empty otherwise).
ExportGeometry ComputeExportGeometry(ExportLayout layout, int front_width, int front_height,
                                     int rear_width, int rear_height);

// Whether the layout shows the camera (0 front, 1 rear).
bool LayoutShows(ExportLayout layout, int channel);

}  // namespace kavrin
