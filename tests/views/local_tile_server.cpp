/*
 * Serves all connections from one thread, which polls, accepts, reads and answers in turn. The
 * constructor settles the port before it starts that thread, so port() can be used as soon as the
 * object exists. After that the test and the thread share the stop flag and the connection maximum
 * as atomics, and the request list under the mutex. Stop ends the thread before it touches the
 * listening socket.
 */
#include "local_tile_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace kavrin::test {
namespace {

using Clock = std::chrono::steady_clock;

// One send may take just part of the data, so the rest is sent in further rounds. An error ends
// the sending silently. MSG_NOSIGNAL matters when the client has already gone: without it, SIGPIPE
// would end the test process.
void SendAll(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<std::size_t>(n);
  }
}

// `name` must be given in lower case, since it is looked up in a lower-cased copy. The value is
// cut from the original at the same offsets and keeps its case. The leading line break ties the
// match to the start of a header line. A header that is not there gives an empty string.
std::string Header(const std::string& request, const char* name) {
  std::string lower_req;
  for (char c : request)
    lower_req += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string key = std::string("\r\n") + name + ":";
  std::size_t p = lower_req.find(key);
  if (p == std::string::npos) return {};
  p += key.size();
  std::size_t e = request.find("\r\n", p);
  std::string v = request.substr(p, e - p);
  while (!v.empty() && v.front() == ' ') v.erase(v.begin());
  return v;
}

// A connection from accept to close. An empty request on a complete client means there is nothing
// to answer. `arrived` starts as the time of the accept and is set again when the request is
// complete.
struct Client {
  int fd;
  std::string request;
  bool complete = false;
  Clock::time_point arrived;
};

}  // namespace

LocalTileServer::LocalTileServer(std::vector<std::string> tiles, Options options)
    : tiles_(std::move(tiles)), options_(options) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname reads back below, so test runs side
  // by side do not collide. If binding or listening fails, port() stays 0 and no thread starts.
  addr.sin_port = 0;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 64) != 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  socklen_t len = sizeof addr;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LocalTileServer::~LocalTileServer() { Stop(); }

// The thread reads listen_fd_ without a lock, so it must be joined before the descriptor is closed
// and reset. A second call finds nothing to join or close, which lets the destructor follow an
// explicit Stop.
void LocalTileServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  listen_fd_ = -1;
}

// Returns a copy made under the lock, so the caller can walk it while the thread adds more.
std::vector<LocalTileServer::Request> LocalTileServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LocalTileServer::Serve() {
  // Every connection is accepted at once and held open until it is answered, so the count of
  // open connections is what the client opened, not what this loop got round to.
  std::vector<Client> clients;
  const std::string cors = options_.cors ? "Access-Control-Allow-Origin: *\r\n" : "";
  while (!stop_) {
    std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    // The 5 ms limit lets the loop notice the stop flag and the end of a hold time when no socket
    // has anything to report.
    poll(fds.data(), fds.size(), 5);
    if (fds[0].revents & POLLIN) {
      int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd >= 0) {
        clients.push_back({fd, {}, false, Clock::now()});
        if (static_cast<int>(clients.size()) > max_open_)
          max_open_ = static_cast<int>(clients.size());
      }
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& c = clients[i];
      if (c.complete || !(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n <= 0) {
        c.complete = true;  // closed by the client: answered with nothing below
        c.request.clear();
        continue;
      }
      c.request.append(buf, static_cast<std::size_t>(n));
      // A request may come in several pieces, so the whole text is searched for the blank line
      // that ends the headers. The size limit bounds a request that never sends one.
      if (c.request.find("\r\n\r\n") != std::string::npos || c.request.size() > 65536) {
        c.complete = true;
        c.arrived = Clock::now();
      }
    }
    for (auto it = clients.begin(); it != clients.end();) {
      if (!it->complete ||
          Clock::now() - it->arrived < std::chrono::milliseconds(options_.hold_ms)) {
        ++it;
        continue;
      }
      const std::string& req = it->request;
      if (!req.empty()) {
        // In "GET /tiles/3/5/2.png HTTP/1.1" the path is what stands between the first two spaces.
        // Without a second space it runs to the end of the text.
        std::size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        std::string path = sp1 == std::string::npos ? "" : req.substr(sp1 + 1, sp2 - sp1 - 1);
        int z = 0, x = 0, y = 0;
        bool tile = std::sscanf(path.c_str(), "/tiles/%d/%d/%d.png", &z, &x, &y) == 3;
        {
          // Recorded before the answer is sent, so a client that has its answer finds its request
          // in the list. Paths that get a 404 are recorded too. The lock is released before
          // sending, so requests() never waits for a slow client.
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back({path, Header(req, "user-agent")});
        }
        // One request per connection; "Connection: close" keeps it that way.
        if (tile && !tiles_.empty()) {
          // The mask clears the sign bit, so negative coordinates still give a valid index. With
          // three tiles, x = 5 and y = 2 give 7 % 3, the second tile.
          const std::string& body =
              tiles_[static_cast<std::size_t>((x + y) & 0x7fffffff) % tiles_.size()];
          SendAll(it->fd,
                  "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: max-age=86400\r\n" +
                      cors + "Content-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n");
          SendAll(it->fd, body);
        } else {
          SendAll(it->fd,
                  "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
      }
      close(it->fd);
      it = clients.erase(it);
    }
  }
  // Clients still waiting when the server stops are closed without an answer.
  for (const Client& c : clients) close(c.fd);
}

}  // namespace kavrin::test
