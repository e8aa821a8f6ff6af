#pragma once
// The skin storage: parses the skin description of one language once at start and keeps
// every named bitmap; windows ask it for the bitmaps and rectangle of each component id.
#include <wx/bitmap.h>
#include <wx/window.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "skin/geometry.h"
#include "skin/skin_description.h"

namespace kavrin {

class ResourceLibrary;

class ResStorage {
 public:
  // The language comes from the user's locale unless one is given.
  explicit ResStorage(const ResourceLibrary* library, int language = UserUiLanguage());
  ResStorage(const ResStorage&) = delete;
  ResStorage& operator=(const ResStorage&) = delete;

  // Reads the base colour "clrBase", parses the description of `language` and loads its bitmaps;
  // writes the progress text into control 1020 of the loading window when there is one. Returns 1;
  // a missing or damaged description leaves every lookup empty, and a missing or damaged
  // bitmap leaves its own lookups empty; either makes loaded() false and is named in damage().
  int LoadSkin(wxWindow* loading_window = nullptr);
  // The component's bitmaps in record order (5, 5, 3, 13, 1 or 7), searched button, static,
  // slider, list, dummy, combobox; empty when no kind has the id. Unnamed bitmaps are invalid.
  std::vector<wxBitmap> GetComponentBitmaps(std::uint32_t id) const;
  // (x − ox, y − oy, x + width − ox, y + height − oy), searched button, slider, static, list,
  // dummy, combobox; the empty rectangle for an unknown id.
  Rect GetComponentRect(std::uint32_t id, int origin_x = 0, int origin_y = 0) const;
  wxRect GetComponentWxRect(std::uint32_t id, int origin_x = 0, int origin_y = 0) const;
  // The table bitmap of this exact file name; invalid for a name not in the table.
  wxBitmap LoadSkinBitmap(const std::string& file_name) const;

  // Combobox colours (highlight_bg, highlight_fg, normal_bg, normal_fg).
  std::array<COLORREF, 4> GetComboColours(std::uint32_t id) const;
  const SkinDescription& description() const { return description_; }
  bool loaded() const { return loaded_; }
  // What is missing or damaged in the resource library, one entry a line; empty when whole.
  const std::string& damage() const { return damage_; }

  const int language;
  char buffer[512] = {};  // kept as the design has it; unused

 private:
  wxBitmap LoadById(int id) const;
  const ResourceLibrary* library_;
  SkinDescription description_;
  mutable std::map<int, wxBitmap> bitmaps_;  // by resource id; one decode per id
  bool loaded_ = false;
  std::string damage_;
};

}  // namespace kavrin
