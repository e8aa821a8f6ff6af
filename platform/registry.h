#pragma once
// The user's registry: typed values (32-bit integers, text, bytes) under case-insensitive key
// paths such as "Software\Ardentia\Setting", kept in one GKeyFile text file: a group per key
// path, "name=dword:64", "name=hex:01,02", "name=text" lines, comments kept. Every operation
// reads the file afresh (only a regular file, at most 16 MB), so values written by another
// running copy are seen, and every change replaces the file atomically under a lock. A file
// of the older '"name"=value' form is read as well and rewritten in this form on its first
// change.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kavrin {

// Numbered as the classic registry numbers its types.
enum class RegType : std::uint32_t { kSz = 1, kBinary = 3, kDword = 4 };

struct RegValue {
  RegType type = RegType::kBinary;
  // A text's bytes are its UTF-8 text followed by one terminating zero byte; a 32-bit
  // integer's are its four little-endian bytes.
  std::vector<std::uint8_t> data;

  static RegValue Dword(std::uint32_t value);
  static RegValue Text(std::string_view text);
  static RegValue Binary(std::vector<std::uint8_t> bytes);
  bool operator==(const RegValue&) const = default;
};

// For test diagnostics: "type:hex bytes".
std::string DescribeRegValue(const RegValue& value);
inline void PrintTo(const RegValue& value, std::ostream* os) { *os << DescribeRegValue(value); }

class RegistryStore {
 public:
  // The store of this user: $XDG_CONFIG_HOME/Ardentia/registry.txt (~/.config without it).
  static RegistryStore User();
  static std::string UserFilePath();

  explicit RegistryStore(std::string file_path);
  const std::string& file_path() const { return path_; }

  // Opens `key`; with `create` a missing key (and its file and folder) is made. False when the
  // key is missing and not created, or the file cannot be read or written.
  bool OpenKey(std::string_view key, bool create) const;
  std::optional<RegValue> QueryValue(std::string_view key, std::string_view name) const;
  // Creates the key when missing. False when the change could not be stored.
  bool SetValue(std::string_view key, std::string_view name, const RegValue& value) const;
  bool DeleteValue(std::string_view key, std::string_view name) const;
  // Removes the key, its values and every key below it.
  bool DeleteKey(std::string_view key) const;
  std::vector<std::string> ValueNames(std::string_view key) const;

 private:
  std::string path_;
};

}  // namespace kavrin
