#include "library/clip_name.h"

#include <cstdio>

namespace kavrin {

std::string_view FileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return path.substr(slash + 1);
}

std::string_view FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return path.substr(0, slash);
}

// Changes A to Z only, so the other bytes of a UTF-8 name stay as they are, whatever the locale.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {

// Does no bounds check: the caller must know that pos + count lies inside the name. `*value` is
// written only when all the characters are digits.
bool ReadDigits(std::string_view name, size_t pos, size_t count, int* value) {
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    char c = name[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

}  // namespace

bool ParseClipName(std::string_view path, ClipName* out) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return false;
  std::string name = LowerAscii(path.substr(slash + 1));

  ClipName n;
  if (name.find(".avi") != std::string::npos) {
    n.container = CONTAINER_AVI;
    // The exact length also guarantees that the digit reads below, which end at index 15, stay
    // inside the name.
    if (name.size() != 29) return false;
  } else if (name.find(".mov") != std::string::npos) {
    n.container = CONTAINER_MOV;
    if (name.size() != 30) return false;
  } else {
    return false;
  }
  // Indexes 4 and 9 may hold any character: "2024_0131_093015" gives 2024, 1, 31 and 9, 30, 15.
  if (!ReadDigits(name, 0, 4, &n.year) || !ReadDigits(name, 5, 2, &n.month) ||
      !ReadDigits(name, 7, 2, &n.day) || !ReadDigits(name, 10, 2, &n.hour) ||
      !ReadDigits(name, 12, 2, &n.minute) || !ReadDigits(name, 14, 2, &n.second))
    return false;
  if (n.month > 12 || n.day > 31 || n.hour > 23 || n.minute > 59 || n.second > 59) return false;

  static constexpr struct {
    const char* tag;
    int kind;
  } kTags[] = {{"nor", KIND_NORMAL},
               {"evt", KIND_EVENT},
               {"man", KIND_MANUAL},
               {"pak", KIND_PARKING},
               {"evp", KIND_EVENT}};
  // The first tag in table order wins, wherever it stands in the name.
  for (const auto& t : kTags) {
    if (name.find(t.tag) != std::string::npos) {
      n.kind = t.kind;
      break;
    }
  }
  if (n.kind == 0) return false;
  if (out) *out = n;
  return true;
}

bool IsInterruptedName(std::string_view path) {
  return FileNameOf(path).find("_EXIT") != std::string_view::npos;
}

std::string RepairedName(std::string_view path) {
  std::string_view name = FileNameOf(path);
  size_t at = name.find("_EXIT");
  if (at == std::string_view::npos) return {};
  // `at` counts from the start of the file name, so the folder's length is added: "/a/x_EXIT.AVI"
  // gives 13 - 10 + 1 = 4, which keeps "/a/x".
  size_t cut = (path.size() - name.size()) + at;
  return std::string(path.substr(0, cut)) + "_RCVR.AVI";
}

std::string MovPartnerPath(std::string_view path) {
  size_t two = path.rfind('2');
  if (two == std::string_view::npos) return {};
  std::string partner(path);
  partner[two] = '1';
  return partner;
}

std::string StartTimeText(int year, int month, int day, int hour, int minute, int second) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return buf;
}

std::string DurationText(int flags, int total_frames, int container, int first_stream_rate) {
  int divisor = container == CONTAINER_AVI ? first_stream_rate : 30;
  // A rate read as negative (dwRate/dwScale beyond the int range) is no rate either.
  if ((flags & NO_DURATION) || total_frames < 0 || divisor <= 0) return "--:--";
  int seconds = total_frames / divisor;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 60, seconds % 60);
  return buf;
}

int FirstKindBit(int flags) {
  // With several kind bits the first in this order wins: 0x06 gives 0x02. Other bits are passed
  // over, so 0x84 gives 0x04.
  for (int bit : {KIND_NORMAL, KIND_EVENT, KIND_MANUAL, KIND_PARKING})
    if (flags & bit) return bit;
  return 0;
}

int KindLabelStringId(int flags) {
  switch (FirstKindBit(flags)) {
    case KIND_NORMAL:
      return IDS_KIND_NORMAL;
    case KIND_EVENT:
      return IDS_KIND_EVENT;
    case KIND_MANUAL:
      return IDS_KIND_MANUAL;
    case KIND_PARKING:
      return IDS_KIND_PARKING;
  }
  return 0;
}

const char* KindCountLabel(int flags) {
  switch (FirstKindBit(flags)) {
    case KIND_NORMAL:
      return "상시";
    case KIND_EVENT:
      return "이벤트";
    case KIND_MANUAL:
      return "수동";
    case KIND_PARKING:
      return "주차";
  }
  return "";
}

const char* KindLabelText(int flags, std::uint16_t language_id) {
  struct Labels {
    std::uint16_t language;
    const char* normal;
    const char* event;
    const char* manual;
    const char* parking;
  };
  static constexpr Labels kLabels[] = {
      {1042, "상시", "이벤트", "수동", "주차"},
      {1033, "Normal", "Event", "Manual", "Parking"},
      {1041, "常時", "イベント", "手動", "駐車"},
      {1049, "Обычная", "Событие", "Ручная", "Парковка"},
  };
  // A language without labels of its own reads English ones.
  const Labels* l = &kLabels[1];
  for (const Labels& x : kLabels)
    if (x.language == language_id) l = &x;
  switch (FirstKindBit(flags)) {
    case KIND_NORMAL:
      return l->normal;
    case KIND_EVENT:
      return l->event;
    case KIND_MANUAL:
      return l->manual;
    case KIND_PARKING:
      return l->parking;
  }
  return "";
}

const char* KindName(int flags) {
  switch (FirstKindBit(flags)) {
    case KIND_NORMAL:
      return "normal";
    case KIND_EVENT:
      return "event";
    case KIND_MANUAL:
      return "manual";
    case KIND_PARKING:
      return "parking";
  }
  return "";
}

}  // namespace kavrin
