/*
 * Stores typed values under backslash-separated keys in one text file. The file is the only state:
 * each query loads and parses it afresh into a Tree, searches that and drops it. Changes go
 * through Modify, which takes a lock, loads the tree, lets a callback edit it and writes the whole
 * text back under a temporary name before renaming it into place. Serialise and Parse must stay a
 * matching pair, since every change passes the untouched values through both. Key and value names
 * compare without regard to ASCII case, but keep the spelling they were first stored with.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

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

// A damaged or foreign file this large is not ours to load into memory.
constexpr std::size_t kMaxFileSize = 64u << 20;

struct Value {
  std::string name;
  RegValue value;
};
struct Key {
  std::string path;  // normalised: '\' separators, no empty parts
  std::vector<Value> values;
};
using Tree = std::vector<Key>;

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

// The pointer goes into the vector, so adding a key to the tree may invalidate it.
Key* FindKey(Tree& tree, const std::string& path) {
  for (Key& k : tree)
    if (SameName(k.path, path)) return &k;
  return nullptr;
}

// A key exists when it was created itself or when a key below it exists.
bool KeyExists(const Tree& tree, const std::string& path) {
  for (const Key& k : tree) {
    if (SameName(k.path, path)) return true;
    // The character after the prefix must be a separator; otherwise "Soft" would seem to exist
    // because of "Software". With "A\B\C" stored, both "A" and "A\B" exist.
    if (k.path.size() > path.size() && k.path[path.size()] == '\\' &&
        SameName(std::string_view(k.path).substr(0, path.size()), path))
      return true;
  }
  return false;
}

// ---- text form -------------------------------------------------------------------------

void AppendQuoted(std::string* out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  *out += '"';
  // As unsigned char, bytes from 0x80 up are not taken for control characters and reach the file
  // unchanged, and the shift below stays within kHex. Line breaks must be escaped because Parse
  // splits the file at them before it looks at quotes.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        *out += "\\\"";
        break;
      case '\\':
        *out += "\\\\";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          *out += "\\x";
          *out += kHex[c >> 4];
          *out += kHex[c & 15];
        } else {
          *out += char(c);
        }
    }
  }
  *out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted text starting at line[*pos] == '"'; leaves *pos after the closing quote.
bool ParseQuoted(std::string_view line, std::size_t* pos, std::string* out) {
  // Works on a copy of the position, so *pos is unchanged on failure; *out may by then hold part
  // of the text.
  std::size_t i = *pos;
  if (i >= line.size() || line[i] != '"') return false;
  ++i;
  out->clear();
  while (i < line.size()) {
    char c = line[i++];
    if (c == '"') {
      *pos = i;
      return true;
    }
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (i >= line.size()) return false;
    char e = line[i++];
    switch (e) {
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      case 't':
        *out += '\t';
        break;
      case 'x': {
        // Both digits must be present before they are read: "\x0a" gives one byte, while a line
        // ending in "\x0" fails.
        if (i + 2 > line.size()) return false;
        int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out += char(hi * 16 + lo);
        i += 2;
        break;
      }
      // Covers the escaped quote and backslash; an unknown escape yields the character itself.
      default:
        *out += e;
    }
  }
  return false;
}

// True for data with exactly one zero byte, at the very end. Text lacking that zero, or with
// another inside, would change on a round trip through quotes, so AppendValue writes it as hex
// instead. The empty text, a lone zero, passes.
bool IsPlainText(const std::vector<std::uint8_t>& data) {
  if (data.empty() || data.back() != 0) return false;
  for (std::size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == 0) return false;
  return true;
}

void AppendValue(std::string* out, const Value& v) {
  static const char kHex[] = "0123456789abcdef";
  AppendQuoted(out, v.name);
  *out += '=';
  const RegValue& r = v.value;
  // A short or overlong number does not fit the dword form and falls through to hex(type), which
  // keeps its exact bytes.
  if (r.type == RegType::kDword && r.data.size() == 4) {
    // The top byte is widened before the shift, since as an int a value of 0x80 or more would run
    // into the sign bit.
    std::uint32_t x = r.data[0] | r.data[1] << 8 | r.data[2] << 16 | std::uint32_t(r.data[3]) << 24;
    *out += "dword:" + std::to_string(x);
  } else if (r.type == RegType::kSz && IsPlainText(r.data)) {
    AppendQuoted(out,
                 std::string_view(reinterpret_cast<const char*>(r.data.data()), r.data.size() - 1));
  } else {
    *out += r.type == RegType::kBinary
                ? std::string("hex:")
                : "hex(" + std::to_string(static_cast<std::uint32_t>(r.type)) + "):";
    for (std::size_t i = 0; i < r.data.size(); ++i) {
      if (i) *out += ',';
      *out += kHex[r.data[i] >> 4];
      *out += kHex[r.data[i] & 15];
    }
  }
  *out += '\n';
}

// Writes what the tree holds, in its order. Comments and unreadable lines from a hand edit are not
// in the tree, so the next change drops them.
std::string Serialise(const Tree& tree) {
  std::string out =
      "# Kavrin user registry. [key] lines open a key; values follow as\n"
      "#   \"name\"=dword:<number>   \"name\"=\"text\"   \"name\"=hex:<bytes>   "
      "\"name\"=hex(<type>):<bytes>\n";
  for (const Key& k : tree) {
    out += "\n[" + k.path + "]\n";
    for (const Value& v : k.values) AppendValue(&out, v);
  }
  return out;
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

bool ParseValueLine(std::string_view line, Value* v) {
  std::size_t pos = 0;
  if (!ParseQuoted(line, &pos, &v->name)) return false;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  while (pos < line.size() && line[pos] == ' ') ++pos;
  std::string_view rest = line.substr(pos);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  if (!rest.empty() && rest[0] == '"') {
    std::string text;
    std::size_t p = 0;
    // The closing quote must be the last character, so a line with anything but blanks after the
    // text is refused.
    if (!ParseQuoted(rest, &p, &text) || p != rest.size()) return false;
    v->value = RegValue::Text(text);
    return true;
  }
  if (rest.substr(0, 6) == "dword:") {
    std::uint32_t x;
    if (!ParseNumber(rest.substr(6), &x)) return false;
    v->value = RegValue::Dword(x);
    return true;
  }
  if (rest.substr(0, 4) == "hex:") {
    v->value.type = RegType::kBinary;
    return ParseBytes(rest.substr(4), &v->value.data);
  }
  if (rest.substr(0, 4) == "hex(") {
    std::size_t close = rest.find("):");
    std::uint32_t type;
    // The type number is not checked against the known ones, so a value of an unfamiliar type
    // survives a rewrite: "hex(7):00,01" keeps type 7 and two bytes.
    if (close == std::string_view::npos || !ParseNumber(rest.substr(4, close - 4), &type))
      return false;
    v->value.type = static_cast<RegType>(type);
    return ParseBytes(rest.substr(close + 2), &v->value.data);
  }
  return false;
}

// Lines that cannot be read are skipped: a hand edit gone wrong loses that line only.
Tree Parse(std::string_view text) {
  Tree tree;
  Key* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // Searching from the end lets a key name contain a bracket: "[a]b]" opens "a]b".
      std::size_t close = line.rfind(']');
      std::string path =
          close == std::string_view::npos ? std::string() : NormaliseKey(line.substr(1, close - 1));
      // Cleared first, so values below an unreadable header are skipped instead of landing in the
      // key above it.
      current = nullptr;
      if (path.empty()) continue;
      // A key that appears twice in the file is merged into its first entry.
      current = FindKey(tree, path);
      if (!current) {
        tree.push_back({path, {}});
        // Taken anew after the push, which may have moved the keys.
        current = &tree.back();
      }
      continue;
    }
    Value v;
    if (!current || !ParseValueLine(line, &v)) continue;
    bool replaced = false;
    // With a repeated name the last value in the file wins.
    for (Value& old : current->values)
      if (SameName(old.name, v.name)) {
        old.value = v.value;  // the name keeps its first spelling
        replaced = true;
      }
    if (!replaced) current->values.push_back(std::move(v));
  }
  return tree;
}

// ---- file ------------------------------------------------------------------------------

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// A missing file is an empty registry; any other failure to read is reported.
bool LoadTree(const std::string& path, Tree* tree) {
  tree->clear();
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Modify gives up when this returns false, so a file that exists but cannot be read is not
  // replaced by a nearly empty one.
  if (f.fd < 0) return errno == ENOENT;
  struct stat st;
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > kMaxFileSize)
    return false;
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // Checked again while reading, because the file may grow after fstat.
    if (text.size() > kMaxFileSize) return false;
  }
  *tree = Parse(text);
  return true;
}

bool WriteAll(int fd, const std::string& data) {
  // write may accept just part of the data, so the loop goes on from what is done.
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Read, change and replace the file while holding the lock file, so that changes made by two
// processes at once are both kept. The file is replaced by rename: a reader, or a writer
// killed half-way, never leaves or sees a half-written registry.
template <typename Change>
bool Modify(const std::string& path, Change change) {
  std::filesystem::path file(path);
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return false;
  }
  // The lock sits on a file of its own because the rename swaps the registry file for a new one,
  // and a lock on the old one would no longer keep others out. It is held until this Fd closes on
  // return.
  Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.fd < 0) return false;
  while (::flock(lock.fd, LOCK_EX) != 0)
    if (errno != EINTR) return false;

  Tree tree;
  // Loaded under the lock, so the change builds on what the previous holder wrote.
  if (!LoadTree(path, &tree)) return false;
  bool changed = false;
  // The callback's false makes the whole call fail with nothing written; true with changed left
  // unset is a success that skips the write.
  if (!change(tree, &changed)) return false;
  if (!changed) return true;

  // One fixed name is enough because the lock holder alone writes it; a leftover from a killed
  // process is truncated on open.
  const std::string tmp = path + ".tmp";
  const std::string text = Serialise(tree);
  {
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.fd < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (!WriteAll(out.fd, text) || ::fsync(out.fd) != 0) {
      ::unlink(tmp.c_str());
      return false;
    }
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  std::string dir = file.has_parent_path() ? file.parent_path().string() : std::string(".");
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Makes the rename itself durable. The result is ignored because the new file is already in
  // place.
  if (d.fd >= 0) ::fsync(d.fd);
  return true;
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
  std::string k = NormaliseKey(key);
  if (k.empty()) return false;
  Tree tree;
  if (!LoadTree(path_, &tree)) return false;
  // This first look takes no lock, so opening an existing key writes nothing. The callback checks
  // again, as another process may have created the key in between.
  if (KeyExists(tree, k)) return true;
  if (!create) return false;
  return Modify(path_, [&](Tree& t, bool* changed) {
    if (!KeyExists(t, k)) {
      t.push_back({k, {}});
      *changed = true;
    }
    return true;
  });
}

std::optional<RegValue> RegistryStore::QueryValue(std::string_view key,
                                                  std::string_view name) const {
  Tree tree;
  if (!LoadTree(path_, &tree)) return std::nullopt;
  // A key that exists merely through a key below it has no entry here, so it yields no value.
  Key* k = FindKey(tree, NormaliseKey(key));
  if (!k) return std::nullopt;
  for (const Value& v : k->values)
    if (SameName(v.name, name)) return v.value;
  return std::nullopt;
}

bool RegistryStore::SetValue(std::string_view key, std::string_view name,
                             const RegValue& value) const {
  std::string k = NormaliseKey(key);
  if (k.empty()) return false;
  // Creates a missing key on the way and rewrites the file even when the value is the same.
  return Modify(path_, [&](Tree& t, bool* changed) {
    Key* target = FindKey(t, k);
    if (!target) {
      t.push_back({k, {}});
      target = &t.back();
    }
    *changed = true;
    for (Value& v : target->values)
      if (SameName(v.name, name)) {
        v.value = value;
        return true;
      }
    target->values.push_back({std::string(name), value});
    return true;
  });
}

// Returns false when the key or the name is absent. A key that loses its last value stays in the
// file.
bool RegistryStore::DeleteValue(std::string_view key, std::string_view name) const {
  std::string k = NormaliseKey(key);
  return Modify(path_, [&](Tree& t, bool* changed) {
    Key* target = FindKey(t, k);
    if (!target) return false;
    for (auto it = target->values.begin(); it != target->values.end(); ++it)
      if (SameName(it->name, name)) {
        target->values.erase(it);
        *changed = true;
        return true;
      }
    return false;
  });
}

bool RegistryStore::DeleteKey(std::string_view key) const {
  std::string k = NormaliseKey(key);
  if (k.empty()) return false;
  return Modify(path_, [&](Tree& t, bool* changed) {
    if (!KeyExists(t, k)) return false;
    // Takes the keys below along, with the same separator test as KeyExists: deleting "A\B"
    // removes "A\B\C" but leaves "A\Bc".
    std::erase_if(t, [&](const Key& e) {
      return SameName(e.path, k) || (e.path.size() > k.size() && e.path[k.size()] == '\\' &&
                                     SameName(std::string_view(e.path).substr(0, k.size()), k));
    });
    *changed = true;
    return true;
  });
}

// The names come in stored order; a missing key and an unreadable file both give an empty list.
std::vector<std::string> RegistryStore::ValueNames(std::string_view key) const {
  std::vector<std::string> names;
  Tree tree;
  if (!LoadTree(path_, &tree)) return names;
  if (Key* k = FindKey(tree, NormaliseKey(key)))
    for (const Value& v : k->values) names.push_back(v.name);
  return names;
}

}  // namespace kavrin
