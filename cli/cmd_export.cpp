// kavrin-cli export CLIP|FOLDER --format gpx|kml|csv [--drive N] [-o OUT]: the GPS tracks
// (GPX 1.1 or KML) or the G-sensor samples (CSV) of one clip or of every clip of a folder, in
// key order; with --drive, of the clips of drive N (as `kavrin-cli drives` numbers them) as
// one track with a segment per clip.
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "cli/cli_command.h"
#include "cli/library_clips.h"
#include "cli/name_text.h"
#include "library/drives.h"

namespace kavrin::cli {
namespace {

// Numbers with "." whatever the locale.
std::string Fixed(double v, int decimals) {
  // to_chars writes no terminating zero, so the string is built from the two pointers. A
  // coordinate such as -179.12345678 takes 13 characters; a value too long for the buffer gives
  // "0".
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}
std::string Shortest(float v) {
  // Without a precision, to_chars writes the fewest digits that read back as the same float, so
  // 0.1f gives "0.1" and not "0.100000001".
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// Each input character is looked at once, so the "&" of an added entity is not escaped again.
// UTF-8 sequences pass unchanged, since their bytes never equal one of the five characters.
std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A field is quoted only if it holds a comma, a quote or a line break, and inner quotes are
// doubled: a"b becomes "a""b".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// XML 1.0 holds neither bytes outside UTF-8 nor most control characters, and CSV goes to
// terminals: names are written in their escaped form.
std::string ClipName(const ClipRecord& rec) {
  return DisplayName(FileNameOf(rec.front_path.empty() ? rec.rear_path : rec.front_path));
}

// Both conditions must hold; "A" is the NMEA status for a valid RMC fix. Callers skip the others
// but still count them in the index, which FixTime needs as the second within the clip.
bool Usable(const GpsFix& f) { return f.status == 'A' && f.is_rmc == 1; }

// UTC from the fix when it carries its date; otherwise the start time from the clip's name
// (the recorder's local time, so written without a zone) plus the fix's second.
std::string FixTime(const ClipRecord& rec, const GpsFix& f, int index) {
  std::tm tm{};
  bool utc = f.year != 0;
  if (utc) {
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    tm.tm_year = f.year - 1900, tm.tm_mon = f.month - 1, tm.tm_mday = f.day;
    tm.tm_hour = f.hour, tm.tm_min = f.minute, tm.tm_sec = f.second;
  } else {
    tm.tm_year = rec.year - 1900, tm.tm_mon = rec.month - 1, tm.tm_mday = rec.day;
    // One fix per second is assumed. A clip starting at 10:59:58 gives 63 seconds for index 5,
    // which timegm turns into 11:00:03.
    tm.tm_hour = rec.hour, tm.tm_min = rec.minute, tm.tm_sec = rec.second + index;
  }
  std::time_t t = timegm(&tm);  // also normalises the added seconds
  std::tm out{};
  // timegm and gmtime_r both treat the fields as UTC, so the time zone of the machine running the
  // export never shifts the result.
  gmtime_r(&t, &out);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%s", out.tm_year + 1900,
                out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec, utc ? "Z" : "");
  return buf;
}

// NMEA fixes carry knots; text-stream fixes carry the recorder's km/h.
double MetresPerSecond(const GpsFix& f) {
  // A filled value of 2 marks km/h, so 72 gives 20 m/s. Otherwise a knot is 1852 metres per hour,
  // so 10 knots give about 5.144 m/s.
  return f.filled == 2 ? f.speed / 3.6 : f.speed * 1852.0 / 3600.0;
}

// Sample i's offset into the clip: frames for text streams and MOV, spread evenly over
// the clip for "strd" files.
double SampleSeconds(const ClipRecord& rec, int index, int count) {
  const ClipTelemetry& t = rec.telemetry;
  // The stored frame rate is used only for AVI and only when positive; otherwise 30 applies, so
  // the divisions below never meet a zero rate.
  const double rate = rec.container == CONTAINER_AVI && t.frame_rate > 0 ? t.frame_rate : 30.0;
  // With 1800 frames at 30 per second the clip lasts 60 s, so sample 6 of 120 lies at 3 s. In the
  // other case the index is itself a frame number, and 45 lies at 1.5 s.
  if (rec.header_telemetry && count > 0) return index * (t.total_frames / rate) / count;
  return index / rate;
}

// Borrows the stream and never closes it. Put does not report a short write; the stream's error
// flag keeps it until RunExport checks at the end.
struct Output {
  std::FILE* f;
  void Put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); }
};

