/*
 * Loads the skin of one language and answers lookups of component rectangles, bitmaps and combo
 * colours from it. LoadSkin reads and parses the description, then loads each bitmap it names into
 * the bitmaps_ cache, gathering faults as text in damage_. Component lookups work on that
 * description, so LoadSkin comes first.
 */
#include "skin/res_storage.h"

#include <set>

#include "platform/settings.h"
#include "skin/painter.h"
#include "skin/resource_library.h"

namespace kavrin {

// An unsupported language falls back to English. The library is kept as a plain pointer that later
// lookups use, so it must outlive this object.
ResStorage::ResStorage(const ResourceLibrary* library, int lang)
    : language(lang == LANG_JAPANESE || lang == LANG_KOREAN || lang == LANG_RUSSIAN ? lang
                                                                                    : LANG_ENGLISH),
      library_(library) {}

int ResStorage::LoadSkin(wxWindow* loading_window) {
  // The skin images are recoloured to the user's base colour as they load.
  SetBaseColour(ReadClrBase(DefaultBaseColour()));
  const std::string xml = library_ ? library_->LoadSkin(language) : std::string();
  if (loading_window) {
    if (wxWindow* text = loading_window->FindWindow(1020))
      text->SetLabel("Loading the configuration file...");
  }
  damage_.clear();
  const std::string entry = "skin/" + std::to_string(language) + ".xml";
  std::string error;
  description_ = ParseSkinDescription(xml, &error);
  if (!library_)
    damage_ = "no resource library\n";
  else if (xml.empty())
    damage_ = entry + " is missing\n";
  else if (!error.empty())
    damage_ = entry + ": " + error + "\n";
  // Emptied so that the loop below loads the images again rather than finding those of an earlier
  // call.
  bitmaps_.clear();
  std::set<int> reported;
  for (const auto& map : description_.maps)
    for (const auto& [id, rec] : map)
      for (int bitmap_id : rec.bitmap_ids) {
        // Id 0 is an empty slot. Failed ids alone enter reported, so one shared by several
        // components gives one line.
        if (!bitmap_id || LoadById(bitmap_id).IsOk() || !reported.insert(bitmap_id).second)
          continue;
        const std::string name = "bitmap/" + std::to_string(bitmap_id) + ".bmp (" +
                                 std::string(BitmapNameForId(bitmap_id)) + ")";
        damage_ += name + (library_->HasEntry("bitmap/" + std::to_string(bitmap_id) + ".bmp")
                               ? " cannot be decoded\n"
                               : " is missing\n");
      }
  bool any = false;
  for (const auto& map : description_.maps) any = any || !map.empty();
  if (!any && damage_.empty()) damage_ = entry + " describes no component\n";
  loaded_ = damage_.empty();
  // The outcome is in loaded_ and damage_; 1 comes back even for a damaged skin.
  return 1;
}

wxBitmap ResStorage::LoadById(int id) const {
  if (!id || !library_) return wxNullBitmap;
  auto it = bitmaps_.find(id);
  if (it != bitmaps_.end()) return it->second;
  wxBitmap bmp = BitmapFromBmpBytes(library_->LoadBitmap(id));
  // An invalid bitmap is stored too, so a bad id is not decoded again on each lookup.
  bitmaps_.emplace(id, bmp);
  return bmp;
}

std::vector<wxBitmap> ResStorage::GetComponentBitmaps(std::uint32_t id) const {
  std::vector<wxBitmap> out;
  const ComponentRecord* rec = description_.FindForBitmaps(id);
  if (!rec) return out;
  // Slots without an image get an invalid bitmap, which keeps positions in step with bitmap_ids.
  for (int bitmap_id : rec->bitmap_ids) out.push_back(LoadById(bitmap_id));
  return out;
}

Rect ResStorage::GetComponentRect(std::uint32_t id, int ox, int oy) const {
  const ComponentRecord* rec = description_.FindForRect(id);
  if (!rec) return Rect{};
  // (ox, oy) becomes the origin: x 120, width 30 and ox 100 give 20 to 50.
  return Rect{rec->x - ox, rec->y - oy, rec->x + rec->width - ox, rec->y + rec->height - oy};
}

wxRect ResStorage::GetComponentWxRect(std::uint32_t id, int ox, int oy) const {
  const Rect r = GetComponentRect(id, ox, oy);
  return wxRect(r.left, r.top, r.width(), r.height());
}

wxBitmap ResStorage::LoadSkinBitmap(const std::string& file_name) const {
  return LoadById(BitmapIdForName(file_name));
}

std::array<COLORREF, 4> ResStorage::GetComboColours(std::uint32_t id) const {
  auto& m = description_.of(ComponentKind::Combobox);
  auto it = m.find(id);
  return it == m.end() ? std::array<COLORREF, 4>{} : it->second.colours;
}

}  // namespace kavrin
