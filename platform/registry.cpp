#include "platform/registry.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_set>

namespace kavrin {

// The bytes go lowest first whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
// AppendValue puts them together in the same order.
RegValue RegValue::Dword(std::uint32_t value) {
  return {RegType::kDword,
          {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
           std::uint8_t(value >> 24)}};
}

// The closing zero is part of the data, so "ab" takes three bytes. IsPlainText looks for it, and
// AppendValue leaves it out of the quoted form.
RegValue RegValue::Text(std::string_view text) {
  RegValue v{RegType::kSz, std::vector<std::uint8_t>(text.begin(), text.end())};
  v.data.push_back(0);
  return v;
}

RegValue RegValue::Binary(std::vector<std::uint8_t> bytes) {
  return {RegType::kBinary, std::move(bytes)};
}

std::string DescribeRegValue(const RegValue& value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = std::to_string(static_cast<std::uint32_t>(value.type)) + ":";
  // Long values are cut: 100 bytes print as the first 64 in hex, followed by "... (100 bytes)".
  for (std::size_t i = 0; i < value.data.size() && i < 64; ++i) {
    out += kHex[value.data[i] >> 4];
    out += kHex[value.data[i] & 15];
  }
  if (value.data.size() > 64) out += "... (" + std::to_string(value.data.size()) + " bytes)";
  return out;
}

namespace {

// The store holds a handful of settings; a file this large is damaged or not ours.
constexpr std::size_t kMaxFileSize = 16u << 20;
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char kFileComment[] =
    " Kavrin settings: [key path] groups, then name=value lines. Values are typed:\n"
    "   name=dword:<number>              a 32-bit integer (decimal or 0x hex)\n"
    "   name=hex:<bytes>                 bytes, e.g. hex:01,ff\n"
    "   name=hex(<type>):<bytes>         bytes of another registry type\n"
    "   name=<text>                      text (\"text:\" in front when it starts like a type)\n"
    " Lines starting with # are comments and are kept.";

struct KeyFileDeleter {
  void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;
struct StrvDeleter {
  void operator()(gchar** v) const { g_strfreev(v); }
};
using Strv = std::unique_ptr<gchar*, StrvDeleter>;
struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GFreeDeleter>;

// Folds ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// characters compare exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Both separators are accepted; the stored form uses backslashes like the key names of the
// program. Empty parts are dropped, so "Software\\Ardentia\" names "Software\Ardentia".
std::string NormaliseKey(std::string_view key) {
  std::string out;
  std::string part;
  // Runs at each separator and once more at the end. An empty part adds nothing, so leading,
  // doubled and trailing separators vanish, and a key made of separators alone comes out empty.
  auto flush = [&] {
    if (part.empty()) return;
    if (!out.empty()) out += '\\';
    out += part;
    part.clear();
  };
  for (char c : key) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  return out;
}

bool IsBelow(std::string_view path, std::string_view key) {
  return path.size() > key.size() && path[key.size()] == '\\' &&
         SameName(path.substr(0, key.size()), key);
}

// ---- what a group or a name may be in the file ------------------------------------------

bool Printable(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

bool StorableKeyPath(std::string_view path) {
  return !path.empty() && Printable(path) && path.find_first_of("[]") == std::string_view::npos;
}

// Names become the part before "=" of a line: no "=", no brackets, no spaces at either end,
// and nothing a reader would take for a comment or an entry of the old file form.
bool StorableName(std::string_view name) {
  return !name.empty() && Printable(name) && name.find_first_of("=[]") == std::string_view::npos &&
         name.front() != ' ' && name.back() != ' ' && name.front() != '#' && name.front() != '"';
}

// ---- typed values ----------------------------------------------------------------------

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Drops trailing blanks and a "# comment" after a number or bytes.
std::string_view WithoutComment(std::string_view s) {
  if (std::size_t hash = s.find('#'); hash != std::string_view::npos) s = s.substr(0, hash);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool ParseNumber(std::string_view s, std::uint32_t* out) {
  if (s.empty()) return false;
  std::uint64_t x = 0;
  if (s.size() > 2 && s[0] == '0' && Lower(s[1]) == 'x') {
    // Ten characters are "0x" and eight digits, the most that 32 bits can hold.
    if (s.size() > 10) return false;
    for (char c : s.substr(2)) {
      int d = HexDigit(c);
      if (d < 0) return false;
      x = x * 16 + d;
    }
  } else {
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      x = x * 10 + (c - '0');
      // Checked after each digit, so x stays far below the 64-bit limit however long the input is:
      // 4294967295 passes, 4294967296 fails.
      if (x > 0xffffffffull) return false;
    }
  }
  *out = static_cast<std::uint32_t>(x);
  return true;
}

// Reads two-digit bytes with commas between them and optional blanks around them: "01, 0a" gives
// 01 0a. An empty string is a valid empty value, and a comma right at the end is accepted.
bool ParseBytes(std::string_view s, std::vector<std::uint8_t>* out) {
  out->clear();
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i + 2 > s.size()) return false;
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(std::uint8_t(hi * 16 + lo));
    i += 2;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size()) {
      if (s[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

// "dword:", "hex:" and "hex(N):" values; false when `raw` is none of them or is broken.
bool ParseTypedRaw(std::string_view raw, RegValue* out) {
  if (raw.substr(0, 6) == "dword:") {
    std::uint32_t x;
    if (!ParseNumber(WithoutComment(raw.substr(6)), &x)) return false;
    *out = RegValue::Dword(x);
    return true;
  }
  if (raw.substr(0, 4) == "hex:") {
    out->type = RegType::kBinary;
    return ParseBytes(WithoutComment(raw.substr(4)), &out->data);
  }
  if (raw.substr(0, 4) == "hex(") {
    std::size_t close = raw.find("):");
    std::uint32_t type;
    if (close == std::string_view::npos || !ParseNumber(raw.substr(4, close - 4), &type))
      return false;
    out->type = static_cast<RegType>(type);
    return ParseBytes(WithoutComment(raw.substr(close + 2)), &out->data);
  }
  return false;
}

bool LooksTyped(std::string_view text) {
  return text.starts_with("dword:") || text.starts_with("hex:") || text.starts_with("hex(") ||
         text.starts_with("text:");
}

bool IsPlainText(const std::vector<std::uint8_t>& data) {
  if (data.empty() || data.back() != 0) return false;
  for (std::size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == 0) return false;
  return g_utf8_validate(reinterpret_cast<const char*>(data.data()),
                         static_cast<gssize>(data.size() - 1), nullptr);
}

std::string HexBytes(const std::vector<std::uint8_t>& data) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 3);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
  return out;
}

void StoreValue(GKeyFile* kf, const std::string& group, const std::string& name, const RegValue& r);

std::optional<RegValue> LoadValue(GKeyFile* kf, const char* group, const char* name) {
  GString_ raw(g_key_file_get_value(kf, group, name, nullptr));
  if (!raw) return std::nullopt;
  RegValue typed;
  if (ParseTypedRaw(raw.get(), &typed)) return typed;
  // A typed value that cannot be read is a hand edit gone wrong, not a text.
  std::string_view r = raw.get();
  if (LooksTyped(r) && !r.starts_with("text:")) return std::nullopt;
  // Text: GKeyFile's escapes undone; bytes that are not UTF-8 are taken as they are.
  GString_ text(g_key_file_get_string(kf, group, name, nullptr));
  std::string_view t = text ? text.get() : raw.get();
  if (t.starts_with("text:")) t.remove_prefix(5);
  return RegValue::Text(t);
}

// ---- the old file form: "name"=dword:N, "name"="text", "name"=hex:… --------------------

bool LegacyUnquote(std::string_view s, std::string* out) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  out->clear();
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    char c = s[i];
    if (c == '"') return false;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (i + 2 >= s.size()) return false;
    char e = s[++i];
    if (e == 'x') {
      if (i + 3 >= s.size()) return false;
      int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      *out += char(hi * 16 + lo);
      i += 2;
    } else {
      *out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
  }
  return true;
}

// A text as GKeyFile writes it.
std::string EscapeText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && i == 0)
      out += "\\s";
    else
      out += c;
  }
  return out;
}

