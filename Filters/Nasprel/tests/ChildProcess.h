/*
 * Starts a program with its standard input and output joined to two pipes and exchanges lines with
 * it. The constructor leaves pid_ at -1 when it fails, so callers ask Started first; Send and
 * ReadLine then carry the dialogue, and Wait collects the exit status. A child that was not waited
 * for is killed and reaped by the destructor.
 */
#pragma once
// A helper program of the tests run as a second process, with its standard input and output on pipes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace net_testing {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int in[2], out[2];
    // dup2 clears close-on-exec on the child's descriptors 0 and 1, while the original pipe ends
    // close at exec. Otherwise the child would hold a write end of its own input and see no end of
    // file after CloseInput.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
  }

  bool Started() const { return pid_ > 0; }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(toChild_, text.data(), text.size()) < 0) return;
  }
  void CloseInput() {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
  }
  // The next line the child wrote; empty at its end.
  std::string ReadLine() {
    std::string line;
    char c;
    // Read byte by byte: there is no buffer to keep what follows the newline for the next call.
    while (::read(fromChild_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  // The child's exit status (-1 when it did not exit normally).
  int Wait() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    // Once reaped, the pid may pass to another process, so the destructor must not signal it.
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  int toChild_ = -1;
  int fromChild_ = -1;
};

}  // namespace net_testing
