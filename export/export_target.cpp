/*
 * Writes an export under a temporary name and renames it at the end. Create makes the hidden file,
 * the caller fills the one at temp_path(), and Publish moves it into place, or Discard removes it.
 * A non-empty temp_ means that this object still owns a hidden file.
 */
#include "export/export_target.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kavrin {
namespace {

// "a.mp4" gives "." and "/a.mp4" gives "/", so the result can be opened as a folder in both cases.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Read, not set: umask() would change it for every thread for a moment.
mode_t CurrentUmask() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  // Used when the status file can't be opened or has no such line.
  unsigned mask = 022;
  if (f) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(f);
  }
  return static_cast<mode_t>(mask);
}

bool FullDisk(int e) { return e == ENOSPC || e == EDQUOT || e == EFBIG; }

}  // namespace

std::string ExportTarget::display_name() const { return BaseName(out_); }

int ExportTarget::Create(const std::string& out_path, bool overwrite, std::string* why) {
  // Reusing the object must not leave the hidden file of an earlier export behind.
  Discard();
  out_ = out_path;
  overwrite_ = overwrite;
  struct stat st;
  // A path that ends in a slash has an empty base name and is refused here.
  if (out_path.empty() || BaseName(out_path).empty()) {
    *why = "No output file was given.";
    return kFailed;
  }
  // An early answer before the long work of exporting; the name can still be taken meanwhile, so
  // Publish tests again.
  if (::stat(out_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *why = display_name() + " is a folder.";
      return kFailed;
    }
    if (!overwrite) {
      *why = display_name() + " already exists.";
      return kExists;
    }
  }
  // The hidden file sits in the target's folder because a rename can't cross file systems.
  std::string tmpl = Folder(out_path) + "/." + BaseName(out_path) + ".part-XXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) {
    // Saved at once, as building the sentence may change errno.
    const int e = errno;
    *why = display_name() + " cannot be written in " + Folder(out_path) + ": " + std::strerror(e) +
           ".";
    return FullDisk(e) ? kDiskFull : kFailed;
  }
  // mkstemp makes the file private; the export gets the mode any new file of the user gets.
  ::fchmod(fd, 0666 & ~CurrentUmask());
  ::close(fd);
  temp_ = buf.data();
  return kOk;
}

int ExportTarget::Publish(std::string* why) {
  if (temp_.empty()) return kFailed;
  // Flushed before the rename, since a full disk may show itself only now. temp_ is kept on
  // failure so that Discard can still remove the file.
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const int rc = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    if (rc != 0 && FullDisk(e)) return kDiskFull;
  }
  // Never replace a file that appeared meanwhile unless the user agreed to replace it.
  int rc = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, out_.c_str(),
                       overwrite_ ? 0 : RENAME_NOREPLACE);
  if (rc != 0 && !overwrite_ && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without the no-replace rename: a hard link fails on an existing name.
    rc = ::link(temp_.c_str(), out_.c_str());
    // Both names now lead to the same file, so only the hidden one is removed.
    if (rc == 0) {
      ::unlink(temp_.c_str());
    } else if (errno == EPERM || errno == ENOTSUP) {
      struct stat st;
      // errno is set by hand so that the shared failure branch below reports kExists.
      rc = ::stat(out_.c_str(), &st) == 0 ? (errno = EEXIST, -1)
                                          : ::rename(temp_.c_str(), out_.c_str());
    }
  }
  if (rc != 0) {
    const int e = errno;
    if (e == EEXIST) {
      *why = display_name() + " already exists.";
      return kExists;
    }
    *why = display_name() + " cannot be written: " + std::strerror(e) + ".";
    return FullDisk(e) ? kDiskFull : kFailed;
  }
  // Gives up ownership; otherwise the destructor's Discard would try to unlink the old name.
  temp_.clear();
  return kOk;
}

void ExportTarget::Discard() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace kavrin
