/*
 * Turns the XML skin description into one map of records per component kind, and picks the skin
 * language from the environment. ParseSkinDescription walks the items and hands each to ParseItem,
 * which reads numbers leniently, turns bitmap names into resource ids and files the record under
 * its kind. FindForBitmaps and FindForRect then search those maps in two different orders. The
 * tables in KindName and BitmapFields are indexed by ComponentKind, so they must change together
 * with the enum.
 */
#include "skin/skin_description.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kavrin {

namespace {

// The two orders differ in slider and static: when both kinds hold an id and button does not, the
// bitmaps come from the static record and the rectangle from the slider record.
constexpr ComponentKind kBitmapOrder[] = {ComponentKind::Button, ComponentKind::Static,
                                          ComponentKind::Slider, ComponentKind::List,
                                          ComponentKind::Dummy,  ComponentKind::Combobox};
constexpr ComponentKind kRectOrder[] = {ComponentKind::Button, ComponentKind::Slider,
                                        ComponentKind::Static, ComponentKind::List,
                                        ComponentKind::Dummy,  ComponentKind::Combobox};

template <std::size_t N>
const ComponentRecord* FindIn(const SkinDescription& d, const ComponentKind (&order)[N],
                              std::uint32_t id) {
  for (ComponentKind k : order) {
    const auto& m = d.of(k);
    auto it = m.find(id);
    if (it != m.end()) return &it->second;
  }
  return nullptr;
}

// sscanf semantics, as the description format defines its numbers: leading blanks, an
// optional 0x for hex, stop at the first foreign character, 0 when nothing converts.
unsigned ScanHex(const char* text) {
  unsigned v = 0;
  if (!text || std::sscanf(text, "%x", &v) != 1) return 0;
  return v;
}
int ScanInt(const char* text) {
  int v = 0;
  if (!text || std::sscanf(text, "%d", &v) != 1) return 0;
  return v;
}
// A missing element or attribute reads as 0, so callers need not test for either.
int IntAttribute(const tinyxml2::XMLElement* e, const char* name) {
  return e ? ScanInt(e->Attribute(name)) : 0;
}

std::string Trimmed(const char* text) {
  if (!text) return {};
  std::string_view s(text);
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// The match is exact and case-sensitive; `kind` is left alone when nothing matches.
bool KindFromName(const char* type, ComponentKind* kind) {
  if (!type) return false;
  for (int k = 0; k < kComponentKindCount; ++k) {
    if (std::strcmp(type, KindName(static_cast<ComponentKind>(k))) == 0) {
      *kind = static_cast<ComponentKind>(k);
      return true;
    }
  }
  return false;
}

void ParseItem(const tinyxml2::XMLElement* item, SkinDescription* out) {
  ComponentKind kind;
  if (!KindFromName(item->Attribute("type"), &kind)) return;
  ComponentRecord rec;
  rec.kind = kind;
  // An item without a readable id gets 0, so of several such items in one kind only the first is
  // kept.
  rec.id = ScanHex(item->Attribute("id"));
  const auto* loc = item->FirstChildElement("location");
  rec.x = IntAttribute(loc, "x");
  rec.y = IntAttribute(loc, "y");
  const auto* size = item->FirstChildElement("size");
  rec.width = IntAttribute(size, "width");
  rec.height = IntAttribute(size, "height");
  const auto* image = item->FirstChildElement("image");
  for (std::string_view field : BitmapFields(kind)) {
    const tinyxml2::XMLElement* child =
        image ? image->FirstChildElement(std::string(field).c_str()) : nullptr;
    // A 0 is stored for a missing child or an unknown name, so the list has as many entries as
    // BitmapFields and positions keep their meaning.
    rec.bitmap_ids.push_back(child ? BitmapIdForName(Trimmed(child->GetText())) : 0);
  }
  if (kind == ComponentKind::Combobox) {
    static const char* const kColours[] = {"highlight_bg", "highlight_fg", "normal_bg",
                                           "normal_fg"};
    const auto* color = item->FirstChildElement("color");
    for (int i = 0; i < 4; ++i) {
      const auto* c = color ? color->FirstChildElement(kColours[i]) : nullptr;
      // Missing channels count as 0, so a combobox without colours gets black for all four.
      rec.colours[i] = RGB(IntAttribute(c, "r"), IntAttribute(c, "g"), IntAttribute(c, "b"));
    }
  }
  out->maps[static_cast<int>(kind)].emplace(rec.id, std::move(rec));  // first one wins
}

}  // namespace

const char* KindName(ComponentKind kind) {
  static const char* const kNames[] = {"button", "slider", "static", "list", "dummy", "combobox"};
  return kNames[static_cast<int>(kind)];
}

// Positions matter, not just names: CSkinListCtrl::Setup picks its parts by the same numbering as
// the list row here, such as 12 for the vertical thumb.
const std::vector<std::string_view>& BitmapFields(ComponentKind kind) {
  static const std::vector<std::string_view> kFields[] = {
      {"normal", "hover", "press", "disable", "mask"},
      {"thumb_normal", "thumb_hover", "thumb_press", "thumb_disable", "blank"},
      {"start", "middle", "end"},
      {"col_hdr_start", "col_hdr_span", "col_hdr_end", "hor_scrollbar_left_arrow",
       "hor_scrollbar_right_arrow", "hor_scrollbar_thumb", "hor_scrollbar_span",
       "ver_scrollbar_top", "ver_scrollbar_bottom", "ver_scrollbar_up_arrow",
       "ver_scrollbar_down_arrow", "ver_scrollbar_span", "ver_scrollbar_thumb"},
      {"bg"},
      {"combo_left", "combo_center", "combo_right", "list_top", "list_left", "list_right",
       "list_bottom"},
  };
  return kFields[static_cast<int>(kind)];
}

const ComponentRecord* SkinDescription::FindForBitmaps(std::uint32_t id) const {
  return FindIn(*this, kBitmapOrder, id);
}
const ComponentRecord* SkinDescription::FindForRect(std::uint32_t id) const {
  return FindIn(*this, kRectOrder, id);
}

SkinDescription ParseSkinDescription(std::string_view xml) {
  return ParseSkinDescription(xml, nullptr);
}

SkinDescription ParseSkinDescription(std::string_view xml, std::string* error) {
  SkinDescription out;
  std::string ignored;
  // Binding to a local string lets the code below write a reason without testing for a null
  // `error`.
  std::string& why = error ? *error : ignored;
  why.clear();
  if (xml.empty()) {
    why = "empty";
    return out;
  }
  tinyxml2::XMLDocument doc;
  // The length is passed because a string_view need not end in a null character.
  if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
    why = doc.ErrorStr();
    return out;
  }
  const auto* component = doc.FirstChildElement("component");
  if (!component) {
    why = "no \"component\" element";
    return out;
  }
  // Comments and text between items are not elements and are skipped by the walk.
  for (const auto* item = component->FirstChildElement("item"); item;
       item = item->NextSiblingElement())
    ParseItem(item, &out);
  return out;
}

