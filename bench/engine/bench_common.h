#pragma once
// Helpers of the engine benchmarks: a generated two-camera clip and resource figures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kavrin::bench {

struct Usage {
  double wall_s = 0, cpu_s = 0;
  long peak_rss_kb = 0;
};

inline double Now() {
  using namespace std::chrono;
  return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

inline double CpuSeconds(const rusage& r) {
  return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
         r.ru_stime.tv_usec / 1e6;
}

// Runs a command and measures it as a child process.
inline Usage RunMeasured(const std::vector<std::string>& argv) {
  Usage u;
  const double t0 = Now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage r{};
  wait4(pid, &status, 0, &r);
  u.wall_s = Now() - t0;
  u.cpu_s = CpuSeconds(r);
  u.peak_rss_kb = r.ru_maxrss;
  return u;
}

// A two-camera, 30 fps recorder-layout AVI (front video, sound, rear video) of `seconds`
// and `height` lines (1080, 1440 or 2160; 16:9), made once with the ffmpeg tool and kept
// beside the build; the bit rate grows with the picture (8, 14, 32 Mbit/s per camera). The
// sound is 32 kHz: SDL's dummy audio driver sleeps whole milliseconds per 1024-frame buffer,
// which is exact at 32 kHz but 1.6 % fast at 48 kHz, and that would show up as A/V drift.
inline std::string TwoCameraClip(int seconds, int height = 1080) {
  std::string dir = "bench-data";
  std::filesystem::create_directories(dir);
  const std::string h = std::to_string(height);
  std::string path = dir + "/two_cam_" + h + "p_" + std::to_string(seconds) + "s_a32k.avi";
  if (std::filesystem::exists(path)) return path;
  const std::string size = std::to_string(height * 16 / 9) + "x" + h;
  const std::string rate = height >= 2160 ? "32M" : height >= 1440 ? "14M" : "8M";
  std::string d = std::to_string(seconds);
  std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=s=" + size + ":r=30:d=" + d +
                    " -f lavfi -i sine=f=440:r=32000:d=" + d + " -f lavfi -i mandelbrot=s=" + size +
                    ":r=30,trim=duration=" + d +
                    " -map 0:v -map 1:a -map 2:v -c:v libx264 -preset veryfast -b:v " + rate +
                    " -g 30 -bf 0 -pix_fmt yuv420p"
                    " -c:a pcm_s16le -ac 2 " +
                    path + ".tmp.avi && mv " + path + ".tmp.avi " + path;
  std::fprintf(stderr, "generating %s ...\n", path.c_str());
  if (std::system(cmd.c_str()) != 0) return {};
  return path;
}

// A 20 s recorder-layout AVI made with the ffmpeg tool: front video 0, PCM sound 1 at
// `rate` Hz with `channels` channels, rear video 2; testsrc2 pictures at 10 Mbit/s with a
// key picture every 30.
inline std::string RecorderLayoutClip(int rate, int channels, int width = 1280, int height = 720) {
  std::string dir = "bench-data";
  std::filesystem::create_directories(dir);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string path = dir + "/recorder_" + size + "_20s_" + std::to_string(rate) + "hz_" +
                     std::to_string(channels) + "ch.avi";
  if (std::filesystem::exists(path)) return path;
  std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=s=" + size +
                    ":r=30:d=20 -f lavfi -i sine=f=440:r=" + std::to_string(rate) +
                    ":d=20 -f lavfi -i testsrc2=s=" + size +
                    ":r=30:d=20,hflip -map 0:v -map 1:a -map 2:v -c:v libx264 -preset veryfast "
                    "-b:v 10M -g 30 -bf 0 -pix_fmt yuv420p -c:a pcm_s16le -ac " +
                    std::to_string(channels) + " " + path + ".tmp.avi && mv " + path + ".tmp.avi " +
                    path;
  std::fprintf(stderr, "generating %s ...\n", path.c_str());
  if (std::system(cmd.c_str()) != 0) return {};
  return path;
}

}  // namespace kavrin::bench
