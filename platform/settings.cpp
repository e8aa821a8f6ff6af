/*
 * Reads and writes integers and one decimal offset in the user's registry, turning stored bytes
 * into numbers and back. Each call builds its own RegistryStore, so no state is kept here between
 * calls. Integer reads decode raw bytes whatever the value's type, while the offset travels as
 * text through ParseLeadingDecimal. Readers answer failure with a fallback or 0.0, writers with 0.
 */
#include "platform/settings.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace kavrin {
namespace {

// Like a query into a buffer of `capacity` bytes: a value that does not fit is no value.
std::optional<std::vector<std::uint8_t>> QueryInto(const RegistryStore& store, std::string_view key,
                                                   std::string_view name, std::size_t capacity) {
  // Even a read creates a missing key, so a store where that fails yields no value.
  if (!store.OpenKey(key, /*create=*/true)) return std::nullopt;
  auto value = store.QueryValue(key, name);
  if (!value || value->data.size() > capacity) return std::nullopt;
  return value->data;
}

std::uint32_t LittleEndian(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t x = 0;
  // Missing high bytes count as zero: 2C 01 gives 300, a lone FF gives 255 rather than -1, and
  // empty data gives 0, not the caller's fallback.
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) x |= std::uint32_t(bytes[i]) << (8 * i);
  return x;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int32_t ReadSetting(std::string_view name, std::int32_t fallback) {
  auto bytes = QueryInto(RegistryStore::User(), kSettingKey, name, 4);
  return bytes ? static_cast<std::int32_t>(LittleEndian(*bytes)) : fallback;
}

int WriteSetting(std::string_view name, std::int32_t value) {
  return RegistryStore::User().SetValue(kSettingKey, name,
                                        RegValue::Dword(static_cast<std::uint32_t>(value)))
             ? 1
             : 0;
}

double ParseLeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  // The sign is consumed here and applied at the end, because from_chars rejects a leading '+'.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits on either side of the point suffice, so ".5" and "5." pass but "-." does not.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // An exponent counts only if it has a digit; "2e+" is read as 2.
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // from_chars never looks at the locale, so "0.5" is one half everywhere.
  double value = 0.0;
  auto r = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
  // A number out of range, such as "1e999", ends here.
  if (r.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

double ReadRearCamSync() {
  auto bytes = QueryInto(RegistryStore::User(), kConfKey, "RearCamSync", 256);
  if (!bytes) return 0.0;
  std::string text(bytes->begin(), bytes->end());
  // Drops the stored terminating zero and anything after it; text without one is kept whole.
  text = text.substr(0, text.find('\0'));
  return ParseLeadingDecimal(text);
}

int WriteRearCamSync(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0;
  char buf[64];
  // Three fixed decimals, so 0.0004 becomes "0.000" and is then trimmed to "0.0".
  auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 3);
  std::string text(buf, r.ptr);
  // "0.300" is stored as "0.3".
  while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return RegistryStore::User().SetValue(kConfKey, "RearCamSync", RegValue::Text(text)) ? 1 : 0;
}

std::uint32_t GetProfileInt(std::string_view section, std::string_view entry,
                            std::uint32_t fallback) {
  std::string key = std::string(kProfileKey) + "\\" + std::string(section);
  RegistryStore store = RegistryStore::User();
  // The profile storage opens sections without creating them.
  if (!store.OpenKey(key, /*create=*/false)) return fallback;
  auto value = store.QueryValue(key, entry);
  // Same four-byte limit as ReadSetting.
  if (!value || value->data.size() > 4) return fallback;
  return LittleEndian(value->data);
}

std::uint32_t ReadClrBase(std::uint32_t fallback) {
  return GetProfileInt(kSystemColorSection, "clrBase", fallback);
}

}  // namespace kavrin
