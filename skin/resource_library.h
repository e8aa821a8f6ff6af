#pragma once
// Access to the resource library "KavrinRes.dll": a zip archive of skin descriptions,
// bitmaps, PNG images and string tables. Loaded once, never executed.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kavrin {

constexpr int LANG_ENGLISH = 1033;
constexpr int LANG_JAPANESE = 1041;
constexpr int LANG_KOREAN = 1042;
constexpr int LANG_RUSSIAN = 1049;

class ResourceLibrary {
 public:
  ~ResourceLibrary();
  ResourceLibrary(const ResourceLibrary&) = delete;
  ResourceLibrary& operator=(const ResourceLibrary&) = delete;

  // Opens an archive by path; null (with a reason in `error`) when it is missing, not a zip,
  // fails its consistency check or holds an unreadable string table.
  static std::unique_ptr<ResourceLibrary> Open(const std::string& path, std::string* error);
  // Looks a bare file name up in the executable's folder, then in the installed data folder.
  static std::unique_ptr<ResourceLibrary> LoadByName(const std::string& name, std::string* error);
  // The folders LoadByName searches, in order.
  static std::vector<std::string> SearchFolders();

  // Missing resources give an empty text or an empty byte vector.
  std::string LoadString(int id, int language) const;
  std::vector<std::uint8_t> LoadBitmap(int id) const;  // a BMP file's bytes
  std::string LoadSkin(int language) const;            // XML text
  std::vector<std::uint8_t> LoadPng(int id) const;
  std::vector<std::uint8_t> ReadEntry(const std::string& name) const;
  bool HasEntry(const std::string& name) const;
  const std::string& path() const { return path_; }

  // Parses one string table ("<id>\t<text>" lines, \n \t \\ escaped); false on a bad line.
  static bool ParseStringTable(const std::string& text, std::map<int, std::string>* out);

 private:
  ResourceLibrary() = default;
  struct ZipHandle;
  std::string path_;
  std::unique_ptr<ZipHandle> zip_;
  mutable std::mutex mutex_;  // one archive handle is not safe for concurrent reads
  std::map<int, std::map<int, std::string>> strings_;  // language -> id -> text
};

}  // namespace kavrin
