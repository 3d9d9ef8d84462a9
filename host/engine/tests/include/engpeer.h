// A second process on the engine for the tests that need one: kavro_peer
// (tests/peer) run with its steps, a pipe to its stdin and from its stdout.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace engtest {

// A peer process (kavro_peer) with a pipe to its stdin and from its stdout.
class Peer {
 public:
  Peer(const std::string &dir, std::vector<std::string> steps) {
    std::signal(SIGPIPE, SIG_IGN); // a peer that ended does not read its "go"
    std::string exe =
        std::string(std::getenv("CV_BUILD_DIR") ? std::getenv("CV_BUILD_DIR") : ".") + "/bin/kavro_peer";
    int in[2], out[2];
    if (pipe(in) || pipe(out)) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char *> argv;
      argv.push_back(const_cast<char *>(exe.c_str()));
      argv.push_back(const_cast<char *>(dir.c_str()));
      for (auto &s : steps) argv.push_back(const_cast<char *>(s.c_str()));
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toPeer_ = fdopen(in[1], "w");
    fromPeer_ = fdopen(out[0], "r");
  }
  ~Peer() { finish(); }
  // The next line the peer printed.
  std::string line() {
    char buf[128];
    if (!fromPeer_ || !std::fgets(buf, sizeof buf, fromPeer_)) return "<eof>";
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Lets a waiting peer go on, then waits for its end.
  int finish() {
    if (toPeer_) {
      std::fputs("go\n", toPeer_);
      std::fclose(toPeer_);
      toPeer_ = nullptr;
    }
    if (fromPeer_) {
      while (line() != "<eof>") {}
      std::fclose(fromPeer_);
      fromPeer_ = nullptr;
    }
    int status = -1;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE *toPeer_ = nullptr, *fromPeer_ = nullptr;
};

} // namespace engtest