// A whole drive as one track: its route (each second once, jumps left out), a segment per
// clip that has fixes in it.
void PutDriveTrack(Output& out, const std::string& format, const DataDirStruct& lib,
                   const DriveBook& book, int number) {
  const Drive& d = book.drives[number - 1];
  const std::string name = "Drive " + std::to_string(number);
  std::vector<std::vector<const RoutePoint*>> per_clip(d.clips.size());
  for (const RoutePoint& p : d.route) per_clip[p.clip].push_back(&p);
  if (format == "gpx") {
    out.Put("<trk>\n<name>" + name + "</name>\n");
    for (size_t n = 0; n < per_clip.size(); ++n) {
      if (per_clip[n].empty()) continue;
      const int ci = d.clips[n];
      const ClipRecord& rec = *lib.clips().at(book.clips[ci].key);
      out.Put("<trkseg>\n");
      for (const RoutePoint* p : per_clip[n]) {
        const GpsFix& f = book.fixes[ci][p->index];
        out.Put("<trkpt lat=\"" + Fixed(f.latitude, 8) + "\" lon=\"" + Fixed(f.longitude, 8) +
                "\"><time>" + FixTime(rec, f, p->index) +
                "</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>" +
                Fixed(p->speed_kmh / 3.6, 3) +
                "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions></trkpt>\n");
      }
      out.Put("</trkseg>\n");
    }
    out.Put("</trk>\n");
    return;
  }
  // KML: one placemark, a line per clip.
  std::string lines;
  for (const auto& points : per_clip) {
    if (points.empty()) continue;
    std::string coords;
    for (const RoutePoint* p : points)
      coords += Fixed(p->longitude, 8) + "," + Fixed(p->latitude, 8) + ",0 ";
    coords.pop_back();
    lines += points.size() > 1 ? "<LineString><tessellate>1</tessellate><coordinates>" + coords +
                                     "</coordinates></LineString>\n"
                               : "<Point><coordinates>" + coords + "</coordinates></Point>\n";
  }
  if (lines.empty()) return;
  out.Put("<Placemark>\n<name>" + name + "</name>\n<MultiGeometry>\n" + lines +
          "</MultiGeometry>\n</Placemark>\n");
}

