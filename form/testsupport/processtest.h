// processtest.h - a second process on the tables of a datatest fixture:
// cvhost run with --workdir on the fixture's working directory, its
// output (stderr with stdout) read through a pipe, KUNDEN holding the
// three customers of datatest::kThree. Without a built cvhost the test is
// skipped (a derived SetUp returns when IsSkipped()).
#pragma once

#include "datatest.h"

#include <cvtest/programs.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace processtest {

class CvhostOnTheTables : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    if (access(cvtest::cvhostPath().c_str(), X_OK) != 0)
      GTEST_SKIP() << "no cvhost at " << cvtest::cvhostPath();
    addCustomers(datatest::kThree);
    host_ = cvtest::cvhostPath() + " --workdir " + work_->path() + " ";
  }
  // Starts `cvhost ARGS`; what it prints is read from the pipe, and
  // cvtest::finishRun waits for its end.
  FILE *launch(const std::string &args) { return popen((host_ + args + " 2>&1").c_str(), "r"); }
  // Runs `cvhost ARGS` to its end.
  cvtest::RunResult cvhost(const std::string &args) { return cvtest::finishRun(launch(args)); }

  std::string host_; // the cvhost command line up to its command
};

} // namespace processtest
