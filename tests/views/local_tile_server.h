#pragma once
// A tiny HTTP server on 127.0.0.1 for the map window tests: answers /tiles/z/x/y.png with
// generated tiles and records each request's path and user agent.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavrin::test {

class LocalTileServer {
 public:
  // `tiles` are PNG files handed out in turn by tile coordinates.
  explicit LocalTileServer(std::vector<std::string> tiles);
  ~LocalTileServer();
  int port() const { return port_; }
  struct Request {
    std::string path;
    std::string user_agent;
  };
  std::vector<Request> requests() const;

 private:
  void Serve();
  std::vector<std::string> tiles_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace kavrin::test
