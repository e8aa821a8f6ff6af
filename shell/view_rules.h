#pragma once
// Rules of the main view that need no window: speed rates and read-out values, the re-layout
// of panes and controls, the border drag, and the choice of the card.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/telemetry.h"
#include "platform/drives.h"
#include "skin/geometry.h"

namespace kavrin {

// The speed slider's seven positions: the rate n (−4 … −2 slower, 1 … 4 faster).
int SpeedRate(int position);
// What ShowSpeed displays for a fix speed `v` (−1: none): knots turned into rounded km/h for
// MOV clips and header telemetry, the number as written otherwise; negative means "    ---".
int SpeedValueFor(double v, bool has_record, int container, int header_telemetry);

// A clip time as "mm:ss", "h:mm:ss" from an hour on, whole seconds cut; "--:--" when it is
// unknown (negative or not a number).
std::string FormatClipTime(double seconds);
// The elapsed and the total time of the clip: "00:12 / 01:00".
std::string FormatTimeReadout(double elapsed_s, double total_s);
// The recording's own date and clock time `elapsed_s` into a clip whose name gives its start:
// "2024-05-17 17:42:22"; empty for a start that is no date.
struct ClipStart {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
std::string RecordingClockText(const ClipStart& start, double elapsed_s);

// A fix with its own date and time (valid, and a calendar date the receiver gave).
bool FixHasTime(const GpsFix& fix);
// The clip's start in GPS time (UTC seconds since 1970): fix i belongs to second i of the
// clip, and fixes copied to fill gaps repeat a neighbour's time, so the start most fixes
// agree on wins; nothing without a fix that has a time.
std::optional<std::int64_t> GpsClipStart(const GpsFix* fixes, int count);
// The recording's clock at `elapsed_s` from the GPS: the receiver's UTC shown in the
// recorder's zone, which is the name's time less the GPS time rounded to quarter hours
// (the recorder's clock may be off by seconds or minutes; its zone comes with the name).
// When the two are further apart than any zone (a clock never set) the computer's zone.
std::string GpsClockText(std::int64_t gps_start, const ClipStart& name_start, double elapsed_s);

// Where the panes and controls go for a client size (window coordinates except where noted).
struct LayoutInput {
  int width = 0, height = 0;  // client size
  int skin_width = 0;
  Rect front_pane, rear_pane, left_border, divider, right_border, bottom_panel, title_bar;
};
struct LayoutResult {
  Rect front_pane, rear_pane, divider, left_border, right_border, bottom_panel, title_bar;
  int row_dx = 0;    // added to the skin left of the centred row of bottom-panel controls
  int title_dx = 0;  // added to the skin left of the title-bar buttons
};
LayoutResult ComputeLayout(const LayoutInput& in);
// The position slider: skin left and top kept, the right edge at the skin's distance from the
// bottom panel's right edge. `slider` is relative to the bottom panel.
Rect PositionSliderRect(const Rect& slider, int skin_panel_width, int panel_width);
// The playlist button, centred on the bottom panel.
Rect CentredButtonRect(const Rect& button, int panel_width);

// Border drag: the hit codes of the skinned borders.
enum DragEdge {
  DRAG_LEFT = 10,
  DRAG_RIGHT = 11,
  DRAG_TOP = 12,
  DRAG_TOP_LEFT = 13,
  DRAG_TOP_RIGHT = 14,
  DRAG_BOTTOM = 15,
  DRAG_BOTTOM_LEFT = 16,
  DRAG_BOTTOM_RIGHT = 17,
};
// The band while dragging: `start` (screen) with the dragged edge or corner at the cursor.
Rect DragBand(const Rect& start, int edge, int cursor_x, int cursor_y);
struct DragLimits {
  int skin_width = 0, skin_height = 0;
  int left_w = 0, divider_w = 0, right_w = 0;  // border widths
  int pane_top = 0, bottom_h = 0;              // front pane's skin top, bottom panel height
};
// The window rectangle at the end of a drag: at least the skin size, growing the edge that
// was not dragged, and rounded so that both panes get the same even width.
Rect FinishDrag(Rect band, int edge, const DragLimits& limits);

// The "Open files" dialog's filter. GTK matches patterns with case, and recorders write
// ".AVI": each letter takes either case.
constexpr char kOpenVideoFilesWildcard[] =
    "Video File (*.avi, *.mov)|*.[aA][vV][iI];*.[mM][oO][vV]|AVI File (*.avi)|*.[aA][vV][iI]";

// The card: the first removable drive labelled "QX410" (any case); -1 when there is none.
int FindCardDrive(const std::vector<DriveInfo>& drives);
constexpr char kCardLabel[] = "QX410";

}  // namespace kavrin
