#include "platform/drives.h"

#include <blkid/blkid.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kavrin {
namespace fs = std::filesystem;
namespace {

std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r'))
    line.pop_back();
  return line;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "maj:min" of a block device by its kernel name, through sysfs.
std::string DeviceNumberOfName(const fs::path& sysfs, const std::string& name) {
  return ReadFirstLine(sysfs / "class" / "block" / name / "dev");
}

// Labels keyed by "maj:min": each by-label link points at the device node, whose kernel name
// sysfs maps to its number.
std::map<std::string, std::string> LabelsByDevice(const DriveSources& sources) {
  std::map<std::string, std::string> labels;
  std::error_code ec;
  for (fs::directory_iterator it(sources.by_label, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code lec;
    fs::path target = fs::read_symlink(it->path(), lec);
    if (lec) continue;
    std::string number = DeviceNumberOfName(sources.sysfs, target.filename().string());
    if (!number.empty()) labels.emplace(number, DecodeUdevName(it->path().filename().string()));
  }
  return labels;
}

// The label the file system on `device` carries, read by libblkid (which needs read access to
// the device node; without it there is no label). False when none could be read.
bool ProbeLabel(const std::string& device, std::string* label) {
  blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
  if (!probe) return false;
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
  const char* value = nullptr;
  std::size_t size = 0;
  const bool found = blkid_do_safeprobe(probe) == 0 &&
                     blkid_probe_lookup_value(probe, "LABEL", &value, &size) == 0 && value;
  if (found) *label = value;
  blkid_free_probe(probe);
  return found;
}

// Where the label of a mount source is read: only device nodes, in the sources' device folder.
std::string DeviceNode(const DriveSources& sources, const std::string& source) {
  static const std::string kDev = "/dev/";
  if (source.rfind(kDev, 0) != 0 || source.find("/../") != std::string::npos) return {};
  return (fs::path(sources.devices) / source.substr(kDev.size())).string();
}

bool IsRemovable(const DriveSources& sources, const std::string& number) {
  std::error_code ec;
  fs::path dev = fs::canonical(fs::path(sources.sysfs) / "dev" / "block" / number, ec);
  if (ec) return false;
  // A partition's removable flag and bus belong to its disk, the folder above it.
  fs::path disk = fs::exists(dev / "partition", ec) ? dev.parent_path() : dev;
  if (ReadFirstLine(disk / "removable") == "1") return true;
  // Card readers and USB sticks often claim a fixed medium; the bus they hang on tells.
  const std::string path = disk.string();
  return path.find("/usb") != std::string::npos || path.find("/mmc_host/") != std::string::npos ||
         path.find("/memstick") != std::string::npos;
}

}  // namespace

std::string DecodeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string DecodeUdevName(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        HexDigit(name[i + 2]) >= 0 && HexDigit(name[i + 3]) >= 0) {
      out += char(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::vector<DriveInfo> ListDrives(const DriveSources& sources) {
  std::vector<DriveInfo> drives;
  std::ifstream in(sources.mountinfo);
  if (!in) return drives;
  const auto labels = LabelsByDevice(sources);
  std::set<std::string> seen;
  std::string line;
  while (std::getline(in, line)) {
    // id parent maj:min root mount-point options [optional fields...] - type source super
    std::istringstream fields(line);
    std::string id, parent, number, root, mount_point, options, word;
    if (!(fields >> id >> parent >> number >> root >> mount_point >> options)) continue;
    while (fields >> word && word != "-") {
    }
    if (word != "-") continue;
    std::string type, source;
    if (!(fields >> type >> source)) continue;
    // Major 0 is the kernel's virtual file systems; a bind mount of a sub-folder is not a
    // drive root; a device mounted twice is listed at its first mount.
    if (number.rfind("0:", 0) == 0 || root != "/" || !seen.insert(number).second) continue;
    std::error_code ec;
    if (!fs::exists(fs::path(sources.sysfs) / "dev" / "block" / number, ec)) continue;
    DriveInfo d;
    d.root = DecodeMountField(mount_point);
    d.device = DecodeMountField(source);
    d.fs_type = type;
    d.removable = IsRemovable(sources, number);
    if (auto it = labels.find(number); it != labels.end()) {
      d.label = it->second;
      d.has_label = true;
    } else if (const std::string node = DeviceNode(sources, d.device); !node.empty()) {
      d.has_label = ProbeLabel(node, &d.label);
    }
    drives.push_back(std::move(d));
  }
  return drives;
}

std::vector<DriveInfo> ListRemovableDrives(const DriveSources& sources) {
  std::vector<DriveInfo> out;
  for (DriveInfo& d : ListDrives(sources))
    if (d.removable) out.push_back(std::move(d));
  return out;
}

}  // namespace kavrin
