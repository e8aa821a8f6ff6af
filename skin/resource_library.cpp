/*
 * Opens a read-only zip archive of skin texts, bitmaps, PNG images and string tables and hands out
 * its entries by name or number. LoadByName picks a path from SearchFolders and passes it to Open,
 * which checks the archive and parses the string tables it finds. After that LoadString answers
 * from memory without locking, while the other loaders build an entry name and go through
 * ReadEntry, which reads the archive under the mutex on each call.
 */
#include "skin/resource_library.h"

#include <zip.h>

#include <filesystem>
#include <system_error>

#include "kavrin_version.h"

namespace kavrin {

// Owns the archive handle; zip_discard closes it without writing anything back.
struct ResourceLibrary::ZipHandle {
  zip_t* zip = nullptr;
  ~ZipHandle() {
    if (zip) zip_discard(zip);
  }
};

// Defaulted here, after ZipHandle is complete, because unique_ptr must see the whole type to
// delete it.
ResourceLibrary::~ResourceLibrary() = default;

namespace {

// Reads one entry in full or fails: an unknown size, one above 256 MiB or a short read gives
// false. An entry of length 0 succeeds with an empty vector.
bool ReadWhole(zip_t* zip, const std::string& name, std::vector<std::uint8_t>* out) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
  // The archive is ours, but a damaged one must not make us allocate wildly.
  if (st.size > (256u << 20)) return false;
  zip_file_t* f = zip_fopen(zip, name.c_str(), 0);
  if (!f) return false;
  out->resize(st.size);
  zip_int64_t got = st.size ? zip_fread(f, out->data(), st.size) : 0;
  zip_fclose(f);
  if (got != static_cast<zip_int64_t>(st.size)) {
    out->clear();
    return false;
  }
  return true;
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

// A later line replaces an earlier one with the same id. Lines before a bad one stay in `out`, so
// drop the map on false, as Open does.
bool ResourceLibrary::ParseStringTable(const std::string& text, std::map<int, std::string>* out) {
  // Editors like to start UTF-8 files with a byte-order mark.
  std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) return false;
    int id = 0;
    for (std::size_t i = 0; i < tab; ++i) {
      // The bound is tested before the multiplication, so id is at most 1000000 there and the
      // result at most 10000009, which fits an int.
      if (line[i] < '0' || line[i] > '9' || id > 1000000) return false;
      id = id * 10 + (line[i] - '0');
    }
    std::string value;
    for (std::size_t i = tab + 1; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        char n = line[++i];
        // Any other escaped character stands for itself; a lone backslash at the end of the line
        // is kept.
        value += n == 'n' ? '\n' : n == 't' ? '\t' : n;
      } else {
        value += c;
      }
    }
    (*out)[id] = std::move(value);
  }
  return true;
}

std::unique_ptr<ResourceLibrary> ResourceLibrary::Open(const std::string& path,
                                                       std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<ResourceLibrary> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  int zerr = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
  if (!zip) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, zerr);
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return fail(why);
  }
  std::unique_ptr<ResourceLibrary> lib(new ResourceLibrary());
  lib->path_ = path;
  lib->zip_ = std::make_unique<ZipHandle>();
  // From here the library owns the handle, so each early return below also closes the archive.
  lib->zip_->zip = zip;
  for (int lang : {LANG_ENGLISH, LANG_JAPANESE, LANG_KOREAN, LANG_RUSSIAN}) {
    std::string name = "strings/" + std::to_string(lang) + ".tsv";
    // A language without a table is skipped; LoadString then gives an empty text for it.
    if (zip_name_locate(zip, name.c_str(), 0) < 0) continue;
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(zip, name, &bytes)) return fail("cannot read " + name);
    std::map<int, std::string> table;
    if (!ParseStringTable(std::string(bytes.begin(), bytes.end()), &table))
      return fail("damaged string table " + name);
    lib->strings_[lang] = std::move(table);
  }
  return lib;
}

std::vector<std::string> ResourceLibrary::SearchFolders() {
  std::vector<std::string> folders;
  std::string exe = ExecutableFolder();
  if (!exe.empty()) {
    folders.push_back(exe);
    // An installed tree moved as a whole (a DESTDIR, a relocated prefix) keeps bin/ and
    // share/kavrin/ side by side.
    folders.push_back((std::filesystem::path(exe).parent_path() / "share/kavrin").string());
  }
  folders.push_back(KAVRIN_DATA_DIR);
  return folders;
}

std::unique_ptr<ResourceLibrary> ResourceLibrary::LoadByName(const std::string& name,
                                                             std::string* error) {
  for (const std::string& folder : SearchFolders()) {
    std::filesystem::path p = std::filesystem::path(folder) / name;
    std::error_code ec;
    // The first folder that has the file decides: when Open fails on it, the later folders are not
    // tried.
    if (std::filesystem::is_regular_file(p, ec)) return Open(p.string(), error);
  }
  if (error) *error = name + ": not found";
  return nullptr;
}

std::vector<std::uint8_t> ResourceLibrary::ReadEntry(const std::string& name) const {
  // The lock spans the lookup, open and read, which all work on the one handle.
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::uint8_t> bytes;
  if (!ReadWhole(zip_->zip, name, &bytes)) bytes.clear();
  return bytes;
}

bool ResourceLibrary::HasEntry(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return zip_name_locate(zip_->zip, name.c_str(), 0) >= 0;
}

std::string ResourceLibrary::LoadString(int id, int language) const {
  auto lang = strings_.find(language);
  if (lang == strings_.end()) return {};
  auto it = lang->second.find(id);
  return it == lang->second.end() ? std::string() : it->second;
}

std::vector<std::uint8_t> ResourceLibrary::LoadBitmap(int id) const {
  return ReadEntry("bitmap/" + std::to_string(id) + ".bmp");
}

std::string ResourceLibrary::LoadSkin(int language) const {
  auto bytes = ReadEntry("skin/" + std::to_string(language) + ".xml");
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> ResourceLibrary::LoadPng(int id) const {
  return ReadEntry("png/" + std::to_string(id) + ".png");
}

}  // namespace kavrin
