#pragma once
// The playlist by drives: a header row per drive with its summary, then the drive's clips in
// time order across kinds; and the texts that show a drive's figures.
#include <string>
#include <vector>

#include "library/clip_list_control.h"
#include "library/drives.h"

namespace kavrin {

class DataDirStruct;

// Resource-library strings of the drive view.
namespace drive_text {
constexpr int kMenuShowDrives = 280;
constexpr int kDriveLabel = 281;      // "Drive %s"
constexpr int kParkingLabel = 282;    // "Parking %s"
constexpr int kKilometres = 283;      // "%s km"
constexpr int kSpeedUnit = 284;       // "km/h"
constexpr int kDriveFigures = 285;    // km, moving, max, average, events
constexpr int kParkingFigures = 286;  // recorded, events
}  // namespace drive_text

// `format` with each "%s" replaced in order by the next value, as plain text; `fallback`
// the same way when `format` does not hold exactly as many "%s" as there are values.
std::string FillPlain(const std::string& format, const std::vector<std::string>& values,
                      const std::string& fallback);
// "m:ss", from an hour on "h:mm:ss", of a number of seconds (rounded).
std::string ClockText(double seconds);
// A number with one decimal, "." whatever the locale.
std::string OneDecimal(double v);

// Texts of a drive in the library's language (its string loader, English without one).
std::string DriveLabel(const DataDirStruct& lib, const Drive& d, int number);
std::string DriveSummary(const Drive& d);
std::string DriveFiguresText(const DataDirStruct& lib, const Drive& d);
// The header's length column: distance, the recorded time for parking and drives without
// fixes, nothing while the drive's fixes are being read.
std::string DriveLengthText(const DataDirStruct& lib, const Drive& d);

// Appends a header row per drive that has a clip of `kind_mask`, then those clips. `row_drive`
// gets, per row appended, the drive it belongs to; `header_rows` the rows that are headers.
int FillDrivePlaylist(const DataDirStruct& lib, const DriveBook& book, ClipListControl* list,
                      int kind_mask, std::vector<int>* row_drive, std::vector<char>* header_rows);

}  // namespace kavrin
