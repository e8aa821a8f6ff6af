#pragma once
// Titles of this process's top-level windows, readable from any thread. The single-instance
// server answers "is a window with this title there?" from it, so the answer never waits for
// a UI thread that is busy or inside a modal loop.
#include <string>

namespace kavrin {

bool HasWindowTitle(const std::string& title);

// One window's entry; moves with SetTitle and leaves the board when destroyed.
class WindowTitleEntry {
 public:
  WindowTitleEntry() = default;
  explicit WindowTitleEntry(std::string title) { Set(std::move(title)); }
  ~WindowTitleEntry() { Clear(); }
  WindowTitleEntry(const WindowTitleEntry&) = delete;
  WindowTitleEntry& operator=(const WindowTitleEntry&) = delete;

  void Set(std::string title);
  void Clear();

 private:
  bool listed_ = false;
  std::string title_;
};

}  // namespace kavrin
