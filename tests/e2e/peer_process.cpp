/*
 * Runs test server programs as child processes and finds the loopback port each one serves on.
 * Launch forks and execs the command with its standard output piped back to the parent. Start then
 * reads the first output line to learn the port, while StartOnPort polls a port chosen beforehand
 * with connection attempts. Stop, which the destructor also calls, sends SIGTERM, reaps the child
 * and closes the pipe; both start methods call it before returning false. StartNginx writes an
 * nginx configuration from a template and starts it through StartOnPort.
 */
#include "tests/e2e/peer_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "loopback.h"
#include "tests/e2e/e2e_world.h"

namespace e2e {

namespace {

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

std::string PeerFile(const std::string& name) { return std::string(CORVANE_SOURCE) + "/tests/e2e/peers/" + name; }

bool PeerProcess::Launch(const std::vector<std::string>& command, std::string& error) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    error = "no pipe";
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // In the child, standard output goes into the pipe so that the parent can read the listening
    // line; both original pipe ends are then closed.
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // execvp takes mutable char pointers, so the arguments are copied first; argv must end with a
    // null pointer.
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // When exec fails, _exit leaves at once without running the parent's exit handlers in this
    // copy of the process.
    _exit(127);
  }
  // The parent keeps only the read end, so reads see end-of-file once the child exits.
  close(pipeEnds[1]);
  output_ = pipeEnds[0];
  return pid_ > 0;
}

bool PeerProcess::Start(const std::vector<std::string>& command, std::string& error) {
  if (!Launch(command, error)) return false;
  std::string line;
  // Reads one byte at a time up to the first newline, so nothing after that line is consumed.
  // End-of-file also stops the loop, leaving a partial or empty line.
  char c = 0;
  while (read(output_, &c, 1) == 1 && c != '\n') line += c;
  const std::string prefix = "listening on 127.0.0.1:";
  // rfind with position 0 can only match at the start, so this checks that the line begins with
  // prefix.
  if (line.rfind(prefix, 0) != 0) {
    error = command[0] + " did not start: \"" + line + "\"";
    Stop();
    return false;
  }
  port_ = std::atoi(line.c_str() + prefix.size());
  return port_ > 0;
}

bool PeerProcess::StartOnPort(const std::vector<std::string>& command, int port, std::string& error) {
  if (!Launch(command, error)) return false;
  // Generous: a loaded machine may take a while to start the program.
  for (int attempt = 0; attempt < 300; ++attempt) {
    // 300 tries 50 ms apart give the program about 15 seconds.
    if (Accepts(port)) {
      port_ = port;
      return true;
    }
    // WNOHANG returns the pid only once the child has exited, and that call also reaps it.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;  // it ended: nothing left to stop
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error = command[0] + " did not take connections on port " + std::to_string(port);
  Stop();
  return false;
}

bool StartNginx(PeerProcess& peer, const std::string& configTemplate, const std::string& folder,
                std::vector<std::pair<std::string, std::string>> fills, std::string& error) {
  std::filesystem::create_directories(folder);
  const int port = UnusedPort();
  // fills is taken by value, so these two marks never reach the caller's vector; they are applied
  // after the caller's own marks.
  fills.emplace_back("@DIR@", folder);
  fills.emplace_back("@PORT@", std::to_string(port));
  std::string config = ReadFile(PeerFile(configTemplate));
  // Each mark is replaced wherever it occurs, and the search starts again from the beginning after
  // each replacement.
  for (const auto& [mark, value] : fills)
    for (size_t at; (at = config.find(mark)) != std::string::npos;) config.replace(at, mark.size(), value);
  WriteFile(folder + "/nginx.conf", config);
  if (peer.StartOnPort({"nginx", "-p", folder, "-e", folder + "/error.log", "-c", folder + "/nginx.conf"}, port, error))
    return true;
  // nginx's own error log is appended because it holds the reason the start failed.
  error += "\n" + ReadFile(folder + "/error.log");
  return false;
}

void PeerProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // waitpid after SIGTERM reaps the child so that no zombie remains; the pipe is closed only
    // afterwards.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (output_ >= 0) {
    close(output_);
    output_ = -1;
  }
}

}  // namespace e2e
