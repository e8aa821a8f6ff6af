/*
 * Turns a clip's telemetry into lines of text and blends them into a picture's planes.
 * OverlayLines picks the fix and the G sample for a time; Paint takes the finished lines, has
 * Render rasterise them into a coverage mask when the text or picture height changes, asks
 * PlaceOverlay for the box, then darkens it and blends the mask in. The mask and its size stay in
 * the painter between calls, so one painter must not be shared by threads without a lock.
 */
#include "export/export_overlay.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/font.h"
#include "library/wall_clock.h"

namespace kavrin {

int ParseOverlayList(const std::string& list) {
  if (list.empty() || list == "none") return 0;
  int bits = 0;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = list.find(',', at);
    // Without a further comma the count is npos, which takes the rest of the list. A trailing or
    // doubled comma yields an empty name and so -1.
    const std::string name = list.substr(at, comma == std::string::npos ? comma : comma - at);
    if (name == "time")
      bits |= OVERLAY_TIME;
    else if (name == "speed")
      bits |= OVERLAY_SPEED;
    else if (name == "gps")
      bits |= OVERLAY_GPS;
    else if (name == "g")
      bits |= OVERLAY_G;
    else if (name == "all")
      bits |= OVERLAY_ALL;
    else
      return -1;  // unknown or empty
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return bits;
}

int OverlaySpeed(const ClipRecord& rec, double fix_speed) {
  // These two kinds of clip hold knots: 50 becomes 92.6 and, with the added 0.5, is cut to 93. For
  // other clips the fraction is simply dropped.
  if (rec.container == 2 || rec.header_telemetry == 1)
    return static_cast<int>(fix_speed * 1.852 + 0.5);
  return static_cast<int>(fix_speed);
}

namespace {

std::string ClockText(const ClipRecord& rec, long seconds) {
  // The name's time is the recorder's local time; only the calendar is done here.
  return FormatWallClock(
      WallSeconds(rec.year, rec.month, rec.day, rec.hour, rec.minute, rec.second) + seconds);
}

// Gives the G sample for second `at`, or null when there is none, which OverlayLines shows as
// dashes. The pointer leads into the record's own samples and lives no longer than they do.
const GSample* SampleAt(const ClipTelemetry& t, bool header_telemetry, double at,
                        double frame_rate) {
  if (t.g_count <= 0) return nullptr;
  long i;
  if (header_telemetry) {
    const double duration = frame_rate > 0 ? t.total_frames / frame_rate : 0;
    if (duration <= 0) return nullptr;
    // Samples are spread evenly over the played length: with 600 samples in a 60 s clip, second 30
    // gives index 300. At the very end the index equals g_count and the range check below turns it
    // away.
    i = static_cast<long>(t.g_count * (at / duration));
  } else {
    // One sample per frame here, so the index is the nearest frame number: second 10 at 30 frames
    // a second gives 300.
    i = std::lround(at * frame_rate);
  }
  if (i < 0 || i >= t.g_count) return nullptr;
  return &t.g_samples[static_cast<std::size_t>(i)];
}

}  // namespace

std::vector<std::string> OverlayLines(const ClipRecord& rec, double t, double frame_rate,
                                      int overlays) {
  std::vector<std::string> lines;
  if (t < 0) t = 0;
  const long second = static_cast<long>(t);
  const ClipTelemetry& tel = rec.telemetry;
  // Fixes are indexed by whole second, one for each; past the last one the pointer stays null and
  // the figures become dashes.
  const GpsFix* fix =
      second < tel.gps_count ? &tel.gps_fixes[static_cast<std::size_t>(second)] : nullptr;
  char buf[128];
  if (overlays & OVERLAY_TIME) lines.push_back(ClockText(rec, second));
  if (overlays & OVERLAY_SPEED) {
    if (fix)
      std::snprintf(buf, sizeof buf, "%d km/h", OverlaySpeed(rec, fix->speed));
    else
      std::snprintf(buf, sizeof buf, "--- km/h");
    lines.push_back(buf);
  }
  if (overlays & OVERLAY_GPS) {
    // Status A marks a valid fix in an NMEA RMC sentence. The sign of a coordinate moves into its
    // letter, so -33.5 is shown as S 33.50000.
    if (fix && fix->status == 'A' && fix->is_rmc == 1)
      std::snprintf(buf, sizeof buf, "%c %.5f  %c %.5f", fix->latitude < 0 ? 'S' : 'N',
                    std::fabs(fix->latitude), fix->longitude < 0 ? 'W' : 'E',
                    std::fabs(fix->longitude));
    else
      std::snprintf(buf, sizeof buf, "GPS ---");
    lines.push_back(buf);
  }
  if (overlays & OVERLAY_G) {
    const GSample* g = SampleAt(tel, rec.header_telemetry == 1, t, frame_rate);
    if (g)
      std::snprintf(buf, sizeof buf, "X %+.2f  Y %+.2f  Z %+.2f", g->x, g->y, g->z);
    else
      std::snprintf(buf, sizeof buf, "X ---  Y ---  Z ---");
    lines.push_back(buf);
  }
  return lines;
}

// A height of 1080 gives 45; below 288 the floor of 12 holds.
int OverlayLineHeight(int picture_height) { return std::max(12, picture_height / 24); }

// Positions and sizes are rounded to even numbers because Paint halves them for the chroma planes.
// For 1920 x 1080, two lines and a text width of 300: line height 45, pad 10, margin 26, box 320 x
// 110 at (26, 944).
OverlayPlacement PlaceOverlay(int picture_width, int picture_height, int line_count,
                              int box_width) {
  OverlayPlacement p;
  p.line_height = OverlayLineHeight(picture_height);
  p.pad = std::max(2, p.line_height / 4) & ~1;
  const int margin = std::max(2, picture_height / 40) & ~1;
  p.width = std::min(picture_width - margin, (box_width + 2 * p.pad + 1) & ~1);
  p.height = std::min(picture_height - margin, (line_count * p.line_height + 2 * p.pad + 1) & ~1);
  p.x = margin;
  p.y = std::max(0, (picture_height - margin - p.height) & ~1);
  return p;
}

OverlayPainter::OverlayPainter() = default;
OverlayPainter::~OverlayPainter() = default;

bool OverlayPainter::Render(const std::vector<std::string>& lines, int picture_height) {
  const int line_height = OverlayLineHeight(picture_height);
  std::vector<SDL_Surface*> rendered;
  int widest = 0;
  {
    // The lock covers every use of the font, up to its closing; the surfaces don't depend on the
    // font and are converted after the lock is released.
    FontLock lock;
    if (!lock.ok()) return false;
    TTF_Font* font = OpenBoldFont("", line_height);
    if (!font) return false;
    for (const std::string& line : lines) {
      SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.empty() ? " " : line.c_str(),
                                              SDL_Color{255, 255, 255, 255});
      // A failed line is stored as null too, so that the index still equals the line number and
      // the other lines keep their rows.
      rendered.push_back(s);
      if (s) widest = std::max(widest, s->w);
    }
    TTF_CloseFont(font);
  }
  alpha_width_ = widest;
  alpha_height_ = static_cast<int>(lines.size()) * line_height;
  alpha_.assign(static_cast<std::size_t>(alpha_width_) * alpha_height_, 0);
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    SDL_Surface* s = rendered[i];
    if (!s) continue;
    // In this format alpha is the top byte of each pixel. The text is all white, so alpha alone
    // carries its shape.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) continue;
    SDL_LockSurface(argb);
    const int top = static_cast<int>(i) * line_height;
    // Rows beyond the line height are cut off; they would run into the next line or, for the last
    // one, past the end of the mask.
    for (int y = 0; y < std::min(argb->h, line_height); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
      for (int x = 0; x < argb->w; ++x)
        alpha_[static_cast<std::size_t>(top + y) * alpha_width_ + x] =
            static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
  }
  // The cache key is set only on success, so after a failure the old mask still matches its key
  // and the next Paint tries again.
  cached_lines_ = lines;
  cached_height_ = picture_height;
  return true;
}

