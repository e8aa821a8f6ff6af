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
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kavrin {
namespace {

// Room for the paths of a large selection in a file manager.
constexpr std::size_t kMaxLine = 64 * 1024;
// A start sends its whole line at once; a client still short of one after this is dropped.
constexpr std::chrono::milliseconds kClientDeadline{1000};
constexpr std::size_t kMaxClients = 32;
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

// One line, without its break, before `deadline`; false on a timeout, an error, or a line
// that is too long.
bool ReadLine(int fd, std::chrono::steady_clock::time_point deadline, std::string* line) {
  line->clear();
  char buf[256];
  while (line->size() <= kMaxLine) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    line->append(buf, static_cast<std::size_t>(n));
    std::size_t nl = line->find('\n');
    if (nl != std::string::npos) {
      line->resize(nl);
      return true;
    }
  }
  return false;
}

// A path travels inside one line between tabs: the bytes that would end or split it, and the
// escape character itself, go as %XX; every other byte (UTF-8 included) goes as it is.
std::string EscapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> UnescapePath(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<InstanceRequest> ParseInstanceRequest(const std::string& line) {
  static const struct {
    const char* word;
    InstanceRequest::Kind kind;
  } kWords[] = {{"FIND", InstanceRequest::kFind},
                {"CLOSE", InstanceRequest::kClose},
                {"SHOW", InstanceRequest::kShow},
                {"OPEN", InstanceRequest::kOpen}};
  for (const auto& w : kWords) {
    std::size_t n = std::strlen(w.word);
    if (line.size() <= n + 1 || line.compare(0, n, w.word) != 0 || line[n] != ' ') continue;
    InstanceRequest request{w.kind, line.substr(n + 1), {}};
    if (w.kind != InstanceRequest::kOpen) return request;
    // The title, then at least one path, all separated by tabs.
    std::size_t tab = request.title.find('\t');
    if (tab == std::string::npos || tab == 0) return std::nullopt;
    std::string rest = request.title.substr(tab + 1);
    request.title.resize(tab);
    for (std::size_t start = 0;;) {
      const std::size_t end = rest.find('\t', start);
      auto path = UnescapePath(rest.substr(start, end == std::string::npos ? end : end - start));
      if (!path || path->empty()) return std::nullopt;
      request.paths.push_back(std::move(*path));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return request;
  }
  return std::nullopt;
}

std::string FormatInstanceRequest(const InstanceRequest& request) {
  const char* word = request.kind == InstanceRequest::kFind    ? "FIND"
                     : request.kind == InstanceRequest::kClose ? "CLOSE"
                     : request.kind == InstanceRequest::kShow  ? "SHOW"
                                                               : "OPEN";
  std::string line = std::string(word) + " " + request.title;
  if (request.kind == InstanceRequest::kOpen)
    for (const std::string& path : request.paths) line += "\t" + EscapePath(path);
  return line;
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

// All clients are served side by side, each within its own deadline from its connection: a
// client that sends its line slowly, or never, is dropped when its time is up and holds up
// no other one.
void SingleInstance::Serve() {
  struct Client {
    int fd;
    std::chrono::steady_clock::time_point deadline;
    std::string line;
  };
  std::vector<Client> clients;
  const auto drop = [&clients](std::size_t i) {
    ::close(clients[i].fd);
    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
  };
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = clients.size(); i-- > 0;)
      if (clients[i].deadline <= now) drop(i);
    int wait_ms = -1;
    for (const Client& c : clients) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count() + 1;
      if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
    }
    std::vector<pollfd> fds = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), wait_ms) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    // Clients first, by descending index so that dropping one keeps the others' places.
    for (std::size_t i = clients.size(); i-- > 0;) {
      if (!fds[i + 2].revents) continue;
      Client& c = clients[i];
      char buf[256];
      const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) {
        drop(i);
        continue;
      }
      c.line.append(buf, static_cast<std::size_t>(n));
      const std::size_t nl = c.line.find('\n');
      if (nl == std::string::npos) {
        if (c.line.size() > kMaxLine) drop(i);
        continue;
      }
      c.line.resize(nl);
      const auto request = ParseInstanceRequest(c.line);
      std::string reply = "ERR";
      if (request) {
        const bool yes = handler_ && handler_(*request);
        reply =
            request->kind == InstanceRequest::kFind ? (yes ? "YES" : "NO") : (yes ? "OK" : "NO");
      }
      reply += "\n";
      // A few bytes always fit a fresh connection's buffer; a client gone meanwhile is no matter.
      ssize_t sent = ::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      (void)sent;
      drop(i);
    }
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      ucred cred{};
      socklen_t len = sizeof cred;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
        ::close(fd);
        continue;
      }
      // Many open connections that say nothing: the oldest gives way to the newest.
      if (clients.size() >= kMaxClients) drop(0);
      clients.push_back({fd, std::chrono::steady_clock::now() + kClientDeadline, {}});
    }
  }
  for (const Client& c : clients) ::close(c.fd);
}

std::optional<bool> SingleInstance::Ask(const InstanceRequest& request, int timeout_ms) const {
  sockaddr_un addr;
  if (dir_.empty() || !FillAddress(socket_path(), &addr)) return std::nullopt;
  if (request.title.find_first_of("\t\n") != std::string::npos) return std::nullopt;
  if (request.kind == InstanceRequest::kOpen && request.paths.empty()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  SetTimeouts(fd, timeout_ms);
  std::optional<bool> answer;
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      SendLine(fd, FormatInstanceRequest(request)) && ReadLine(fd, deadline, &reply)) {
    if (reply == "YES" || reply == "OK") answer = true;
    if (reply == "NO") answer = false;
  }
  ::close(fd);
  return answer;
}

}  // namespace kavrin
