/*
 * Turns a face name into an open SDL_ttf font of a given line height. A name goes through a
 * per-process cache to fontconfig, with a fixed file as last resort, and the file found is opened,
 * measured and resized. Callers construct a FontLock before opening a font; the cache has its own
 * mutex.
 */
#include "engine/render/font.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace kavrin {
namespace {

constexpr const char* kDefaultFace = "Liberation Sans";
constexpr const char* kFallbackFile =
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";

std::mutex& TtfMutex() {
  static std::mutex m;
  return m;
}

// Called with the lock held. SDL_ttf counts its initialisations; one for the whole process is
// enough and it is never undone, because fonts may be opened until exit.
bool EnsureTtf() {
  // A failed TTF_Init leaves this false, so the next FontLock tries again.
  static bool done = false;
  if (!done) done = TTF_Init() == 0;
  return done;
}

FontFile LookUp(const std::string& face) {
  FontFile out;
  FcPattern* pattern = FcPatternCreate();
  if (pattern != nullptr) {
    const std::string family = face.empty() ? kDefaultFace : face;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
      FcChar8* file = nullptr;
      int weight = FC_WEIGHT_BOLD;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr &&
          access(reinterpret_cast<const char*>(file), R_OK) == 0) {
        // `file` points into `match`, so the path is copied before the pattern is destroyed.
        out.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) {
          // A demibold match counts as bold enough; emboldening it too would thicken it twice.
          out.synthetic_bold = weight < FC_WEIGHT_DEMIBOLD;
        }
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  if (out.path.empty() && access(kFallbackFile, R_OK) == 0) {
    out.path = kFallbackFile;
    out.synthetic_bold = false;
  }
  return out;
}

}  // namespace

// Members initialise in declaration order, so `hold_` has the mutex before EnsureTtf runs.
FontLock::FontLock() : hold_(TtfMutex()), ok_(EnsureTtf()) {}

FontFile FindBoldFont(const std::string& face) {
  static std::mutex cache_lock;
  static std::map<std::string, FontFile> cache;
  std::lock_guard<std::mutex> hold(cache_lock);
  auto it = cache.find(face);
  // An empty result is cached too, so a face that found no file isn't looked up again.
  if (it == cache.end()) it = cache.emplace(face, LookUp(face)).first;
  return it->second;
}

TTF_Font* OpenBoldFont(const std::string& face, int pixel_height) {
  if (pixel_height <= 0) return nullptr;
  const FontFile file = FindBoldFont(face);
  if (file.path.empty()) return nullptr;
  TTF_Font* font = TTF_OpenFont(file.path.c_str(), pixel_height);
  if (font == nullptr) return nullptr;
  // TTF sizes are em sizes; the requested height is the whole line (ascent + descent).
  const int line = TTF_FontHeight(font);
  if (line > 0 && line != pixel_height) {
    // Scales in proportion: for 40 pixels, a font opened at 40 with a line of 46 gets 40 * 40 /
    // 46, rounded to 35.
    const int em = std::max(1, int(std::lround(double(pixel_height) * pixel_height / line)));
    TTF_SetFontSize(font, em);
  }
  if (file.synthetic_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  return font;
}

}  // namespace kavrin
