/*
 * Turns computed drives into display text and playlist rows. Each label or figure is formatted to
 * plain text first, then put into a resource string, or into an English fallback when that string
 * is missing or has the wrong number of placeholders. The playlist filler combines these texts
 * into a header row per drive and leaves the clip rows to the library, recording in step which
 * drive each row belongs to.
 */
#include "library/drive_rows.h"

#include <charconv>
#include <cmath>

#include "library/clip_name.h"
#include "library/data_dir.h"

namespace kavrin {

namespace {

std::string Loaded(const DataDirStruct& lib, int id) {
  return lib.string_loader ? lib.string_loader(id, lib.language_id) : std::string();
}

int CountPlaceholders(const std::string& s) {
  int n = 0;
  for (size_t at = s.find("%s"); at != std::string::npos; at = s.find("%s", at + 2)) ++n;
  return n;
}

}  // namespace

std::string FillPlain(const std::string& format, const std::vector<std::string>& values,
                      const std::string& fallback) {
  // An empty string from a missing loader has no placeholders, so it falls back here whenever
  // there are values to show.
  const std::string& f =
      CountPlaceholders(format) == static_cast<int>(values.size()) ? format : fallback;
  std::string out;
  size_t from = 0, next = 0;
  for (size_t at = f.find("%s"); at != std::string::npos; at = f.find("%s", from)) {
    out.append(f, from, at - from);
    if (next < values.size()) out += values[next++];
    // Searching resumes in the format, not in the output, so a value that itself contains "%s"
    // stays literal.
    from = at + 2;
  }
  out.append(f, from, std::string::npos);
  return out;
}

std::string ClockText(double seconds) {
  // Rounding comes before the split into units, so 59.6 gives 60 and reads "1:00", and 3599.6
  // reads "1:00:00". Negative input counts as zero.
  const long s = std::lround(std::max(0.0, seconds));
  char buf[32];
  if (s < 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

std::string OneDecimal(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
  // A value too long for the buffer yields "0.0" instead of a truncated number.
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.0");
}

std::string DriveLabel(const DataDirStruct& lib, const Drive& d, int number) {
  return d.parking ? FillPlain(Loaded(lib, drive_text::kParkingLabel), {std::to_string(number)},
                               "Parking %s")
                   : FillPlain(Loaded(lib, drive_text::kDriveLabel), {std::to_string(number)},
                               "Drive %s");
}

std::string DriveSummary(const Drive& d) {
  const DriveFigures& f = d.figures;
  // The first 16 characters hold date, hour and minute, which drops the seconds; the time alone
  // starts at offset 11.
  std::string text = RecorderTimeText(f.start).substr(0, 16) + " - ";
  const std::string end = RecorderTimeText(f.end);
  // The end's date only when the drive ends on another day.
  text += end.compare(0, 10, RecorderTimeText(f.start), 0, 10) == 0 ? end.substr(11, 5)
                                                                    : end.substr(0, 16);
  return text;
}

std::string DriveFiguresText(const DataDirStruct& lib, const Drive& d) {
  const DriveFigures& f = d.figures;
  if (d.parking)
    return FillPlain(Loaded(lib, drive_text::kParkingFigures),
                     {ClockText(f.recorded_seconds), std::to_string(f.event_count)},
                     "recorded %s · events %s");
  return FillPlain(
      Loaded(lib, drive_text::kDriveFigures),
      {OneDecimal(f.distance_m / 1000), ClockText(f.moving_seconds),
       std::to_string(std::lround(f.max_speed_kmh)),
       std::to_string(std::lround(f.average_speed_kmh)), std::to_string(f.event_count)},
      "%s km · moving %s · max %s · average %s km/h · events %s");
}

std::string DriveLengthText(const DataDirStruct& lib, const Drive& d) {
  if (!d.computed) return {};
  // Without fixes the distance would be a meaningless 0.0 km, so the recorded time stands in.
  if (d.parking || !d.figures.fix_count) return ClockText(d.figures.recorded_seconds);
  return FillPlain(Loaded(lib, drive_text::kKilometres), {OneDecimal(d.figures.distance_m / 1000)},
                   "%s km");
}

int FillDrivePlaylist(const DataDirStruct& lib, const DriveBook& book, ClipListControl* list,
                      int kind_mask, std::vector<int>* row_drive, std::vector<char>* header_rows) {
  if (!list) return 0;
  int rows = 0;
  // Both vectors grow together, once per appended row, so their indexes stay aligned. Neither is
  // cleared here; entries already present stay in front.
  auto note = [&](int drive, bool header) {
    if (row_drive) row_drive->push_back(drive);
    if (header_rows) header_rows->push_back(header ? 1 : 0);
    ++rows;
  };
  for (int n = 0; n < static_cast<int>(book.drives.size()); ++n) {
    const Drive& d = book.drives[n];
    // Matching clips are gathered before the header is inserted, so a drive with none leaves no
    // empty header. The pointers refer to keys inside the book, which must stay unchanged
    // meanwhile.
    std::vector<const std::string*> keys;
    for (int ci : d.clips) {
      const DriveClip& c = book.clips[ci];
      if (kind_mask != KIND_ALL && !(c.flags & kind_mask)) continue;
      keys.push_back(&c.key);
    }
    if (keys.empty()) continue;
    // Numbers count all drives, including those filtered out: if the second has no match, the
    // headers read 1 and 3.
    const std::string label = DriveLabel(lib, d, n + 1);
    const int row = list->InsertItem(label);
    if (row < 0) continue;
    list->SetItemGroup(row);
    list->SetItemText(row, 1, label);
    list->SetItemText(row, 2, DriveSummary(d));
    list->SetItemText(row, 3, DriveLengthText(lib, d));
    note(n, true);
    // A key no longer listed in the library adds no row, so it must not be noted either.
    for (const std::string* key : keys)
      if (lib.AppendClipRow(list, *key)) note(n, false);
  }
  return rows;
}

}  // namespace kavrin
