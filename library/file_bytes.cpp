/*
 * Owns file descriptors and moves exact byte ranges between a file and memory. OpenRegularFile
 * hands out a FileHandle that closes its descriptor when destroyed. ReadAt and WriteAt work at
 * explicit offsets and leave the descriptor's own file position alone. WindowReader builds on
 * ReadAt: read goes through peek, and peek through fill, which keeps one stretch of the file in
 * memory. WindowReader only borrows its descriptor, so the owning handle must outlive it.
 */
#include "library/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kavrin {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test a self-move would close the descriptor it is meant to keep.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

FileHandle::~FileHandle() { reset(); }

void FileHandle::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileHandle OpenRegularFile(const std::string& path, bool write, std::uint64_t* size) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO that has no writer; the file type can
  // only be checked afterwards.
  int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FileHandle();
  FileHandle f(fd);
  struct stat st;
  // Returning an empty handle also closes fd, since f already owns it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return FileHandle();
  // Regular files ignore O_NONBLOCK; clear it anyway so later reads behave plainly.
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  if (size) *size = static_cast<std::uint64_t>(st.st_size);
  return f;
}

bool ReadAt(int fd, std::uint64_t offset, void* dst, std::size_t n) {
  auto* p = static_cast<unsigned char*>(dst);
  while (n > 0) {
    ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes means the file ended before n bytes were read; dst may then be partly filled.
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool WriteAt(int fd, std::uint64_t offset, const void* src, std::size_t n) {
  auto* p = static_cast<const unsigned char*>(src);
  while (n > 0) {
    ssize_t put = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

bool WindowReader::fill(std::uint64_t pos, std::size_t n) {
  if (pos >= buf_start_ && pos + n <= buf_start_ + buf_len_) return true;
  if (pos > size_ || n > size_ - pos) return false;
  // The window starts on a multiple of 2048, which keeps some bytes before pos for short steps
  // back. For pos 5000 it covers 4096 to 8191. A request of 4000 bytes at 6143 would run past
  // that, so the window then starts at 6143 itself. This is enough because peek never asks fill
  // for more than kWindow bytes.
  std::uint64_t start = pos & ~std::uint64_t(kWindow / 2 - 1);
  if (pos + n > start + kWindow) start = pos;
  std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - start));
  if (!ReadAt(fd_, start, buf_, len)) {
    // A failed read may have overwritten part of the buffer, so the old window must not be used
    // again.
    buf_len_ = 0;
    return false;
  }
  buf_start_ = start;
  buf_len_ = len;
  return pos + n <= buf_start_ + buf_len_;
}

bool WindowReader::peek(std::uint64_t pos, void* dst, std::size_t n) {
  // Requests larger than the window go straight to the file and leave the buffer as it was.
  if (n > kWindow) {
    if (pos > size_ || n > size_ - pos) return false;
    return ReadAt(fd_, pos, dst, n);
  }
  if (!fill(pos, n)) return false;
  std::memcpy(dst, buf_ + (pos - buf_start_), n);
  return true;
}

bool WindowReader::read(void* dst, std::size_t n) {
  if (!peek(pos_, dst, n)) return false;
  pos_ += n;
  return true;
}

bool WindowReader::read32(std::uint32_t* v) {
  unsigned char b[4];
  if (!read(b, 4)) return false;
  *v = Le32(b);
  return true;
}

bool WindowReader::read16(std::uint16_t* v) {
  unsigned char b[2];
  if (!read(b, 2)) return false;
  *v = Le16(b);
  return true;
}

}  // namespace kavrin
