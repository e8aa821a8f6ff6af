#pragma once
// Bold faces for text overlays. FreeType, under SDL_ttf, shares one library object between
// all fonts, so every use of SDL_ttf goes through FontLock.
#include <SDL_ttf.h>

#include <mutex>
#include <string>

namespace kavrin {

// Holds the process-wide font lock and makes sure SDL_ttf is initialised.
class FontLock {
 public:
  FontLock();
  bool ok() const { return ok_; }

 private:
  std::lock_guard<std::mutex> hold_;
  bool ok_;
};

struct FontFile {
  std::string path;
  bool synthetic_bold = false;  // the file is not a bold face; SDL_ttf emboldens it
};

// The file of the bold face closest to `face` (empty: the sans-serif default), from
// fontconfig, else the Liberation Sans Bold file of the Debian package. Empty path when
// neither exists. Results are cached.
FontFile FindBoldFont(const std::string& face);

// Opens the bold face so that its line height is `pixel_height` pixels (the cell height of
// the classic font API). Needs a FontLock; nullptr on failure.
TTF_Font* OpenBoldFont(const std::string& face, int pixel_height);

}  // namespace kavrin
