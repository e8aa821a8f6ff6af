#include "library/drives.h"

#include <algorithm>
#include <cmath>

#include "library/clip_name.h"
#include "library/data_dir.h"

namespace kavrin {

namespace {

constexpr double kEarthRadiusM = 6371008.8;
constexpr double kKnotKmh = 1.852;

double Radians(double deg) { return deg * 3.14159265358979323846 / 180.0; }

// Days since 1970-01-01 of a proleptic Gregorian date (months and days outside their range,
// which names may carry, simply count on).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  if (m < 1) m = 1;
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The calendar date of a day count (inverse of DaysFromCivil).
void CivilFromDays(std::int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

double ClipSeconds(const ClipRecord& rec) {
  const int rate = rec.container == CONTAINER_MOV ? 30 : rec.video_streams[0].frame_rate;
  if (rate <= 0 || rec.telemetry.total_frames <= 0) return 0;
  return static_cast<double>(rec.telemetry.total_frames) / rate;
}

double ClipEnd(const DriveClip& c) { return static_cast<double>(c.start) + c.duration; }

}  // namespace

std::int64_t RecorderSeconds(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string RecorderTimeText(std::int64_t seconds) {
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  const std::int64_t rest = seconds - days * 86400;
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  return StartTimeText(y, m, d, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                       static_cast<int>(rest % 60));
}

double GreatCircleMetres(double lat1, double lon1, double lat2, double lon2) {
  const double p1 = Radians(lat1), p2 = Radians(lat2);
  const double dp = p2 - p1, dl = Radians(lon2 - lon1);
  const double a = std::sin(dp / 2) * std::sin(dp / 2) +
                   std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

bool UsableFix(const GpsFix& f) {
  if (f.status != 'A' || f.is_rmc != 1) return false;
  if (!std::isfinite(f.latitude) || !std::isfinite(f.longitude)) return false;
  if (std::fabs(f.latitude) > 90 || std::fabs(f.longitude) > 180) return false;
  // A receiver without a position writes zeros; nobody drives at 0°N 0°E.
  return !(f.latitude == 0 && f.longitude == 0);
}

bool IsParkingEventName(const std::string& path) {
  // The first tag found decides the kind, so "evp" counts only when no other tag is there.
  const std::string name = LowerAscii(FileNameOf(path));
  for (const char* tag : {"nor", "evt", "man", "pak"})
    if (name.find(tag) != std::string::npos) return false;
  return name.find("evp") != std::string::npos;
}

std::vector<DriveClip> DriveClipsOf(const DataDirStruct& lib) {
  std::vector<DriveClip> out;
  out.reserve(lib.clips().size());
  for (const auto& [key, rec] : lib.clips()) {
    if (!FirstKindBit(rec->flags)) continue;
    DriveClip c;
    c.key = key;
    c.flags = rec->flags;
    const std::string& path = rec->front_path.empty() ? rec->rear_path : rec->front_path;
    c.parking_mode = (rec->flags & KIND_PARKING) != 0 || IsParkingEventName(path);
    c.start = RecorderSeconds(rec->year, rec->month, rec->day, rec->hour, rec->minute, rec->second);
    c.duration = ClipSeconds(*rec);
    c.knots = rec->container == CONTAINER_MOV || rec->header_telemetry == 1;
    out.push_back(std::move(c));
  }
  // Keys already run in time order within a day's names; a stable sort keeps that order for
  // clips of the same second.
  std::stable_sort(out.begin(), out.end(),
                   [](const DriveClip& a, const DriveClip& b) { return a.start < b.start; });
  return out;
}

std::vector<Drive> GroupDrives(const std::vector<DriveClip>& clips) {
  std::vector<Drive> drives;
  double end = 0;
  for (int i = 0; i < static_cast<int>(clips.size()); ++i) {
    const DriveClip& c = clips[i];
    bool join = false;
    if (!drives.empty()) {
      const Drive& last = drives.back();
      // Parking recordings only ever join each other: a parked car is parked until it drives.
      if (last.parking == c.parking_mode)
        join = c.parking_mode || static_cast<double>(c.start) - end <= kDriveJoinGapSeconds;
    }
    if (!join) {
      drives.emplace_back();
      drives.back().parking = c.parking_mode;
      end = ClipEnd(c);
    }
    drives.back().clips.push_back(i);
    end = std::max(end, ClipEnd(c));
  }
  return drives;
}

void ComputeDrive(Drive& drive, const std::vector<DriveClip>& clips, const FixesOf& fixes) {
  DriveFigures fig;
  drive.route.clear();
  if (drive.clips.empty()) {
    drive.figures = fig;
    return;
  }
  // Times: start of the first clip, end of the last one to end, clip time counted once.
  fig.start = clips[drive.clips.front()].start;
  double end = static_cast<double>(fig.start), covered_to = end;
  for (int ci : drive.clips) {
    const DriveClip& c = clips[ci];
    const double s = static_cast<double>(c.start), e = ClipEnd(c);
    if (e > covered_to) {
      fig.recorded_seconds += e - std::max(s, covered_to);
      covered_to = e;
    }
    end = std::max(end, e);
    const int kind = FirstKindBit(c.flags);
    if (kind == KIND_EVENT) ++fig.event_count;
    if (kind == KIND_MANUAL) ++fig.manual_count;
  }
  fig.end = static_cast<std::int64_t>(std::ceil(end));

  // Usable fixes of every clip on one clock; where clips overlap (an event inside a
  // continuous recording) the first fix of each second is kept.
  std::vector<RoutePoint> points;
  for (int n = 0; n < static_cast<int>(drive.clips.size()); ++n) {
    const DriveClip& c = clips[drive.clips[n]];
    const std::vector<GpsFix>* f = fixes(drive.clips[n]);
    if (!f) continue;
    for (int i = 0; i < static_cast<int>(f->size()); ++i) {
      const GpsFix& g = (*f)[i];
      if (!UsableFix(g)) continue;
      RoutePoint p;
      p.latitude = g.latitude;
      p.longitude = g.longitude;
      p.speed_kmh =
          std::isfinite(g.speed) ? std::max(0.0, c.knots ? g.speed * kKnotKmh : g.speed) : 0;
      p.time = c.start + i;
      p.clip = n;
      p.index = i;
      points.push_back(p);
    }
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const RoutePoint& a, const RoutePoint& b) { return a.time < b.time; });

  auto plausible = [](const RoutePoint& a, const RoutePoint& b, double* metres) {
    *metres = GreatCircleMetres(a.latitude, a.longitude, b.latitude, b.longitude);
    const double dt = static_cast<double>(b.time - a.time);
    return dt > 0 && *metres / dt * 3.6 <= kDriveMaxKmh;
  };
  // Fixes rejected in a row that agree with each other: if they go on long enough, they are
  // the car and the route before them was wrong.
  std::vector<RoutePoint> chain;
  auto add_step = [&fig](double metres, std::int64_t dt) {
    fig.distance_m += metres;
    if (metres / static_cast<double>(dt) * 3.6 >= kDriveMovingKmh)
      fig.moving_seconds += static_cast<double>(dt);
  };
  for (const RoutePoint& p : points) {
    if (!drive.route.empty() && p.time <= drive.route.back().time) continue;
    if (!chain.empty() && p.time <= chain.back().time) continue;
    if (drive.route.empty()) {
      drive.route.push_back(p);
      continue;
    }
    double metres = 0;
    if (plausible(drive.route.back(), p, &metres)) {
      add_step(metres, p.time - drive.route.back().time);
      drive.route.push_back(p);
      chain.clear();
      continue;
    }
    double chained = 0;
    if (!chain.empty() && !plausible(chain.back(), p, &chained)) chain.clear();
    chain.push_back(p);
    if (static_cast<int>(chain.size()) >= kDriveReanchorFixes) {
      // The jump itself is not driven; the steps inside the chain are.
      for (size_t k = 0; k < chain.size(); ++k) {
        if (k > 0) {
          double m = GreatCircleMetres(chain[k - 1].latitude, chain[k - 1].longitude,
                                       chain[k].latitude, chain[k].longitude);
          add_step(m, chain[k].time - chain[k - 1].time);
        }
        drive.route.push_back(chain[k]);
        if (k == 0) drive.route.back().jump = true;
      }
      chain.clear();
    }
  }
  // The route before a re-anchor stays in the route (it is where the receiver said the car
  // was); its fixes are still seekable.
  for (const RoutePoint& p : drive.route)
    if (p.speed_kmh <= kDriveMaxKmh) fig.max_speed_kmh = std::max(fig.max_speed_kmh, p.speed_kmh);
  fig.fix_count = static_cast<int>(drive.route.size());
  if (fig.moving_seconds > 0) fig.average_speed_kmh = fig.distance_m / fig.moving_seconds * 3.6;
  drive.figures = fig;
  drive.computed = true;
}

DriveBook BuildDriveBook(const DataDirStruct& lib, bool with_figures) {
  DriveBook book;
  book.clips = DriveClipsOf(lib);
  book.drives = GroupDrives(book.clips);
  book.fixes.resize(book.clips.size());
  book.fixes_read.assign(book.clips.size(), 0);
  if (with_figures)
    for (int d = 0; d < static_cast<int>(book.drives.size()); ++d) ComputeBookDrive(book, lib, d);
  return book;
}

FixSource FixSourceOf(const ClipRecord& rec) {
  FixSource src;
  if (rec.telemetry.gps_count > 0) {
    src.loaded = rec.telemetry.gps_fixes;
    src.has_loaded = true;
    return src;
  }
  // An AVI with neither header telemetry nor a text stream carries no fixes.
  if (rec.container == CONTAINER_AVI && !rec.header_telemetry &&
      rec.telemetry.text_stream_index < 0)
    return src;
  src.path = rec.front_path;
  src.container = rec.container;
  src.total_frames = rec.telemetry.total_frames;
  src.frame_rate = rec.telemetry.frame_rate;
  src.text_stream_index = rec.telemetry.text_stream_index;
  return src;
}

std::vector<GpsFix> ReadFixes(const FixSource& src) {
  if (src.has_loaded) return src.loaded;
  if (src.path.empty()) return {};
  ClipTelemetry copy;
  copy.total_frames = src.total_frames;
  copy.frame_rate = src.frame_rate;
  copy.text_stream_index = src.text_stream_index;
  if (src.container == CONTAINER_AVI)
    LoadAviTelemetry(copy, src.path);
  else
    LoadMovTelemetry(copy, src.path);
  return std::move(copy.gps_fixes);
}

std::vector<std::pair<int, FixSource>> MissingFixSources(const DriveBook& book,
                                                         const DataDirStruct& lib, int drive) {
  std::vector<std::pair<int, FixSource>> out;
  if (drive < 0 || drive >= static_cast<int>(book.drives.size())) return out;
  for (int ci : book.drives[drive].clips) {
    if (book.fixes_read[ci]) continue;
    auto it = lib.clips().find(book.clips[ci].key);
    out.emplace_back(ci, it != lib.clips().end() ? FixSourceOf(*it->second) : FixSource{});
  }
  return out;
}

void ComputeBookDrive(DriveBook& book, const DataDirStruct& lib, int drive) {
  if (drive < 0 || drive >= static_cast<int>(book.drives.size())) return;
  Drive& d = book.drives[drive];
  if (d.computed) return;
  for (int ci : d.clips) {
    if (book.fixes_read[ci]) continue;
    auto it = lib.clips().find(book.clips[ci].key);
    if (it != lib.clips().end()) book.fixes[ci] = ReadFixes(FixSourceOf(*it->second));
    book.fixes_read[ci] = 1;
  }
  ComputeDrive(d, book.clips, [&book](int n) { return &book.fixes[n]; });
}

int DriveOfKey(const DriveBook& book, const std::string& key) {
  for (int d = 0; d < static_cast<int>(book.drives.size()); ++d)
    for (int ci : book.drives[d].clips)
      if (book.clips[ci].key == key) return d;
  return -1;
}

}  // namespace kavrin
