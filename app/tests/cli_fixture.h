// The fixture of the cvhost command tests: a fresh directory as HOME and
// working directory, the program run through the shell with stdout and
// stderr together, small helpers for the files a run leaves, and the
// customer table with a form on it that the form-run tests start from.
#ifndef CV_HOST_TESTS_CLI_FIXTURE_H
#define CV_HOST_TESTS_CLI_FIXTURE_H

#include <cvtest/files.h>
#include <cvtest/programs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

struct CvhostResult {
  int code;
  std::string out; // stdout and stderr together, or stderr alone (runErr)
};

class CvhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir = tmp_.path();
    ASSERT_NE(std::getenv("CV_BUILD_DIR"), nullptr);
    program = cvtest::cvhostPath();
    ASSERT_TRUE(std::filesystem::exists(program));
  }

  // Runs `cvhost ARGS` in the test directory; env is put before it.
  CvhostResult run(const std::string &args, const std::string &env = "") {
    return shell(command(args, env) + " 2>&1");
  }
  // The same with stderr alone (stdout dropped).
  CvhostResult runErr(const std::string &args, const std::string &env = "") {
    return shell(command(args, env) + " 2>&1 >/dev/null");
  }
  std::string command(const std::string &args, const std::string &env) const {
    return "cd '" + dir.string() + "' && exec env -u CV_WINDIR -u XDG_CONFIG_HOME HOME='" + dir.string() +
           "' " + env + " '" + program + "' " + args;
  }
  static CvhostResult shell(const std::string &cmd) {
    cvtest::RunResult r = cvtest::finishRun(::popen(cmd.c_str(), "r"));
    return {r.exitCode, r.out};
  }

  std::string windir() const { return (dir / "win").string(); }
  std::string env() const { return "CV_WINDIR='" + windir() + "'"; }

  void write(const std::string &name, const std::string &bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string &name) const {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // KUNDEN.DB (Kundennr:I, the key, and Name:A20) holding the names as
  // customers 1, 2, ... and the form k.fsl on it: where the form-run tests
  // start.
  void kundenForm(std::initializer_list<const char *> names) {
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 --key 1").code, 0);
    std::string tsv = "Kundennr\tName\n";
    int number = 0;
    for (const char *name : names) tsv += std::to_string(++number) + "\t" + name + "\n";
    write("k.tsv", tsv);
    ASSERT_EQ(run("table load KUNDEN.DB k.tsv").code, 0);
    CvhostResult r = run("form new k.fsl --table KUNDEN");
    ASSERT_EQ(r.code, 0) << r.out;
  }

  // The names in the test directory (one level), sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  cvtest::TempDir tmp_{"hostcli"}; // removed after TearDown
  std::filesystem::path dir;
  std::string program;
};

#endif /* CV_HOST_TESTS_CLI_FIXTURE_H */