// The value of `r` as it stands after "=" in the file.
std::string RawValue(const RegValue& r) {
  if (r.type == RegType::kDword && r.data.size() == 4) {
    std::uint32_t x = r.data[0] | r.data[1] << 8 | r.data[2] << 16 | std::uint32_t(r.data[3]) << 24;
    return "dword:" + std::to_string(x);
  }
  if (r.type == RegType::kSz && IsPlainText(r.data)) {
    std::string text(reinterpret_cast<const char*>(r.data.data()), r.data.size() - 1);
    return EscapeText(LooksTyped(text) ? "text:" + text : text);
  }
  return (r.type == RegType::kBinary
              ? std::string("hex:")
              : "hex(" + std::to_string(static_cast<std::uint32_t>(r.type)) + "):") +
         HexBytes(r.data);
}

void StoreValue(GKeyFile* kf, const std::string& group, const std::string& name,
                const RegValue& r) {
  g_key_file_set_value(kf, group.c_str(), name.c_str(), RawValue(r).c_str());
}

// One line of the old form, "name"=dword:N, "name"="text" or "name"=hex…, in the form of
// this file; false when the line is not one (or cannot be read).
bool ConvertLegacyLine(std::string_view line, std::string* out) {
  // Leading blanks as GKeyFile skips them, or a line it reads as an entry named "\"Name\""
  // would be converted after the first rewrite only.
  std::size_t i = 0;
  while (i < line.size() && g_ascii_isspace(line[i])) ++i;
  if (i == line.size() || line[i] != '"') return false;
  std::size_t close = i + 1;
  while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
  if (close >= line.size()) return false;
  std::string name;
  if (!LegacyUnquote(line.substr(i, close + 1 - i), &name) || !StorableName(name)) return false;
  std::size_t eq = line.find_first_not_of(" \t", close + 1);
  if (eq == std::string_view::npos || line[eq] != '=') return false;
  std::string_view rest = line.substr(eq + 1);
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
    rest.remove_suffix(1);
  RegValue value;
  std::string text;
  if (!rest.empty() && rest.front() == '"') {
    if (!LegacyUnquote(rest, &text)) return false;
    value = RegValue::Text(text);
  } else if (!ParseTypedRaw(rest, &value)) {
    return false;
  }
  *out = name + "=" + RawValue(value);
  return true;
}

