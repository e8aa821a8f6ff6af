#pragma once
// One running copy per user and name: a lock file marks the running copy (the kernel drops
// the lock when the process ends, so a crashed copy never blocks a new start), and a local
// socket next to it on which the running copy answers the questions of a new start:
//   "FIND <title>"  is a top-level window with this title there?   -> "YES" / "NO"
//   "CLOSE <title>" close the window with this title                 -> "OK" / "NO"
//   "SHOW <title>"  show the window with this title and raise it     -> "OK" / "NO"
//   "OPEN <title>\t<path>\t..."  open these paths in that window     -> "OK" / "NO"
//                   (each path with '%', tabs, line breaks and other control bytes as %XX)
// One request line and one reply line per connection; only the same user may connect.
// Clients are served side by side, and one that has not sent its line within a second is
// dropped, so a slow or silent client never delays the answer to a start.
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavrin {

struct InstanceRequest {
  enum Kind { kFind, kClose, kShow, kOpen };
  Kind kind = kFind;
  std::string title;
  std::vector<std::string> paths = {};  // kOpen only
};

// Answers one request; called on the server's own thread. For FIND: whether the window
// exists; for CLOSE, SHOW and OPEN: whether the request was taken on.
using InstanceHandler = std::function<bool(const InstanceRequest&)>;

// Parses a request line (without its line break); nullopt when it is not one.
std::optional<InstanceRequest> ParseInstanceRequest(const std::string& line);
std::string FormatInstanceRequest(const InstanceRequest& request);

class SingleInstance {
 public:
  // $XDG_RUNTIME_DIR, or a private folder /tmp/kavrin-<uid> made for the purpose.
  static std::string RuntimeDir();

  explicit SingleInstance(std::string name, std::string dir = RuntimeDir());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock. True when no other live process holds it: this is the first copy.
  bool Acquire();
  bool held() const { return lock_fd_ >= 0; }

  // Listens on the socket (only while the lock is held) and answers on a thread of its own.
  bool StartServer(InstanceHandler handler);
  void StopServer();

  // Asks the copy that holds the lock; nullopt when none answers within `timeout_ms` (the
  // whole exchange, connection included).
  std::optional<bool> Ask(const InstanceRequest& request, int timeout_ms = 2000) const;

  std::string lock_path() const { return dir_ + "/" + name_ + ".lock"; }
  std::string socket_path() const { return dir_ + "/" + name_ + ".sock"; }

 private:
  void Serve();

  std::string name_;
  std::string dir_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_fd_ = -1;  // eventfd that stops the server thread
  InstanceHandler handler_;
  std::thread server_;
};

}  // namespace kavrin
