/*
 * Lets one copy hold a file lock and answer questions from later starts over a local socket. A
 * start calls Acquire; the copy that gets the lock can run StartServer, whose thread serves one
 * client at a time in Serve, while a copy that was refused sends its question with Ask. Both sides
 * derive the same lock and socket paths from the folder and name. StopServer wakes the thread
 * through an eventfd and joins it before the descriptors are closed.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kavrin {
namespace {

// Limits what one client can make the server buffer. ReadLine checks it before each read of up to
// 256 bytes, so at most 1280 bytes are gathered.
constexpr std::size_t kMaxLine = 1024;
// Leaves room for "/<name>.sock" in the 108 bytes of a socket address.
constexpr std::size_t kMaxRuntimeDirLength = 80;

// lstat does not follow a symbolic link, so a link to a folder fails. The mode must give group and
// others nothing: 0700 passes, 0750 leaves 050 and fails.
bool PrivateFolder(const std::string& dir) {
  struct stat st;
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The path needs room for its terminating zero, so 107 bytes still fit into 108 and 108 do not.
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

void SetTimeouts(int fd, int timeout_ms) {
  // 1500 ms becomes 1 s and 500000 us. The limit applies to each single send or receive, not to
  // the whole exchange.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool SendLine(int fd, const std::string& line) {
  std::string data = line + "\n";
  std::size_t done = 0;
  while (done < data.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return; otherwise SIGPIPE could end the process.
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One line, without its break; false on a timeout, an error, or a line that is too long.
bool ReadLine(int fd, std::string* line) {
  line->clear();
  char buf[256];
  while (line->size() <= kMaxLine) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed before sending a line break; a partial line is not accepted.
    if (n <= 0) return false;
    line->append(buf, static_cast<std::size_t>(n));
    std::size_t nl = line->find('\n');
    if (nl != std::string::npos) {
      // Whatever followed the break is dropped, as a connection carries a single line each way.
      line->resize(nl);
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<InstanceRequest> ParseInstanceRequest(const std::string& line) {
  static const struct {
    const char* word;
    InstanceRequest::Kind kind;
  } kWords[] = {{"FIND", InstanceRequest::kFind},
                {"CLOSE", InstanceRequest::kClose},
                {"SHOW", InstanceRequest::kShow}};
  for (const auto& w : kWords) {
    std::size_t n = std::strlen(w.word);
    // Needs the word, a space and at least one more character: "FIND My Window" gives the title
    // "My Window", while "FIND " and "FINDER x" match nothing.
    if (line.size() > n + 1 && line.compare(0, n, w.word) == 0 && line[n] == ' ')
      return InstanceRequest{w.kind, line.substr(n + 1)};
  }
  return std::nullopt;
}

std::string FormatInstanceRequest(const InstanceRequest& request) {
  const char* word = request.kind == InstanceRequest::kFind    ? "FIND"
                     : request.kind == InstanceRequest::kClose ? "CLOSE"
                                                               : "SHOW";
  // An empty title gives "FIND ", which ParseInstanceRequest rejects.
  return std::string(word) + " " + request.title;
}

std::string SingleInstance::RuntimeDir() {
  // A socket path must fit its address; a runtime folder too deep for one is not used.
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg == '/' && std::strlen(xdg) < kMaxRuntimeDirLength && PrivateFolder(xdg))
    return xdg;
  std::string dir = "/tmp/kavrin-" + std::to_string(::geteuid());
  // An existing folder is no failure here; the check below decides whether it may be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  // Someone else's folder, or one others may write into, is no place for our socket.
  return PrivateFolder(dir) ? dir : std::string();
}

SingleInstance::SingleInstance(std::string name, std::string dir)
    : name_(std::move(name)), dir_(std::move(dir)) {}

SingleInstance::~SingleInstance() {
  // The server goes first so that its socket file is removed while the lock is still held. In the
  // other order, a new copy could take the lock and have its own socket deleted.
  StopServer();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool SingleInstance::Acquire() {
  if (lock_fd_ >= 0) return true;
  // Without a usable folder there is no way to tell; the start goes on as the first copy.
  if (dir_.empty()) return true;
  int fd = ::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // As with a missing folder, the start goes on, but held() stays false and StartServer will
  // refuse.
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // Written only once the lock is held, so a refused start does not wipe the holder's process id.
  // The lock alone decides, so a failed write is ignored.
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t ignored = ::write(fd, pid.data(), pid.size());
    (void)ignored;
  }
  lock_fd_ = fd;
  return true;
}

bool SingleInstance::StartServer(InstanceHandler handler) {
  if (lock_fd_ < 0 || listen_fd_ >= 0) return false;
  sockaddr_un addr;
  if (!FillAddress(socket_path(), &addr)) return false;
  // Only the lock holder gets here, so a socket file left behind is stale.
  ::unlink(socket_path().c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // bind creates the socket file, and its mode is narrowed before listen, so connections are not
  // accepted until the permissions are in place.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(socket_path().c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    ::close(fd);
    return false;
  }
  // The descriptors and the handler are set before the thread starts, because Serve reads them
  // without a lock.
  listen_fd_ = fd;
  handler_ = std::move(handler);
  server_ = std::thread([this] { Serve(); });
  return true;
}

void SingleInstance::StopServer() {
  if (listen_fd_ < 0) return;
  // Any nonzero count makes the eventfd readable. Serve does not read it, so the wake-up cannot be
  // lost even while a client is being served.
  std::uint64_t one = 1;
  ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
  (void)ignored;
  // Waits for a client in progress, including its handler call, so the handler must not call
  // StopServer itself. Closing comes after the join because Serve still polls these descriptors.
  if (server_.joinable()) server_.join();
  ::close(listen_fd_);
  ::close(wake_fd_);
  listen_fd_ = wake_fd_ = -1;
  ::unlink(socket_path().c_str());
}

void SingleInstance::Serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the listening socket, so stopping wins over waiting clients.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies the peer's user id; a connection from another user is closed without a
    // reply.
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
        cred.uid == ::geteuid()) {
      // A client that never finishes its line must not stall the next one for long.
      SetTimeouts(client, 1000);
      std::string line;
      if (ReadLine(client, &line)) {
        auto request = ParseInstanceRequest(line);
        std::string reply = "ERR";
        if (request) {
          // Without a handler, each well-formed request is answered "NO".
          bool yes = handler_ && handler_(*request);
          reply =
              request->kind == InstanceRequest::kFind ? (yes ? "YES" : "NO") : (yes ? "OK" : "NO");
        }
        SendLine(client, reply);
      }
    }
    ::close(client);
  }
}

std::optional<bool> SingleInstance::Ask(const InstanceRequest& request, int timeout_ms) const {
  sockaddr_un addr;
  if (dir_.empty() || !FillAddress(socket_path(), &addr)) return std::nullopt;
  // A line break inside the title would end the request early and ask about a shortened title.
  if (request.title.find('\n') != std::string::npos) return std::nullopt;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  SetTimeouts(fd, timeout_ms);
  // Stays empty when the connection fails, times out or brings "ERR", so callers can tell a "no"
  // from no usable answer.
  std::optional<bool> answer;
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      SendLine(fd, FormatInstanceRequest(request)) && ReadLine(fd, &reply)) {
    if (reply == "YES" || reply == "OK") answer = true;
    if (reply == "NO") answer = false;
  }
  ::close(fd);
  return answer;
}

}  // namespace kavrin