// The text as it is given to GKeyFile: lines of the old form in the form of this file (other
// lines as they are, up to a NUL byte), and without the blank lines that end a group. GKeyFile
// keeps those as part of the group and would put new entries after them, and it writes a blank line
// between groups of its own.
std::string PrepareText(std::string_view text, bool* converted) {
  *converted = false;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0, blanks = 0;
  std::string line;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view in = text.substr(pos, end - pos);
    pos = end + 1;
    // GKeyFile reads a line as a C string up to a NUL, so what follows one is cut here: a
    // value that ended in "\r\0" would otherwise lose its "\r" once rewritten.
    in = in.substr(0, in.find('\0'));
    // GKeyFile drops one carriage return before a line's end and keeps the others in the
    // value, so each rewrite would cost a value one of them.
    while (!in.empty() && in.back() == '\r') in.remove_suffix(1);
    const std::size_t first = in.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
      ++blanks;
      continue;
    }
    if (in[first] != '[') out.append(blanks, '\n');
    blanks = 0;
    if (ConvertLegacyLine(in, &line)) {
      out += line;
      *converted = true;
    } else {
      out += in;
    }
    out += '\n';
  }
  return out;
}

// ---- loading ---------------------------------------------------------------------------

bool Loads(const std::string& text) {
  KeyFile probe(g_key_file_new());
  return g_key_file_load_from_data(probe.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
}

// GKeyFile refuses a whole file for one line it cannot read; such lines (a hand edit gone
// wrong, an entry before the first group) are turned into comments, so the rest still
// loads and the line itself is kept in the file.
std::string CommentOutBrokenLines(std::string_view text) {
  std::string out;
  bool in_group = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    std::size_t first = line.find_first_not_of(" \t\r");
    bool ok = first == std::string::npos || line[first] == '#';
    if (!ok && line[first] == '[' && Loads(line + "\n")) ok = in_group = true;
    if (!ok && in_group) ok = Loads("[g]\n" + line + "\n");
    out += ok ? line : "# " + line;
    out += '\n';
  }
  return out;
}

