// Time from starting the program until its port file exists and "/" answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The port written into `portFile`, or 0 while there is none.
int portIn(const fs::path& portFile) {
  // A missing file, or one that does not yet start with a number, leaves the stream failed, and
  // both cases give 0.
  std::ifstream in(portFile);
  int port = 0;
  in >> port;
  return in ? port : 0;
}

// Whether GET / on the port answers 200.
bool pageAnswers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    // One byte stays zero so the reply reads as a terminated string, and more than 12 bytes must
    // arrive, which is the length of "HTTP/1.1 200".
    char reply[32] = {};
    ok = ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
         ::read(fd, reply, sizeof reply - 1) > 12 && std::string(reply).starts_with("HTTP/1.1 200");
  }
  ::close(fd);
  return ok;
}

void BM_StartUntilServing(benchmark::State& state) {
  fs::path home = fs::temp_directory_path() / ("tallywren-start-" + std::to_string(::getpid()));
  fs::create_directories(home / "bin");  // an empty PATH: no desktop tools
  fs::path portFile = home / ".config/tallywren/port";
  std::string homeEnv = "HOME=" + home.string();
  std::string pathEnv = "PATH=" + (home / "bin").string();
  // Only HOME and PATH are passed, so the program writes its port file under the temporary home
  // and finds no tools on PATH.
  char* env[] = {homeEnv.data(), pathEnv.data(), nullptr};
  std::string binary = TALLYWREN_BINARY;
  std::string quiet = "--background";
  char* argv[] = {binary.data(), quiet.data(), nullptr};

  for (auto _ : state) {
    // Removing the previous run's port file keeps the wait below from reading a stale port before
    // the new process writes its own.
    fs::remove(portFile);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (::posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv, env) != 0) {
      state.SkipWithError("cannot start tallywren");
      break;
    }
    int port = 0;
    while ((port = portIn(portFile)) == 0 || !pageAnswers(port)) std::this_thread::sleep_for(std::chrono::microseconds(50));
    // The time runs from spawning to the first 200 answer, and the killing and reaping that follow
    // are not counted.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  fs::remove_all(home);
}

// With manual time, the reported figure is only what SetIterationTime recorded, over exactly 50
// starts.
BENCHMARK(BM_StartUntilServing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
