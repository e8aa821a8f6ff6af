/*
 * Stands in for the display side of the engine so tests can check what it was asked to do and
 * which pictures it queued. Renderers log calls and uploads under a mutex, and a guard in several
 * of their methods counts calls that overlap. The suite set-up starts the engine core once with
 * display steps off, so DrainPictures has to empty the picture queue in their place. SetUp hands
 * four fresh renderers to the engine on its event thread and resets the shared state; TearDown
 * destroys them there.
 */
#include "tests/engine/engine_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/engine_events.h"

namespace kavrin::test {

// Detects overlapping renderer calls: in_call is raised for the guard's lifetime, and a guard that
// finds it already above zero adds one to overlapped. Methods that also lock mutex_ create the
// guard first, so a call still waiting for the mutex counts as an overlap.
struct RecordingRenderer::CallGuard {
  explicit CallGuard(const RecordingRenderer* r) : r_(r) {
    if (const_cast<RecordingRenderer*>(r_)->in_call.fetch_add(1) != 0)
      const_cast<RecordingRenderer*>(r_)->overlapped.fetch_add(1);
  }
  ~CallGuard() { const_cast<RecordingRenderer*>(r_)->in_call.fetch_sub(1); }
  const RecordingRenderer* r_;
};

RenderResult RecordingRenderer::CreateVideoSurfaces(int w, int h, std::uint32_t format) {
  std::lock_guard<std::mutex> lk(mutex_);
  // Logged before the failure switches are checked, so refused attempts show up in calls() too; a
  // refusal leaves the earlier size and format in place.
  calls_.push_back("surfaces " + std::to_string(w) + "x" + std::to_string(h));
  if (fail_surfaces || (fail_yuy2 && format == FMT_YUY2)) return RenderResult::kFail;
  width_ = w;
  height_ = h;
  surface_format = format;
  rect_ = {0, 0, w, h};
  return RenderResult::kOk;
}

RenderResult RecordingRenderer::CapturePicture(std::unique_ptr<std::uint8_t[]>* pixels, int* w,
                                               int* h, int* stride) {
  CallGuard g(this);
  // Until the first PresentNext there is nothing to capture, and the output arguments stay
  // untouched.
  if (presents.load() == 0) return RenderResult::kNoPicture;
  *w = width_;
  *h = height_;
  *stride = width_ * 4;
  // The trailing parentheses zero the buffer, so a capture is all zero bytes; 64x32 gives a stride
  // of 256 and 8192 bytes.
  pixels->reset(new std::uint8_t[static_cast<std::size_t>(*stride) * *h]());
  return RenderResult::kOk;
}

RenderResult RecordingRenderer::AddRectangleOverlay(std::uint16_t id, int l, int t, int r, int b,
                                                    float, std::uint32_t, std::uint8_t) {
  CallGuard g(this);
  std::lock_guard<std::mutex> lk(mutex_);
  calls_.push_back("rect " + std::to_string(id) + " " + std::to_string(l) + "," +
                   std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b));
  return RenderResult::kOk;
}

RenderResult RecordingRenderer::RemoveOverlay(std::uint16_t id) {
  CallGuard g(this);
  std::lock_guard<std::mutex> lk(mutex_);
  calls_.push_back("remove " + std::to_string(id));
  return RenderResult::kOk;
}

RenderResult RecordingRenderer::PresentNext() {
  CallGuard g(this);
  SDL_Delay(1);  // widen the window in which a concurrent call would be seen
  presents++;
  return RenderResult::kOk;
}

RenderResult RecordingRenderer::UploadPicture(const std::uint8_t* pixels, const std::uint8_t*,
                                              const std::uint8_t*, int mirror) {
  if (!pixels) return RenderResult::kNullPointer;
  std::lock_guard<std::mutex> lk(mutex_);
  // Only the first byte is kept, enough to tell pictures of different grey apart. The count rises
  // after the entry is stored, so a test that has waited for n uploads finds at least n in the
  // list.
  uploads_.push_back({pixels[0], mirror});
  upload_count++;
  return RenderResult::kOk;
}

RenderResult RecordingRenderer::SetMirror(int mirror) {
  std::lock_guard<std::mutex> lk(mutex_);
  calls_.push_back("mirror " + std::to_string(mirror));
  return RenderResult::kOk;
}

RenderResult RecordingRenderer::Redraw() {
  CallGuard g(this);
  SDL_Delay(1);
  redraws++;
  return RenderResult::kOk;
}

void RecordingRenderer::SetSourceRect(const SourceRect& r) {
  CallGuard g(this);
  std::lock_guard<std::mutex> lk(mutex_);
  rect_ = r;
  calls_.push_back("source " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                   std::to_string(r.right) + "," + std::to_string(r.bottom));
}

SourceRect RecordingRenderer::GetSourceRect() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return rect_;
}

// Returns a copy, so a test can walk it while the engine goes on uploading.
std::vector<RecordingRenderer::Upload> RecordingRenderer::uploads() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return uploads_;
}

std::vector<std::string> RecordingRenderer::calls() const {
  std::lock_guard<std::mutex> lk(mutex_);
  return calls_;
}

