// The project's programs as other tests run them: the path of a built
// file and of cvhost (CTest sets CV_BUILD_DIR for every test), and running
// a command line with its output, stderr included, and its exit code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace cvtest {

// A file of the build tree ("bin/cvhost", "lib/libcvwform.so").
inline std::string builtPath(const std::string &inBuild) {
  const char *b = std::getenv("CV_BUILD_DIR");
  return std::string(b ? b : ".") + "/" + inBuild;
}

inline std::string cvhostPath() { return builtPath("bin/cvhost"); }

struct RunResult {
  int exitCode = -1; // -1 when the program did not end normally
  std::string out;   // stdout and stderr
};

// Reads what a program started with popen prints until it ends, every
// byte (a zero byte too).
inline RunResult finishRun(FILE *p) {
  RunResult r;
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int st = pclose(p);
  r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Runs a command line (stderr into stdout) to its end.
inline RunResult run(const std::string &cmd) { return finishRun(popen((cmd + " 2>&1").c_str(), "r")); }

} // namespace cvtest