// GKeyFile keeps every line of a name given twice in a group (groups given twice are one)
// but finds and removes only the last, so an earlier line would come back after a change.
// The earlier lines, which are never read, become comments.
std::string CommentOutShadowedKeys(std::string_view text) {
  std::vector<std::string_view> lines;
  std::vector<std::pair<std::string, std::string>> entry;  // group and name of each line
  std::map<std::pair<std::string, std::string>, std::size_t> last;
  std::string group;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    lines.push_back(line);
    entry.emplace_back();
    std::string_view t = line;
    while (!t.empty() && g_ascii_isspace(t.front())) t.remove_prefix(1);
    if (t.empty() || t.front() == '#') continue;
    if (t.front() == '[') {
      const std::size_t close = t.rfind(']');
      if (close != std::string_view::npos) group.assign(t.substr(1, close - 1));
      continue;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = t.substr(0, eq);
    while (!name.empty() && g_ascii_isspace(name.back())) name.remove_suffix(1);
    entry.back() = {group, std::string(name)};
    last[entry.back()] = lines.size() - 1;
  }
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool shadowed = !entry[i].second.empty() && last[entry[i]] != i;
    if (shadowed) out += "# ";
    out += lines[i];
    out += '\n';
  }
  return out;
}

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

struct Store {
  KeyFile kf{g_key_file_new()};
  bool bom = false;
  bool exists = false;
};

// A missing file is an empty store. Only a regular file of a sane size is read: opening
// does not wait for a writer (a FIFO in its place), and anything else is reported.
bool LoadStore(const std::string& path, Store* store) {
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (f.fd < 0) return errno == ENOENT;
  struct stat st;
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > kMaxFileSize)
    return false;
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kMaxFileSize) return false;
  }
  store->exists = true;
  store->bom = text.starts_with(kBom);
  if (store->bom) text.erase(0, 3);
  bool legacy = false;
  text = PrepareText(text, &legacy);
  if (!Loads(text)) text = CommentOutBrokenLines(text);
  text = CommentOutShadowedKeys(text);
  const auto flags = static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS);
  if (!g_key_file_load_from_data(store->kf.get(), text.data(), text.size(), flags, nullptr))
    return false;
  if (legacy) {
    // The old form's own header describes the old form.
    GString_ top(g_key_file_get_comment(store->kf.get(), nullptr, nullptr, nullptr));
    if (top && std::string_view(top.get()).find("Kavrin user registry") != std::string_view::npos)
      g_key_file_set_comment(store->kf.get(), nullptr, nullptr, kFileComment, nullptr);
  }
  return true;
}

// The group of a key path (the first that matches without regard to case), or empty.
std::string FindGroup(GKeyFile* kf, const std::string& key) {
  Strv groups(g_key_file_get_groups(kf, nullptr));
  for (gchar** g = groups.get(); g && *g; ++g)
    if (SameName(NormaliseKey(*g), key)) return *g;
  return {};
}

// A key exists when it was created itself or when a key below it exists.
bool KeyExists(GKeyFile* kf, const std::string& key) {
  Strv groups(g_key_file_get_groups(kf, nullptr));
  for (gchar** g = groups.get(); g && *g; ++g) {
    const std::string path = NormaliseKey(*g);
    if (SameName(path, key) || IsBelow(path, key)) return true;
  }
  return false;
}

// The names in `group` that match `name`, in file order.
std::vector<std::string> MatchingNames(GKeyFile* kf, const std::string& group,
                                       std::string_view name) {
  std::vector<std::string> out;
  Strv keys(g_key_file_get_keys(kf, group.c_str(), nullptr, nullptr));
  for (gchar** k = keys.get(); k && *k; ++k)
    if (SameName(*k, name)) out.push_back(*k);
  return out;
}

// Read, change and replace the file while holding the lock file, so that changes made by two
// processes at once are both kept. GKeyFile saves through a temporary file and a rename: a
// reader, or a writer killed half-way, never sees a half-written file.
template <typename Change>
bool Modify(const std::string& path, Change change) {
  std::filesystem::path file(path);
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return false;
  }
  Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600));
  if (lock.fd < 0) return false;
  while (::flock(lock.fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;

  Store store;
  if (!LoadStore(path, &store)) return false;
  bool changed = false;
  if (!change(store.kf.get(), &changed)) return false;
  if (!changed) return true;
  if (!store.exists)
    g_key_file_set_comment(store.kf.get(), nullptr, nullptr, kFileComment, nullptr);

  gsize length = 0;
  GString_ data(g_key_file_to_data(store.kf.get(), &length, nullptr));
  if (!data) return false;
  std::string text = store.bom ? std::string(kBom) : std::string();
  text.append(data.get(), length);
  return g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  static_cast<GFileSetContentsFlags>(
                                      G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE),
                                  0600, nullptr);
}

}  // namespace