bool OverlayPainter::Paint(YuvPicture& pic, const std::vector<std::string>& lines) {
  if (lines.empty()) return true;
  // Height is part of the key because the font size follows from it. Width only affects the
  // placement, which is worked out anew on each call.
  if (lines != cached_lines_ || cached_height_ != pic.height) {
    if (!Render(lines, pic.height)) return false;
  }
  placement_ = PlaceOverlay(pic.width, pic.height, static_cast<int>(lines.size()), alpha_width_);
  const OverlayPlacement& p = placement_;
  // Darken the box and take the colour out of it, so white text reads on any scene.
  for (int y = p.y; y < p.y + p.height; ++y) {
    std::uint8_t* row = pic.plane[0] + static_cast<std::ptrdiff_t>(y) * pic.stride[0];
    // Luma is drawn towards black at 16, keeping a third of the contrast: 235 becomes 16 + 219 / 3
    // = 89.
    for (int x = p.x; x < p.x + p.width; ++x)
      row[x] = static_cast<std::uint8_t>(16 + (row[x] - 16) / 3);
  }
  for (int c = 1; c < 3; ++c)
    for (int y = p.y / 2; y < (p.y + p.height) / 2; ++y) {
      std::uint8_t* row = pic.plane[c] + static_cast<std::ptrdiff_t>(y) * pic.stride[c];
      for (int x = p.x / 2; x < (p.x + p.width) / 2; ++x)
        row[x] = static_cast<std::uint8_t>(128 + (row[x] - 128) / 3);
    }
  const int ox = p.x + p.pad, oy = p.y + p.pad;
  // The box may have been narrowed to fit the picture, so the text is cut at the picture's edge; a
  // negative width draws nothing.
  const int w = std::min(alpha_width_, pic.width - ox);
  const int h = std::min(alpha_height_, pic.height - oy);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = pic.plane[0] + static_cast<std::ptrdiff_t>(oy + y) * pic.stride[0] + ox;
    const std::uint8_t* a = &alpha_[static_cast<std::size_t>(y) * alpha_width_];
    // Full coverage gives white at 235, none leaves the pixel alone, and 128 over a luma of 89
    // gives 162.
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<std::uint8_t>(row[x] + (235 - row[x]) * a[x] / 255);
  }
  return true;
}

}  // namespace kavrin
