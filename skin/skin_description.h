#pragma once
// The skin description: an XML document that gives every skinned component its kind,
// numeric id, rectangle and bitmaps. Parsed here into plain records that name bitmaps by
// resource id, so the parse rules need no window system.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skin/colour.h"

namespace kavrin {

enum class ComponentKind : int { Button, Slider, Static, List, Dummy, Combobox };
constexpr int kComponentKindCount = 6;

const char* KindName(ComponentKind kind);
// The "image" child names of a kind, in record order.
const std::vector<std::string_view>& BitmapFields(ComponentKind kind);

struct ComponentRecord {
  std::uint32_t id = 0;
  ComponentKind kind = ComponentKind::Button;
  std::vector<int> bitmap_ids;  // record order, 0 when not given
  int x = 0, y = 0, width = 0, height = 0;
  // Combobox only: highlight_bg, highlight_fg, normal_bg, normal_fg.
  std::array<COLORREF, 4> colours{};
};

struct SkinDescription {
  std::array<std::map<std::uint32_t, ComponentRecord>, kComponentKindCount> maps;
  const std::map<std::uint32_t, ComponentRecord>& of(ComponentKind k) const {
    return maps[static_cast<int>(k)];
  }
  // Lookups in the two search orders of the storage; null when no kind has the id.
  const ComponentRecord* FindForBitmaps(std::uint32_t id) const;  // button, static, slider, ...
  const ComponentRecord* FindForRect(std::uint32_t id) const;     // button, slider, static, ...
};

// Parses a description; an empty or broken document gives empty maps. Items of unknown
// type are ignored; of two items with the same id in one kind the first is kept.
SkinDescription ParseSkinDescription(std::string_view xml);
// The same; `error` says what is wrong when the document is empty, not XML or has no
// "component" element, and is cleared otherwise.
SkinDescription ParseSkinDescription(std::string_view xml, std::string* error);

// The bitmap name table.
constexpr int kBitmapNameCount = 136;
constexpr int kBitmapTableSize = 152;  // the table's size including its unused slots
extern const std::array<const char*, kBitmapNameCount> kBitmapNames;
int BitmapIdForIndex(int index);
// Resource id of a bitmap file name (exact, case-sensitive match); 0 when not in the table.
int BitmapIdForName(std::string_view name);
// The table's file name of a resource id; empty when no entry has it.
std::string_view BitmapNameForId(int id);

// Skin language from a locale name such as "ja_JP.UTF-8": 1041, 1042, 1049, else 1033.
int LanguageFromLocale(std::string_view locale);
// The user's UI language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
int UserUiLanguage();

}  // namespace kavrin
