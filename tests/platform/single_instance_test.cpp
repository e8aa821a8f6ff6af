/*
 * Tests that one copy of a program holds a named lock and answers requests from later copies over
 * a local socket. An instance is tied to a name and a folder; the holder calls Acquire, then
 * StartServer with a handler, and others reach that handler through Ask. Where separate copies
 * matter, the tests fork real processes, which report by exit status or pipe because a failed
 * expectation in a child would not reach the parent. The remaining tests cover the text form of
 * requests and the choice of the runtime folder.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using kavrin::InstanceRequest;
using kavrin::SingleInstance;

namespace {

// Socket addresses are short, so the folder lives directly in /tmp.
class PrivateDir {
 public:
  // mkdtemp fills in the X's in place, so the name must be a writable array. It creates the folder
  // with mode 0700, which the runtime folder test relies on.
  PrivateDir() {
    char name[] = "/tmp/kavrin-si-XXXXXX";
    path_ = mkdtemp(name);
  }
  // Forked children leave through _exit or a signal, so this does not run in them and the folder
  // stays until the parent is done.
  ~PrivateDir() { fs::remove_all(path_); }
  operator std::string() const { return path_; }
  const char* c_str() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Folds both ways of ending into one number, as a shell does: the exit status, or 128 plus the
// signal, so SIGKILL (9) gives 137. A failed wait gives -1.
int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A connection to `socket_path`, or -1.
int Connect(const std::string& socket_path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socket_path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{30, 0};  // only against a hang of the test itself
  // Lets callers tell the two ends of a recv apart: 0 means the server closed the connection, -1
  // that the time ran out.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Sends raw bytes and returns whatever comes back before the server closes the connection.
std::string RawExchange(const std::string& socket_path, const std::string& bytes) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, socket_path.c_str());
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // MSG_NOSIGNAL turns a connection closed early by the server into a plain error; otherwise
    // SIGPIPE could end the whole test program.
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char buf[64];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, n);
  }
  close(fd);
  return reply;
}

}  // namespace

TEST(SingleInstance, OnlyOneOfManyContendingProcessesGetsTheLock) {
  const PrivateDir folder;
  const std::string dir = folder;
  constexpr int kProcesses = 6;
  // Closing a pipe's last write end wakes all its readers at once, so `start` and `hold` work as
  // gates that never carry a byte. `results` brings back one byte per child.
  int start[2], results[2], hold[2];
  ASSERT_EQ(pipe(start), 0);
  ASSERT_EQ(pipe(results), 0);
  ASSERT_EQ(pipe(hold), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t child = fork();
    if (child == 0) {
      // Each child drops its inherited copies of the write ends; one left open would keep the
      // gates from ever reaching end of file.
      close(start[1]);
      close(results[0]);
      close(hold[1]);
      char c;
      while (read(start[0], &c, 1) > 0) {
      }
      // Built only after the gate opens, so that the children really compete.
      SingleInstance instance("Ardentia", dir);
      char won = instance.Acquire() ? '1' : '0';
      if (write(results[1], &won, 1) != 1) _exit(2);
      // Winner and losers alike stay alive here, so the lock cannot pass to a slower child and
      // yield a second winner.
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    children.push_back(child);
  }
  close(start[0]);
  // With the parent's write end closed, children that die early lead to end of file and a failed
  // assertion below, not to an endless read.
  close(results[1]);
  close(hold[0]);
  close(start[1]);  // all children race for the lock now

  int winners = 0;
  for (int i = 0; i < kProcesses; ++i) {
    char c = 0;
    ASSERT_EQ(read(results[0], &c, 1), 1);
    winners += c == '1';
  }
  EXPECT_EQ(winners, 1);
  SingleInstance late("Ardentia", dir);
  EXPECT_FALSE(late.Acquire()) << "the winner still runs";
  EXPECT_FALSE(late.held());
  EXPECT_TRUE(SingleInstance("Other", dir).Acquire()) << "another name is another lock";

  close(hold[1]);  // the winner ends
  for (pid_t child : children) EXPECT_EQ(WaitExit(child), 0);
  // An instance that was refused may try again. All children have been waited for by now, so the
  // winner's lock is certain to be gone.
  EXPECT_TRUE(late.Acquire());
  EXPECT_TRUE(late.held());
}

TEST(SingleInstance, LockAndSocketOfACrashedCopyDoNotStopANewStart) {
  const PrivateDir folder;
  const std::string dir = folder;
  pid_t child = fork();
  if (child == 0) {
    auto* crashed = new SingleInstance("Ardentia", dir);  // never cleaned up
    if (!crashed->Acquire() || !crashed->StartServer([](const InstanceRequest&) { return true; }))
      _exit(1);
    // SIGKILL cannot be caught, so no cleanup runs and the socket file stays behind.
    raise(SIGKILL);
  }
  EXPECT_EQ(WaitExit(child), 128 + SIGKILL);
  SingleInstance fresh("Ardentia", dir);
  ASSERT_TRUE(fs::exists(fresh.socket_path())) << "the crash left its socket behind";
  // Asked before the new server starts: a socket file with nobody listening gives no value, which
  // is different from the answer false.
  EXPECT_FALSE(fresh.Ask({InstanceRequest::kFind, "Ardentia"}).has_value());
  ASSERT_TRUE(fresh.Acquire());
  // StartServer has to succeed although the dead copy's socket file still occupies the path.
  ASSERT_TRUE(fresh.StartServer([](const InstanceRequest& r) { return r.title == "Ardentia"; }));
  SingleInstance client("Ardentia", dir);
  EXPECT_EQ(client.Ask({InstanceRequest::kFind, "Ardentia"}), true);
}

TEST(SingleInstance, HeldLockWithoutAServerAnswersNothing) {
  const PrivateDir folder;
  const std::string dir = folder;
  SingleInstance starting("Ardentia", dir);  // a copy that is still starting up
  ASSERT_TRUE(starting.Acquire());
  pid_t child = fork();
  if (child == 0) {
    SingleInstance second("Ardentia", dir);
    // A caller must expect this state: the lock is refused, yet nobody answers. The 500 ms limit
    // keeps the wait short.
    bool ok = !second.Acquire() && !second.Ask({InstanceRequest::kFind, "Ardentia"}, 500);
    _exit(ok ? 0 : 1);
  }
  EXPECT_EQ(WaitExit(child), 0);
}

TEST(SingleInstance, ServerAnswersTheThreeRequests) {
  const PrivateDir folder;
  const std::string dir = folder;
  SingleInstance server("Ardentia", dir);
  ASSERT_TRUE(server.Acquire());
  std::mutex mutex;
  std::vector<std::string> seen;
  // The handler's result is what Ask returns to the client. It may run while the test's own thread
  // is busy, so `seen` is touched only under the mutex.
  ASSERT_TRUE(server.StartServer([&](const InstanceRequest& r) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(kavrin::FormatInstanceRequest(r));
    return r.title == "Ardentia";
  }));
  // Mode 0600: only the owner may connect.
  EXPECT_EQ(fs::status(server.socket_path()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Asked from another process, as a second start would.
  pid_t child = fork();
  if (child == 0) {
    SingleInstance c("Ardentia", dir);
    // Ask has three outcomes: true, false, and no value when there was no valid exchange. The
    // calls run one after another, which fixes the order expected in `seen`.
    bool ok = c.Ask({InstanceRequest::kFind, "Ardentia"}) == true &&
              c.Ask({InstanceRequest::kFind, "Kavrin"}) == false &&
              c.Ask({InstanceRequest::kShow, "Ardentia"}) == true &&
              c.Ask({InstanceRequest::kClose, "Nothing"}) == false &&
              c.Ask({InstanceRequest::kClose, "Ardentia"}) == true &&
              !c.Ask({InstanceRequest::kFind, "two\nlines"}).has_value();
    _exit(ok ? 0 : 1);
  }
  EXPECT_EQ(WaitExit(child), 0);
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Five entries for six calls: the title with a line break never reached the handler.
    EXPECT_EQ(seen, std::vector<std::string>({"FIND Ardentia", "FIND Kavrin", "SHOW Ardentia",
                                              "CLOSE Nothing", "CLOSE Ardentia"}));
  }

  const std::string path = server.socket_path();
  // An unknown word and a request without a title are answered with ERR, while an overlong line is
  // cut off without a reply.
  EXPECT_EQ(RawExchange(path, "HELLO there\n"), "ERR\n");
  EXPECT_EQ(RawExchange(path, "FIND\n"), "ERR\n");
  EXPECT_EQ(RawExchange(path, std::string(70 * 1024, 'A') + "\n"), "")
      << "an overlong line gets no answer";
  server.StopServer();
  // An orderly stop removes the socket file, unlike the crash tested above.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(SingleInstance("Ardentia", dir).Ask({InstanceRequest::kFind, "Ardentia"}, 500));
}

// Clients that never finish their line, or send it a byte at a time, neither block the
// answer to a start nor stay connected past their deadline.
TEST(SingleInstance, SlowClientsHoldUpNoStart) {
  const PrivateDir folder;
  const std::string dir = folder;
  SingleInstance server("Ardentia", dir);
  ASSERT_TRUE(server.Acquire());
  ASSERT_TRUE(server.StartServer([](const InstanceRequest& r) { return r.title == "Ardentia"; }));
  const std::string path = server.socket_path();

  // A client that sends a byte every 0.3 s, which no per-read timeout would ever end.
  std::atomic<int> drip_result{-2};
  // The result starts at -2 and becomes 0 once the server has dropped the client. It becomes -1 if
  // the connection failed or all 100 bytes, about 30 seconds' worth, were accepted.
  std::thread drip([&] {
    const int fd = Connect(path);
    int result = -1;
    for (int i = 0; fd >= 0 && i < 100; ++i) {
      // A send can still succeed just after the other side has closed, so the loop goes on until
      // one fails.
      if (send(fd, "F", 1, MSG_NOSIGNAL) != 1) {
        result = 0;  // the server has closed it
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (fd >= 0) close(fd);
    drip_result = result;
  });

  // More silent clients than the server keeps, each with half a line.
  std::vector<int> idle;
  // These connections stay open, each with an unfinished request, while the real questions are
  // asked below.
  for (int i = 0; i < 40; ++i) {
    const int fd = Connect(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, "FIND Ard", 8, MSG_NOSIGNAL), 8);
    idle.push_back(fd);
  }
  // A start asks with its usual deadline and gets its answer.
  EXPECT_EQ(SingleInstance("Ardentia", dir).Ask({InstanceRequest::kFind, "Ardentia"}), true);
  EXPECT_EQ(SingleInstance("Ardentia", dir).Ask({InstanceRequest::kFind, "Kavrin"}), false);

  // Every silent client is closed by the server without an answer: the read ends (0), it does
  // not time out (-1).
  for (int fd : idle) {
    char c;
    EXPECT_EQ(recv(fd, &c, 1, 0), 0);
    close(fd);
  }
  // The thread uses `path` and `drip_result` by reference, so it must end before they go, and its
  // result is final only now.
  drip.join();
  EXPECT_EQ(drip_result, 0) << "the dripping client was never dropped";
  server.StopServer();
}

// A request is an upper-case word, exactly one space and a title that is not empty. Further spaces
// belong to the title, so "FIND  two spaces" gives " two spaces". Each valid line must format back
// to itself.
TEST(SingleInstance, RequestLinesParseAndFormat) {
  const struct {
    const char* line;
    bool valid;
    InstanceRequest::Kind kind;
    const char* title;
  } cases[] = {
      {"FIND Ardentia", true, InstanceRequest::kFind, "Ardentia"},
      {"CLOSE Ardentia", true, InstanceRequest::kClose, "Ardentia"},
      {"SHOW 이미 실행", true, InstanceRequest::kShow, "이미 실행"},
      {"FIND  two spaces", true, InstanceRequest::kFind, " two spaces"},
      {"FIND", false, {}, ""},
      {"FIND ", false, {}, ""},
      {"find Ardentia", false, {}, ""},
      {"FINDArdentia", false, {}, ""},
      {"", false, {}, ""},
  };
  for (const auto& c : cases) {
    auto r = kavrin::ParseInstanceRequest(c.line);
    ASSERT_EQ(r.has_value(), c.valid) << c.line;
    // Rows marked invalid stop here, as there is no request to look into; their kind and title are
    // mere fillers.
    if (!r) continue;
    EXPECT_EQ(r->kind, c.kind) << c.line;
    EXPECT_EQ(r->title, c.title) << c.line;
    EXPECT_EQ(kavrin::FormatInstanceRequest(*r), c.line);
  }
}

// Paths from a file manager: spaces, non-ASCII names, and the bytes a line or the path list
// would break on.
TEST(SingleInstance, OpenRequestsCarryPathsUnchanged) {
  // The title and each path are separated by tabs, so tab, line feed and carriage return inside a
  // path are written as %09, %0A and %0D. The percent sign itself becomes %25; otherwise a file
  // really named "a%09b" would come back with a tab in it.
  const struct {
    std::vector<std::string> paths;
    const char* line;
  } cases[] = {
      {{"/media/QX410 card"}, "OPEN Ardentia\t/media/QX410 card"},
      {{"/home/유진/NORMAL/20260101_120000_NF.AVI", "/tmp/Запись 1.avi"},
       "OPEN Ardentia\t/home/유진/NORMAL/20260101_120000_NF.AVI\t/tmp/Запись 1.avi"},
      {{"/tmp/a\tb", "/tmp/two\nlines\r", "/tmp/100%.avi"},
       "OPEN Ardentia\t/tmp/a%09b\t/tmp/two%0Alines%0D\t/tmp/100%25.avi"},
  };
  for (const auto& c : cases) {
    InstanceRequest request{InstanceRequest::kOpen, "Ardentia", c.paths};
    EXPECT_EQ(kavrin::FormatInstanceRequest(request), c.line);
    auto parsed = kavrin::ParseInstanceRequest(c.line);
    ASSERT_TRUE(parsed) << c.line;
    EXPECT_EQ(parsed->kind, InstanceRequest::kOpen);
    EXPECT_EQ(parsed->title, "Ardentia");
    EXPECT_EQ(parsed->paths, c.paths) << c.line;
  }
  // Lower-case escapes from another writer read the same.
  auto lower = kavrin::ParseInstanceRequest("OPEN Ardentia\t/tmp/a%0ab");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->paths, std::vector<std::string>{"/tmp/a\nb"});

  // Refused are a missing or empty path, also after a trailing tab, an empty title, and a percent
  // sign not followed by two hex digits.
  for (const char* bad : {"OPEN Ardentia", "OPEN Ardentia\t", "OPEN \t/tmp", "OPEN Ardentia\t/a\t",
                          "OPEN Ardentia\t/a%", "OPEN Ardentia\t/a%4", "OPEN Ardentia\t/a%zz"})
    EXPECT_FALSE(kavrin::ParseInstanceRequest(bad)) << bad;
}

TEST(SingleInstance, RunningCopyReceivesTheOpenedPaths) {
  const PrivateDir folder;
  const std::string dir = folder;
  SingleInstance server("Ardentia", dir);
  ASSERT_TRUE(server.Acquire());
  std::mutex mutex;
  std::vector<std::string> received;
  // Requests of another kind or title are turned down before `received` is touched, so the refused
  // "Kavrin" request below cannot overwrite the paths.
  ASSERT_TRUE(server.StartServer([&](const InstanceRequest& r) {
    if (r.kind != InstanceRequest::kOpen || r.title != "Ardentia") return false;
    std::lock_guard<std::mutex> lock(mutex);
    received = r.paths;
    return true;
  }));
  // A selection of many files with long names still fits one request.
  std::vector<std::string> paths = {"/media/카드 1/EVENT/20260101_120000_EF.AVI"};
  // Each path is 124 to 126 bytes, so the line comes to about 38 KB, well under the 70 KB line
  // that the server drops in the test above.
  for (int i = 0; i < 300; ++i)
    paths.push_back("/media/card/NORMAL/" + std::string(100, 'n') + std::to_string(i) + ".AVI");
  pid_t child = fork();
  if (child == 0) {
    SingleInstance c("Ardentia", dir);
    // Only the first request is both valid and accepted. The last has no paths, which the line
    // format does not allow, so it gets no answer at all instead of false.
    bool ok = c.Ask({InstanceRequest::kOpen, "Ardentia", paths}) == true &&
              c.Ask({InstanceRequest::kOpen, "Kavrin", {"/tmp"}}) == false &&
              !c.Ask({InstanceRequest::kOpen, "Ardentia", {}}).has_value();
    _exit(ok ? 0 : 1);
  }
  EXPECT_EQ(WaitExit(child), 0);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(received, paths);
}

TEST(SingleInstance, RuntimeDirMustBePrivateAndShort) {
  const PrivateDir dir;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  EXPECT_EQ(SingleInstance::RuntimeDir(), std::string(dir));

  // 21 characters of folder, a slash and 90 more make 112, too long for a Linux socket address,
  // which holds 108 bytes.
  const fs::path deep = fs::path(std::string(dir)) / std::string(90, 'd');
  fs::create_directories(deep);
  // Keeps the deep folder private, so that its length is the only reason for the fallback.
  fs::permissions(deep, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  EXPECT_EQ(SingleInstance::RuntimeDir(), "/tmp/kavrin-" + std::to_string(geteuid()));

  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // The reverse case: the path is short again, but mode 0755 lets others in, and that alone must
  // rule the folder out.
  fs::permissions(std::string(dir), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::others_read | fs::perms::group_exec |
                                        fs::perms::others_exec);
  const std::string fallback = SingleInstance::RuntimeDir();
  EXPECT_EQ(fallback, "/tmp/kavrin-" + std::to_string(geteuid()));
  struct stat st;
  // lstat does not follow links, so the mode checked is that of the entry itself; it must be open
  // to its owner only.
  ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The folder is deleted when the test ends, so the variable must not go on naming it.
  unsetenv("XDG_RUNTIME_DIR");
}