int RunExport(const std::string& input, const std::string& format, const std::string& out_path,
              int drive) {
  DataDirStruct lib;
  std::vector<std::string> keys;
  std::string error;
  if (!CollectClips(lib, input, &keys, &error)) {
    std::fprintf(stderr, "kavrin-cli export: %s\n", error.c_str());
    return kExitUnusable;
  }
  DriveBook book;
  if (drive != 0) {
    {
      DiagnosticsToStderr quiet;
      book = BuildDriveBook(lib, false);
      if (drive > 0 && drive <= static_cast<int>(book.drives.size()))
        ComputeBookDrive(book, lib, drive - 1);
    }
    if (drive < 0 || drive > static_cast<int>(book.drives.size())) {
      std::fprintf(stderr, "kavrin-cli export: there is no drive %d (%zu drives)\n", drive,
                   book.drives.size());
      return kExitUnusable;
    }
    // The drive's clips in time order, across kinds.
    keys.clear();
    for (int ci : book.drives[drive - 1].clips) keys.push_back(book.clips[ci].key);
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
  if (!out_path.empty()) {
    file.reset(std::fopen(out_path.c_str(), "wb"));
    if (!file) {
      std::fprintf(stderr, "kavrin-cli export: cannot write %s\n", DisplayName(out_path).c_str());
      return kExitUnusable;
    }
  }
  Output out{file ? file.get() : stdout};

  if (format == "gpx") {
    out.Put(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"kavrin-cli\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
        "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n");
  } else if (format == "kml") {
    out.Put(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>Kavrin</name>\n");
  } else {
    out.Put("clip,index,time_s,x,y,z\n");
  }

  if (drive != 0 && format != "csv") {
    PutDriveTrack(out, format, lib, book, drive);
    keys.clear();
  }
  for (const std::string& key : keys) {
    ClipRecord* rec;
    {
      DiagnosticsToStderr quiet;
      rec = lib.LoadClip(key);
    }
    if (!rec) continue;
    const std::string name = ClipName(*rec);
    int nf = 0, ns = 0;
    const GpsFix* fixes = lib.GetGpsFixes(key, &nf);
    const GSample* samples = lib.GetGSamples(key, &ns);
    if (format == "gpx") {
      out.Put("<trk>\n<name>" + XmlEscape(name) + "</name>\n<trkseg>\n");
      for (int i = 0; i < nf; ++i) {
        const GpsFix& f = fixes[i];
        if (!Usable(f)) continue;
        out.Put("<trkpt lat=\"" + Fixed(f.latitude, 8) + "\" lon=\"" + Fixed(f.longitude, 8) +
                "\"><time>" + FixTime(*rec, f, i) +
                "</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>" +
                Fixed(MetresPerSecond(f), 3) +
                "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions></trkpt>\n");
      }
      out.Put("</trkseg>\n</trk>\n");
    } else if (format == "kml") {
      std::string coords;
      int points = 0;
      for (int i = 0; i < nf; ++i) {
        if (!Usable(fixes[i])) continue;
        coords += Fixed(fixes[i].longitude, 8) + "," + Fixed(fixes[i].latitude, 8) + ",0 ";
        ++points;
      }
      if (points > 0) {
        if (!coords.empty()) coords.pop_back();
        out.Put("<Placemark>\n<name>" + XmlEscape(name) + "</name>\n");
        // A line needs two points; a single fix is a point.
        out.Put(points > 1 ? "<LineString><tessellate>1</tessellate><coordinates>" + coords +
                                 "</coordinates></LineString>\n"
                           : "<Point><coordinates>" + coords + "</coordinates></Point>\n");
        out.Put("</Placemark>\n");
      }
    } else {
      for (int i = 0; i < ns; ++i)
        out.Put(CsvField(name) + "," + std::to_string(i) + "," +
                Fixed(SampleSeconds(*rec, i, ns), 3) + "," + Shortest(samples[i].x) + "," +
                Shortest(samples[i].y) + "," + Shortest(samples[i].z) + "\n");
    }
    lib.ReleaseTelemetry(key);
  }
  if (format == "gpx")
    out.Put("</gpx>\n");
  else if (format == "kml")
    out.Put("</Document>\n</kml>\n");
  if (std::fflush(out.f) != 0 || std::ferror(out.f)) {
    std::fprintf(stderr, "kavrin-cli export: writing failed\n");
    return kExitUnusable;
  }
  return kExitOk;
}

CommandRegistration export_command(
    "export", "Export GPS tracks (GPX, KML) or G-sensor samples (CSV) of a clip or folder",
    [](CLI::App& sub) {
      auto input = std::make_shared<std::string>();
      auto format = std::make_shared<std::string>();
      auto out = std::make_shared<std::string>();
      sub.add_option("INPUT", *input, "clip file or folder")->required();
      sub.add_option("--format", *format, "gpx, kml or csv")
          ->required()
          ->check(CLI::IsMember({"gpx", "kml", "csv"}));
      sub.add_option("-o,--output", *out, "output file (default: standard output)");
      auto drive = std::make_shared<int>(0);
      sub.add_option("--drive", *drive, "only drive N (as `kavrin-cli drives` numbers them)")
          ->check(CLI::PositiveNumber);
      return [input, format, out, drive]() { return RunExport(*input, *format, *out, *drive); };
    });

}  // namespace
}  // namespace kavrin::cli
