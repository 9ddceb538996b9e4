// What a normal client sees while a misbehaving local client holds many
// connections to the program: each run starts the program with the
// descriptor limit of a desktop session (1024), opens the hostile
// connections, then loads the page a dozen times and reads the program's
// resident memory before, during and after.
//
// TALLYWREN_UNDER_TEST names another build of the program to measure, such as
// an older one, in place of this tree's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum Kind { headerOnly, partialBody, neverReading };

constexpr int kPageLoads = 12;
constexpr auto kPageTimeout = 2s;
constexpr size_t kBodyLimit = 1 << 20;
// Longer than the program's deadlines for a header or a body, an answer and
// the draining of an unread body together.
constexpr auto kPastDeadlines = 15s;

class Program {
 public:
  Program() : home_(fs::temp_directory_path() / ("tallywren-hostile-" + std::to_string(::getpid()))) {
    fs::create_directories(home_ / "bin");  // an empty PATH: no desktop tools
    const char* chosen = std::getenv("TALLYWREN_UNDER_TEST");
    std::string binary = chosen != nullptr ? chosen : TALLYWREN_BINARY;
    std::string homeEnv = "HOME=" + home_.string();
    std::string pathEnv = "PATH=" + (home_ / "bin").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      rlimit desktop{1024, 1024};
      ::setrlimit(RLIMIT_NOFILE, &desktop);
      char* argv[] = {binary.data(), const_cast<char*>("--background"), nullptr};
      char* env[] = {homeEnv.data(), pathEnv.data(), nullptr};
      ::execve(argv[0], argv, env);
      ::_exit(127);
    }
    fs::path portFile = home_ / ".config/tallywren/port";
    for (auto deadline = Clock::now() + 10s; port_ == 0 && Clock::now() < deadline;) {
      std::this_thread::sleep_for(10ms);
      std::ifstream in(portFile);
      in >> port_;
    }
  }
  ~Program() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    fs::remove_all(home_);
  }

  std::uint16_t port() const { return port_; }

  // Sockets only: the listener and the connections. The editor scan keeps
  // descriptors of /proc open from its first tick on, which says nothing
  // about clients.
  int openSockets() const {
    int count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error);
         !error && it != fs::directory_iterator(); it.increment(error))
      if (fs::read_symlink(it->path(), error).string().starts_with("socket:")) ++count;
    return count;
  }

  // A line of /proc/PID/status such as VmRSS, in KiB.
  long statusKiB(const std::string& key) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
    return -1;
  }

 private:
  fs::path home_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// `receiveBuffer`: a small one makes a client that never reads stop the
