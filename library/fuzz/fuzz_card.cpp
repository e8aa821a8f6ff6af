// A small card made from the input: up to six files in the five kind folders, copies of one
// second in sibling folders, interrupted or not. The scan repairs and propagates; whatever it
// does, no file may lose bytes before its index beyond the patched header fields, every
// changed file must be consistent, and a second scan changes nothing and lists the same.
//
// Input: repeated records of [folder byte][name byte][length: 2 bytes LE][length bytes].
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "library/clip_name.h"
#include "library/data_dir.h"
#include "library/file_bytes.h"
#include "platform/fuzz/fuzz_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kFolders[] = {"NORMAL", "EVENT", "MANUAL", "PARKING", "EVENT_P"};
const char* const kTags[] = {"NOR", "EVT", "MAN", "PAK", "EVP"};

void Empty(const std::string& folder) {
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ::unlink((folder + "/" + e->d_name).c_str());
    ::closedir(d);
  }
}

std::map<std::string, Bytes> Files(const std::string& card) {
  std::map<std::string, Bytes> out;
  for (const char* f : kFolders) {
    const std::string folder = card + "/" + f;
    if (DIR* d = ::opendir(folder.c_str())) {
      while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.')
          out[folder + "/" + e->d_name] = kavrin::fuzz::ReadWhole(folder + "/" + e->d_name);
      ::closedir(d);
    }
  }
  return out;
}

// Start of an "idx1" chunk that ends the file, or 0.
std::size_t IndexAt(const Bytes& b) {
  for (std::size_t at = b.size() >= 8 ? b.size() - 8 : 0; at >= 12; --at)
    if (kavrin::FourCc(b.data() + at, "idx1") &&
        at + 8 + std::uint64_t(kavrin::Le32(b.data() + at + 4)) == b.size())
      return at;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kavrin::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  const std::string card = fuzz::ScratchFolder() + "/card";
  ::mkdir(card.c_str(), 0755);
  for (const char* f : kFolders) {
    ::mkdir((card + "/" + f).c_str(), 0755);
    Empty(card + "/" + f);
  }

  std::map<std::string, Bytes> written;
  std::size_t at = 0;
  while (at + 4 <= size && written.size() < 6) {
    const int folder = data[at] % 5;
    const int name = data[at + 1];
    std::size_t len = data[at + 2] | std::size_t(data[at + 3]) << 8;
    at += 4;
    if (len > size - at) len = size - at;
    // Two start seconds, so that copies of one second meet; interrupted or finished names.
    const std::string stamp = name & 1 ? "2017_0125_103001" : "2017_0125_103000";
    const std::string ending = name & 2 ? "_0001.AVI" : "_EXIT.AVI";
    const std::string path =
        card + "/" + kFolders[folder] + "/" + stamp + "_" + kTags[folder] + ending;
    if (!written.count(path) && fuzz::WriteWhole(path, data + at, len))
      written[path] = Bytes(data + at, data + at + len);
    at += len;
  }

  DataDirStruct first;
  first.ScanRecorderFolders(card);
  const std::map<std::string, Bytes> after = Files(card);
  if (after.size() != written.size()) __builtin_trap();  // nothing made, nothing removed
  for (const auto& [path, before] : written) {
    auto it = after.find(path);
    if (it == after.end()) it = after.find(RepairedName(path));
    if (it == after.end()) __builtin_trap();  // renamed to anything but its repaired name
    const Bytes& now = it->second;
    if (now == before) continue;
    if (now.size() < 12 || Le32(now.data() + 4) + std::uint64_t(8) != now.size())
      __builtin_trap();  // changed but not consistent
    const std::size_t index = IndexAt(now);
    if (index == 0 || index > before.size() + 1) __builtin_trap();
    std::size_t changed = 0;
    for (std::size_t i = 0; i < index && i < before.size(); ++i) changed += now[i] != before[i];
    if (changed > 4 * 10 + 1) __builtin_trap();  // the patched fields and a pad byte
  }

  DataDirStruct second;
  second.ScanRecorderFolders(card);
  if (Files(card) != after) __builtin_trap();
  if (second.clip_count() != first.clip_count()) __builtin_trap();
  return 0;
}
