#pragma once
// Plain file access for the readers: an owned descriptor and a small read-ahead window,
// so that walking chunk headers costs one read per few kilobytes, never the whole file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kavrin {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// Opens a regular file (never blocks on a FIFO or device); invalid on failure.
// `size` receives the file's length.
FileHandle OpenRegularFile(const std::string& path, bool write, std::uint64_t* size);

// Reads exactly n bytes at offset; false on a short read or an error.
bool ReadAt(int fd, std::uint64_t offset, void* dst, std::size_t n);
bool WriteAt(int fd, std::uint64_t offset, const void* src, std::size_t n);

inline std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t Be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
         std::uint32_t(p[3]);
}
inline std::uint64_t Be64(const unsigned char* p) {
  return std::uint64_t(Be32(p)) << 32 | Be32(p + 4);
}
inline void PutLe32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline bool FourCc(const unsigned char* p, const char* code) {
  return p[0] == static_cast<unsigned char>(code[0]) &&
         p[1] == static_cast<unsigned char>(code[1]) &&
         p[2] == static_cast<unsigned char>(code[2]) && p[3] == static_cast<unsigned char>(code[3]);
}

// Sequential reader with seeks over one file; reads never go past the file's end.
class WindowReader {
 public:
  WindowReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  std::uint64_t tell() const { return pos_; }
  void seek(std::uint64_t pos) { pos_ = pos; }
  void skip(std::uint64_t n) { pos_ += n; }
  // Copies n bytes from the current position and advances; false (position kept) when
  // fewer than n bytes remain or reading fails.
  bool read(void* dst, std::size_t n);
  bool read32(std::uint32_t* v);
  bool read16(std::uint16_t* v);
  // Copies n bytes at an absolute position without moving.
  bool peek(std::uint64_t pos, void* dst, std::size_t n);

 private:
  bool fill(std::uint64_t pos, std::size_t n);

  static constexpr std::size_t kWindow = 4096;
  int fd_;
  std::uint64_t size_;
  std::uint64_t pos_ = 0;
  unsigned char buf_[kWindow];
  std::uint64_t buf_start_ = 0;
  std::size_t buf_len_ = 0;
};

}  // namespace kavrin
