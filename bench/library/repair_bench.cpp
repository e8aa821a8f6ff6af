// Repair of a large interrupted 1920×1080 recording against a plain sequential read of the
// same file: MB/s with a warm and a cold page cache, and the peak memory of a process that
// only repairs (kavrin-cli repair, measured by wait4).
// Goals: repair throughput at least 0.8 of `cat` reading the same file, peak resident memory
// of kavrin-cli repair at most 64 MiB.
//   bench_library_repair [SIZE_MIB] (default 1024; KAVRIN_BENCH_TMP picks the folder)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/avi_repair.h"
#include "library/file_bytes.h"
#include "tests/fixtures/recorder_files.h"

namespace fs = std::filesystem;
using namespace kavrin;
using Clock = std::chrono::steady_clock;

namespace {

void DropCache(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// `cat FILE > /dev/null`, the reference a user would compare with.
double CatSeconds(const std::string& path) {
  auto t = Clock::now();
  if (std::system(("cat '" + path + "' > /dev/null").c_str()) != 0) std::exit(1);
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double SequentialRead(const std::string& path) {
  std::vector<char> buf(1 << 20);
  int fd = ::open(path.c_str(), O_RDONLY);
  auto t = Clock::now();
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// What the repair changes, so the same interrupted file can be repaired again.
struct Saved {
  std::vector<unsigned char> head;
  std::vector<unsigned char> tail;
  std::uint64_t tail_at = 0, length = 0;
};

Saved Save(const std::string& path) {
  Saved s;
  s.length = fs::file_size(path);
  int fd = ::open(path.c_str(), O_RDONLY);
  s.head.resize(64 * 1024);
  ReadAt(fd, 0, s.head.data(), s.head.size());
  s.tail_at = s.length > (8u << 20) ? s.length - (8u << 20) : 0;
  s.tail.resize(s.length - s.tail_at);
  ReadAt(fd, s.tail_at, s.tail.data(), s.tail.size());
  ::close(fd);
  return s;
}

void Restore(const std::string& repaired, const std::string& original, const Saved& s) {
  if (repaired != original) fs::rename(repaired, original);
  int fd = ::open(original.c_str(), O_RDWR);
  WriteAt(fd, 0, s.head.data(), s.head.size());
  WriteAt(fd, s.tail_at, s.tail.data(), s.tail.size());
  if (::ftruncate(fd, static_cast<off_t>(s.length)) != 0) std::abort();
  ::close(fd);
}

// Peak memory of kavrin-cli repair. A child of this process would inherit this process's
// resident set in its peak figure, so a freshly executed copy of this program (small)
// starts it and reports the child's peak (wait4) on standard output.
int MeasureChild(const char* path) {
  auto t = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(KAVRIN_CLI, KAVRIN_CLI, "repair", path, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage ru {};
  ::wait4(pid, &status, 0, &ru);
  double s = std::chrono::duration<double>(Clock::now() - t).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  std::printf("%ld %.6f\n", ru.ru_maxrss, s);
  return 0;
}

long StatusKiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  char line[256];
  long kib = -1;
  while (f && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, std::strlen(field)) == 0)
      kib = std::atol(line + std::strlen(field));
  if (f) std::fclose(f);
  return kib;
}

// The repair alone, in this (freshly executed) process: how far the peak resident set rises
// above what the process held before, the high-water mark reset just before the call.
int MeasureInProcess(const char* path) {
  long before = StatusKiB("VmRSS:");
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  std::string p = path;
  if (RepairInterruptedAvi(p) != 1) return 1;
  std::printf("%ld %ld\n", StatusKiB("VmHWM:") - before, before);
  return 0;
}

long ChildRepairPeakKiB(const char* self, const std::string& path, double* seconds) {
  std::string cmd = std::string(self) + " --measure-child '" + path + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  long kib = -1;
  if (!p || std::fscanf(p, "%ld %lf", &kib, seconds) != 2 || ::pclose(p) != 0) {
    std::fprintf(stderr, "kavrin-cli repair failed\n");
    std::exit(1);
  }
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--measure-child") return MeasureChild(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--measure-in-process") return MeasureInProcess(argv[2]);
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const char* base = std::getenv("KAVRIN_BENCH_TMP");
  const std::string dir =
      (fs::path(base && *base ? base : fs::temp_directory_path().string()) / "kavrin-bench")
          .string();
  fs::create_directories(dir);
  const std::string path = dir + "/2017_0125_103000_NOR_EXIT.AVI";
  const std::string done = dir + "/repair-" + std::to_string(mib) + "-q24.ok";
  if (!fs::exists(done) || !fs::exists(path)) {
    fixtures::ClipSpec spec;
    spec.generation = fixtures::Generation::kTextStream;
    spec.width = 1920;
    spec.height = 1080;
    spec.frames = 10000000;
    spec.distinct_frames = 60;
    spec.quality = 24;  // about 135 KB per 1080p frame
    spec.threads = 8;
    std::printf("writing a %llu MiB interrupted 1080p recording...\n",
                static_cast<unsigned long long>(mib));
    std::string error;
    if (!fixtures::WriteInterruptedClip(path, spec, (mib << 20) - 12345, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    fixtures::WriteFileBytes(done, {});
  }
  {
    // The generator's writes reach the disk first, so the repair's fsync waits only for
    // what the repair writes.
    int fd = ::open(path.c_str(), O_RDONLY);
    ::fdatasync(fd);
    ::close(fd);
  }
  const double mb = static_cast<double>(fs::file_size(path)) / 1e6;
  const Saved saved = Save(path);

  std::printf("file: %.0f MB (%s)\n", mb, path.c_str());
  for (bool cold : {false, true}) {
    if (cold)
      DropCache(path);
    else
      SequentialRead(path);
    double read_s = SequentialRead(path);
    if (cold) DropCache(path);
    const double cat_s = CatSeconds(path);
    if (cold) DropCache(path);
    std::string p = path;
    auto t = Clock::now();
    int r = RepairInterruptedAvi(p);
    double repair_s = std::chrono::duration<double>(Clock::now() - t).count();
    if (r != 1) {
      std::fprintf(stderr, "repair failed\n");
      return 1;
    }
    Restore(p, path, saved);
    std::printf("%s cache: sequential read %.3f s (%.0f MB/s), repair %.3f s (%.0f MB/s)\n",
                cold ? "cold" : "warm", read_s, mb / read_s, repair_s, mb / repair_s);
    std::printf("%s cache: repair throughput / cat throughput = %.2f (goal >= 0.8; cat %.3f s)\n",
                cold ? "cold" : "warm", cat_s / repair_s, cat_s);
  }
  double child_s = 0;
  long peak = ChildRepairPeakKiB(argv[0], path, &child_s);
  std::string repaired = path;
  repaired.replace(repaired.find("_EXIT"), std::string::npos, "_RCVR.AVI");
  std::printf(
      "kavrin-cli repair: %.3f s, peak resident memory of the whole process %.1f MiB"
      " (goal <= 64 MiB)\n",
      child_s, peak / 1024.0);
  Restore(repaired, path, saved);
  {
    std::string cmd = std::string(argv[0]) + " --measure-in-process '" + path + "'";
    long extra = -1, base_kib = -1;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (p && std::fscanf(p, "%ld %ld", &extra, &base_kib) == 2)
      std::printf("the repair itself: peak %.1f MiB above the %.1f MiB the process held before\n",
                  extra / 1024.0, base_kib / 1024.0);
    if (p) ::pclose(p);
  }
  // The repaired file's index and header agree with what FFmpeg finds.
  std::string probe =
      "ffprobe -v error -count_packets -select_streams v -show_entries "
      "stream=nb_frames,nb_read_packets -of csv=p=0 '" +
      repaired + "'";
  if (std::FILE* p = ::popen(probe.c_str(), "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, p))
      std::printf("video stream (header frames, packets FFmpeg reads): %s", line);
    ::pclose(p);
  }
  Restore(repaired, path, saved);
  return 0;
}