std::vector<Picture> DrainPictures(VideoState* is, int max_pictures, double timeout_s, bool paced) {
  std::vector<Picture> out;
  const double end = engine_now_s() + timeout_s;
  double start = -1;
  double first_pts = 0;
  while (static_cast<int>(out.size()) < max_pictures && engine_now_s() < end) {
    // The lock is released before each sleep below, so the thread filling the queue can get in.
    SDL_LockMutex(is->pictq.pictures_lock);
    if (is->pictq.pictures_queued == 0) {
      SDL_UnlockMutex(is->pictq.pictures_lock);
      // The demux thread is gone: nothing more will come.
      if (is->has_demuxer.load() == 0) break;
      SDL_Delay(1);
      continue;
    }
    PictureSlot& s = is->pictq.pictures[is->pictq.read_slot];
    // The first picture is never held back. If it had pts 2.0, one with pts 2.5 stays queued until
    // 0.5 s after the first was taken.
    if (!s.discard && paced && start >= 0 && engine_now_s() - start < s.pts - first_pts) {
      SDL_UnlockMutex(is->pictq.pictures_lock);
      SDL_Delay(1);
      continue;
    }
    // Discarded slots are freed below without being returned, counted or waited for.
    if (!s.discard) {
      if (start < 0) {
        start = engine_now_s();
        first_pts = s.pts;
      }
      out.push_back({s.pts, s.duration});
      is->last_shown_pts.store(s.pts);
    }
    // The queue is a ring of two slots, so slot 1 is followed by slot 0. The signal tells a thread
    // waiting on the condition that a slot has become free.
    is->pictq.read_slot = (is->pictq.read_slot + 1) % 2;
    is->pictq.pictures_queued--;
    SDL_CondSignal(is->pictq.pictures_cond);
    SDL_UnlockMutex(is->pictq.pictures_lock);
  }
  return out;
}

void EngineTest::SetUpTestSuite() {
  // Every suite built on this fixture runs this function, but the engine may start only once per
  // process.
  static bool started = false;
  if (started) return;
  started = true;
  // Set before the core starts, so no display step competes with DrainPictures for pictures.
  engine().display_steps.store(0);
  engine().surface_width = 64;
  engine().surface_height = 32;
  ASSERT_EQ(player_engine_start_core(), 1);
  // The event thread must be gone before the engine's statics are destroyed at exit.
  std::atexit([] { player_engine_stop_core(); });
}

void EngineTest::SetUp() {
  EngineShared& e = engine();
  for (int ch = 0; ch < 2; ch++) {
    // The engine's smart pointers take ownership below; the fixture's raw pointers only borrow,
    // and are valid until TearDown.
    primary[ch] = new RecordingRenderer;
    secondary[ch] = new RecordingRenderer;
  }
  // The event thread reads the renderers: they change hands there, as in a rebuild.
  engine_call(
      [this] {
        EngineShared& s = engine();
        for (int ch = 0; ch < 2; ch++) {
          // Held across both resets, so a thread that takes this lock sees either the old pair of
          // renderers or the new one.
          std::lock_guard<std::mutex> lk(s.upload_lock[ch]);
          s.renderer[ch].reset(primary[ch]);
          s.secondary_renderer[ch].reset(secondary[ch]);
        }
      },
      true);
  // This state belongs to the whole process, so values left by an earlier test are put back here.
  for (int ch = 0; ch < 2; ch++) {
    e.eof[ch].store(1);
    e.ended[ch].store(0);
    e.suspended[ch].store(0);
    e.mirror[ch].store(0);
  }
  e.volume.store(50);
  e.saved_volume.store(50);
  e.rear_offset.store(0);
}

void EngineTest::TearDown() {
  engine_call(
      [] {
        EngineShared& e = engine();
        for (int ch = 0; ch < 2; ch++) {
          std::lock_guard<std::mutex> lk(e.upload_lock[ch]);
          e.renderer[ch].reset();
          e.secondary_renderer[ch].reset();
        }
      },
      true);
}

std::string EngineTest::Media(const std::string& name, const MediaSpec& spec) {
  // Keyed by name alone: a second call with the same name but another spec gets the first file, so
  // different specs need different names.
  static std::map<std::string, std::string> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  std::string path = TempDir() + "/" + name;
  if (!std::filesystem::exists(path)) {
    // Test programs run in parallel: write privately, then rename into place.
    std::string tmp =
        path + ".tmp" + std::to_string(getpid()) + "." + name.substr(name.rfind('.') + 1);
    std::string err = WriteTestMedia(tmp, spec);
    EXPECT_EQ(err, "") << name;
    std::filesystem::rename(tmp, path);
  }
  made[name] = path;
  return path;
}

void UseAudioDriver(const char* driver, const std::string& disk_file) {
  // SDL reads the driver variable when the subsystem starts, so it must be shut down first. An
  // empty disk_file leaves the earlier output path in force.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", driver, 1);
  if (!disk_file.empty()) setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
}

std::vector<std::int16_t> ReadSamples(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Samples are raw 16-bit values in host byte order. An odd last byte is dropped, so 5 bytes give
  // 2 samples, and a file that cannot be opened gives none.
  std::vector<std::int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

}  // namespace kavrin::test
