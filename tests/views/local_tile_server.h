#pragma once
// A tiny HTTP server on 127.0.0.1 for the map window tests: answers /tiles/z/x/y.png with
// generated tiles, records each request's path and user agent, and how many connections
// were open at once.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavrin::test {

class LocalTileServer {
 public:
  struct Options {
    // Lets pages of other origins read the tiles (as public tile servers do).
    bool cors = true;
    // Each answer waits this long after its request arrived, so a client that asks for many
    // tiles at once has them all open together.
    int hold_ms = 0;
  };
  // `tiles` are PNG files handed out in turn by tile coordinates.
  explicit LocalTileServer(std::vector<std::string> tiles)
      : LocalTileServer(std::move(tiles), {}) {}
  LocalTileServer(std::vector<std::string> tiles, Options options);
  ~LocalTileServer();
  int port() const { return port_; }
  struct Request {
    std::string path;
    std::string user_agent;
  };
  std::vector<Request> requests() const;
  // The most connections that were open at the same time.
  int max_open() const { return max_open_; }
  // Closes the listening socket: later connections are refused.
  void Stop();

 private:
  void Serve();
  std::vector<std::string> tiles_;
  Options options_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> max_open_{0};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace kavrin::test