std::string RegistryStore::UserFilePath() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative path is ignored. With HOME as /home/u the result is
  // /home/u/.config/Ardentia/registry.txt.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : "/tmp") / ".config";
  }
  return (base / "Ardentia" / "registry.txt").string();
}

RegistryStore RegistryStore::User() { return RegistryStore(UserFilePath()); }

RegistryStore::RegistryStore(std::string file_path) : path_(std::move(file_path)) {}

bool RegistryStore::OpenKey(std::string_view key, bool create) const {
  const std::string k = NormaliseKey(key);
  if (k.empty()) return false;
  Store store;
  if (!LoadStore(path_, &store)) return false;
  if (KeyExists(store.kf.get(), k)) return true;
  if (!create || !StorableKeyPath(k)) return false;
  return Modify(path_, [&](GKeyFile* kf, bool* changed) {
    if (!KeyExists(kf, k)) {
      // A group without entries: a comment-free way to make one is to add and drop an entry.
      g_key_file_set_value(kf, k.c_str(), "_", "");
      g_key_file_remove_key(kf, k.c_str(), "_", nullptr);
      *changed = true;
    }
    return true;
  });
}

std::optional<RegValue> RegistryStore::QueryValue(std::string_view key,
                                                  std::string_view name) const {
  Store store;
  if (!LoadStore(path_, &store)) return std::nullopt;
  const std::string group = FindGroup(store.kf.get(), NormaliseKey(key));
  if (group.empty()) return std::nullopt;
  // Of two spellings of one name in a hand-edited file the later line wins.
  const std::vector<std::string> names = MatchingNames(store.kf.get(), group, name);
  if (names.empty()) return std::nullopt;
  return LoadValue(store.kf.get(), group.c_str(), names.back().c_str());
}

bool RegistryStore::SetValue(std::string_view key, std::string_view name,
                             const RegValue& value) const {
  const std::string k = NormaliseKey(key);
  if (!StorableKeyPath(k) || !StorableName(name)) return false;
  return Modify(path_, [&](GKeyFile* kf, bool* changed) {
    std::string group = FindGroup(kf, k);
    if (group.empty()) group = k;
    std::vector<std::string> names = MatchingNames(kf, group, name);
    const std::string target = names.empty() ? std::string(name) : names.front();
    for (std::size_t i = 1; i < names.size(); ++i)
      g_key_file_remove_key(kf, group.c_str(), names[i].c_str(), nullptr);
    StoreValue(kf, group, target, value);
    *changed = true;
    return true;
  });
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name) const {
  const std::string k = NormaliseKey(key);
  return Modify(path_, [&](GKeyFile* kf, bool* changed) {
    const std::string group = FindGroup(kf, k);
    if (group.empty()) return false;
    const std::vector<std::string> names = MatchingNames(kf, group, name);
    if (names.empty()) return false;
    for (const std::string& n : names) g_key_file_remove_key(kf, group.c_str(), n.c_str(), nullptr);
    *changed = true;
    return true;
  });
}

bool RegistryStore::DeleteKey(std::string_view key) const {
  const std::string k = NormaliseKey(key);
  if (k.empty()) return false;
  return Modify(path_, [&](GKeyFile* kf, bool* changed) {
    if (!KeyExists(kf, k)) return false;
    Strv groups(g_key_file_get_groups(kf, nullptr));
    for (gchar** g = groups.get(); g && *g; ++g) {
      const std::string path = NormaliseKey(*g);
      if (SameName(path, k) || IsBelow(path, k)) g_key_file_remove_group(kf, *g, nullptr);
    }
    *changed = true;
    return true;
  });
}

std::vector<std::string> RegistryStore::ValueNames(std::string_view key) const {
  std::vector<std::string> names;
  Store store;
  if (!LoadStore(path_, &store)) return names;
  const std::string group = FindGroup(store.kf.get(), NormaliseKey(key));
  if (group.empty()) return names;
  Strv keys(g_key_file_get_keys(store.kf.get(), group.c_str(), nullptr, nullptr));
  std::unordered_set<std::string> seen;
  for (gchar** k = keys.get(); k && *k; ++k) {
    // Entries of the old form that could not be read are not values.
    if (**k == '"') continue;
    std::string lower(*k);
    for (char& c : lower) c = Lower(c);
    if (seen.insert(lower).second) names.push_back(*k);
  }
  return names;
}

}  // namespace kavrin
