#pragma once
// Drives: the clips of a card grouped into trips, with the figures of each trip (distance,
// moving time, speeds) and its whole route. The rule is written down in docs/drives.md.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/telemetry.h"

namespace kavrin {

class DataDirStruct;
struct ClipRecord;

// The next clip joins the drive when it starts at most this long after the drive's clips end.
constexpr std::int64_t kDriveJoinGapSeconds = 180;
// Faster than this between two fixes is a jump of the receiver, not of the car.
constexpr double kDriveMaxKmh = 300.0;
// A step between fixes counts as moving from this speed on.
constexpr double kDriveMovingKmh = 5.0;
// This many fixes in a row that agree among themselves but not with the route so far: the
// route so far was the wrong one (a receiver that started in the wrong place).
constexpr int kDriveReanchorFixes = 5;

// One clip as the grouping sees it.
struct DriveClip {
  std::string key;
  int flags = 0;
  bool parking_mode = false;  // parking recordings and parking events
  std::int64_t start = 0;     // seconds on the recorder's clock (local time of the names)
  double duration = 0;        // seconds; 0 when unknown
  bool knots = true;          // fix speeds are knots (else km/h as written)
};

// A fix of a drive's route, in time order, with where it came from.
struct RoutePoint {
  double latitude = 0, longitude = 0;
  double speed_kmh = 0;  // as the recorder reported it
  std::int64_t time = 0;
  int clip = 0;       // index into Drive::clips
  int index = 0;      // fix index inside that clip (its second)
  bool jump = false;  // no line from the point before (the receiver's position jumped)
};

struct DriveFigures {
  std::int64_t start = 0, end = 0;
  double recorded_seconds = 0;  // clip time, overlaps counted once
  double distance_m = 0;
  double moving_seconds = 0;
  double max_speed_kmh = 0;
  double average_speed_kmh = 0;  // distance over moving time
  int event_count = 0;
  int manual_count = 0;
  int fix_count = 0;  // fixes used for the route
};

struct Drive {
  std::vector<int> clips;  // indices into the clip list given to GroupDrives, in time order
  bool parking = false;
  bool computed = false;  // figures and route filled
  DriveFigures figures;
  std::vector<RoutePoint> route;  // every usable fix, jumps left out
};

// Seconds since 1970-01-01 of a calendar time, no time zone (the recorder's own clock).
std::int64_t RecorderSeconds(int year, int month, int day, int hour, int minute, int second);
// "YYYY-MM-DD hh:mm:ss" of such a count.
std::string RecorderTimeText(std::int64_t seconds);
// Great-circle distance in metres.
double GreatCircleMetres(double lat1, double lon1, double lat2, double lon2);
// A fix with a position the map can use.
bool UsableFix(const GpsFix& f);
// True for a name whose kind tag is the parking event one.
bool IsParkingEventName(const std::string& path);

// The clips of the library as the grouping sees them, ordered by start time (then key).
std::vector<DriveClip> DriveClipsOf(const DataDirStruct& lib);

// Groups clips (ordered by start) into drives; figures and routes stay empty.
std::vector<Drive> GroupDrives(const std::vector<DriveClip>& clips);

// Fills a drive's figures and route from the fixes of its clips; `fixes(i)` gives the fixes
// of clip `clips[i]` (or nothing).
using FixesOf = std::function<const std::vector<GpsFix>*(int clip)>;
void ComputeDrive(Drive& drive, const std::vector<DriveClip>& clips, const FixesOf& fixes);

// Every drive of a library with figures and routes. Telemetry is read into copies, so the
// clip that is playing keeps its own arrays untouched.
struct DriveBook {
  std::vector<DriveClip> clips;
  std::vector<Drive> drives;
  std::vector<std::vector<GpsFix>> fixes;  // by clip index, read on demand
  std::vector<char> fixes_read;
};
DriveBook BuildDriveBook(const DataDirStruct& lib, bool with_figures);
// What reading one clip's fixes needs, copied out of its record, so that the reading can run
// on another thread while the library goes on changing.
struct FixSource {
  std::string path;  // front file; empty: no fixes
  int container = 0, total_frames = 0, frame_rate = 0, text_stream_index = -1;
  bool has_loaded = false;  // the record had its fixes loaded already (the clip playing)
  std::vector<GpsFix> loaded;
};
FixSource FixSourceOf(const ClipRecord& rec);
// Reads the fixes into a copy of the clip's telemetry; touches no library state.
std::vector<GpsFix> ReadFixes(const FixSource& src);
// The clips of a drive whose fixes are not read yet, by clip index, with their sources.
std::vector<std::pair<int, FixSource>> MissingFixSources(const DriveBook& book,
                                                         const DataDirStruct& lib, int drive);
// Reads the fixes of a drive's clips (if not read yet) and computes its figures.
void ComputeBookDrive(DriveBook& book, const DataDirStruct& lib, int drive);
// The drive that holds a clip key, -1 when none.
int DriveOfKey(const DriveBook& book, const std::string& key);

}  // namespace kavrin
