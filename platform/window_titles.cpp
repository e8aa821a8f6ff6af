/*
 * Keeps one process-wide collection of window titles behind a mutex; each entry adds and withdraws
 * its own title while other threads look titles up.
 */
#include "platform/window_titles.h"

#include <mutex>
#include <set>

namespace kavrin {
namespace {
struct Board {
  std::mutex mutex;
  // Two windows may share a title; when one goes, the other must still be found.
  std::multiset<std::string> titles;
};
Board& TheBoard() {
  static Board* board = new Board;  // the server thread may still ask during exit
  return *board;
}
}  // namespace

bool HasWindowTitle(const std::string& title) {
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  return b.titles.count(title) > 0;
}

void WindowTitleEntry::Set(std::string title) {
  // Clear locks the same non-recursive mutex, so it has to finish before the lock below is taken.
  Clear();
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  title_ = std::move(title);
  b.titles.insert(title_);
  listed_ = true;
}

void WindowTitleEntry::Clear() {
  if (!listed_) return;
  Board& b = TheBoard();
  std::lock_guard<std::mutex> lock(b.mutex);
  // Erasing by iterator removes one copy; erasing by value would remove every equal title.
  if (auto it = b.titles.find(title_); it != b.titles.end()) b.titles.erase(it);
  listed_ = false;
}

}  // namespace kavrin