// program's writes after a few answers, as a full buffer would.
int connectTo(std::uint16_t port, int receiveBuffer = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string hostHeader(std::uint16_t port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

// What each hostile connection sends first; the body of a partial-body
// client follows, never its last byte.
std::string opening(Kind kind, std::uint16_t port) {
  if (kind == neverReading) {
    std::string requests;
    for (int i = 0; i < 64; ++i) requests += "GET / HTTP/1.1\r\n" + hostHeader(port) + "\r\n";
    return requests;
  }
  return "POST /api/action HTTP/1.1\r\n" + hostHeader(port) +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(kBodyLimit) + "\r\n\r\n";
}

// Sends to every connection, without blocking, until each has sent its
// bytes, been closed by the program, or the time is up; returns the bytes sent.
size_t sendToAll(const std::vector<int>& fds, const std::string& bytes, Clock::duration within) {
  std::vector<size_t> sent(fds.size(), 0);
  std::vector<bool> done(fds.size(), false);
  for (auto deadline = Clock::now() + within; Clock::now() < deadline;) {
    bool pending = false;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (done[i]) continue;
      ssize_t n = ::send(fds[i], bytes.data() + sent[i], bytes.size() - sent[i], MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent[i] += static_cast<size_t>(n);
      done[i] = sent[i] == bytes.size() || (n < 0 && errno != EAGAIN);
      pending |= !done[i];
    }
    if (!pending) break;
    std::this_thread::sleep_for(1ms);
  }
  size_t total = 0;
  for (size_t each : sent) total += each;
  return total;
}

// Milliseconds until a whole answer to GET / came, or nothing.
std::optional<double> loadPage(std::uint16_t port) {
  auto start = Clock::now();
  int fd = connectTo(port);
  if (fd < 0) return std::nullopt;
  std::string request = "GET / HTTP/1.1\r\n" + hostHeader(port) + "Connection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[65536];
  bool closed = false;
  while (!closed) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + kPageTimeout - Clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) reply.append(buffer, static_cast<size_t>(n));
    closed = n <= 0;
  }
  ::close(fd);
  if (!closed || !reply.starts_with("HTTP/1.1 200") || reply.find("</html>") == std::string::npos) return std::nullopt;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_PageUnderHostileClients(benchmark::State& state) {
  rlimit own;
  ::getrlimit(RLIMIT_NOFILE, &own);
  own.rlim_cur = own.rlim_max;  // the hostile client needs more than the usual 1024
  ::setrlimit(RLIMIT_NOFILE, &own);
  auto kind = static_cast<Kind>(state.range(0));
  int connections = static_cast<int>(state.range(1));

  for (auto _ : state) {
    Program program;
    if (program.port() == 0) {
      state.SkipWithError("the program did not start");
      return;
    }
    std::this_thread::sleep_for(500ms);
    long rssBefore = program.statusKiB("VmRSS");
    int socketsBefore = program.openSockets();

    std::vector<int> hostile;
    for (int i = 0; i < connections; ++i)
      if (int fd = connectTo(program.port(), kind == neverReading ? 4096 : 0); fd >= 0) hostile.push_back(fd);
    size_t sent = sendToAll(hostile, opening(kind, program.port()), 10s);
    if (kind == partialBody) sent += sendToAll(hostile, std::string(kBodyLimit - 1, ' '), 20s);

    std::vector<double> answered;
    for (int i = 0; i < kPageLoads; ++i) {
      if (std::optional<double> ms = loadPage(program.port())) answered.push_back(*ms);
      std::this_thread::sleep_for(100ms);
    }
    long rssDuring = program.statusKiB("VmRSS");
    int socketsDuring = program.openSockets();
    // Past every deadline of the program, with the hostile client still
    // holding its side of each connection open.
    std::this_thread::sleep_for(kPastDeadlines);
    long rssHeld = program.statusKiB("VmRSS");
    int socketsHeld = program.openSockets();
    for (int fd : hostile) ::close(fd);
    std::this_thread::sleep_for(2s);

    std::sort(answered.begin(), answered.end());
    state.counters["hostile"] = static_cast<double>(hostile.size());
    state.counters["sent_mib"] = static_cast<double>(sent) / (1 << 20);
    state.counters["answered"] = static_cast<double>(answered.size());
    state.counters["median_ms"] = answered.empty() ? -1 : answered[answered.size() / 2];
    state.counters["max_ms"] = answered.empty() ? -1 : answered.back();
    state.counters["within_200ms"] =
        static_cast<double>(std::ranges::count_if(answered, [](double ms) { return ms <= 200; }));
    state.counters["rss_before_kib"] = static_cast<double>(rssBefore);
    state.counters["rss_during_kib"] = static_cast<double>(rssDuring);
    state.counters["sockets_before"] = socketsBefore;
    state.counters["sockets_during"] = socketsDuring;
    state.counters["sockets_held"] = socketsHeld;
    state.counters["rss_held_kib"] = static_cast<double>(rssHeld);
    state.counters["rss_peak_kib"] = static_cast<double>(program.statusKiB("VmHWM"));
    state.counters["rss_after_kib"] = static_cast<double>(program.statusKiB("VmRSS"));
  }
}

BENCHMARK(BM_PageUnderHostileClients)
    ->ArgNames({"kind", "connections"})
    ->Args({headerOnly, 1100})
    ->Args({partialBody, 600})
    ->Args({neverReading, 1100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