int BitmapIdForName(std::string_view name) {
  if (name.empty()) return 0;
  for (int i = 0; i < kBitmapNameCount; ++i)
    if (name == kBitmapNames[i]) return BitmapIdForIndex(i);
  return 0;
}

std::string_view BitmapNameForId(int id) {
  for (int i = 0; i < kBitmapNameCount; ++i)
    if (BitmapIdForIndex(i) == id) return kBitmapNames[i];
  return {};
}

int LanguageFromLocale(std::string_view locale) {
  // Cuts at the first separator, so "ja_JP.UTF-8" gives "ja"; a name without one is taken whole,
  // as find_first_of then returns npos.
  const std::string_view lang = locale.substr(0, locale.find_first_of("_.@-"));
  if (lang == "ja") return 1041;
  if (lang == "ko") return 1042;
  if (lang == "ru") return 1049;
  return 1033;
}

// The first of the three variables that is set and not empty decides. LANGUAGE counts only when
// that one is not a C locale, and only its first entry is used: LANG=en_US.UTF-8 alone with
// LANGUAGE=ja:en gives 1041.
int UserUiLanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string_view locale(v);
    // The C locale leaves the language list unused, as gettext does.
    if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return 1033;
    const char* list = std::getenv("LANGUAGE");
    if (list && *list) {
      std::string_view l(list);
      return LanguageFromLocale(l.substr(0, l.find(':')));
    }
    return LanguageFromLocale(locale);
  }
  return 1033;
}

}  // namespace kavrin
