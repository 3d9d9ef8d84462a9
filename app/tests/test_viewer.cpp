// The project viewer in the host program: the viewer commands print the
// object list, and an import through the registered import command while
// the viewer is open in the same process makes the new table appear in
// the viewer's list (the transfer library tells the host that files
// changed, the host calls the viewer's tool callback).
#include <cvhost/command.h>
#include <cvhost/frame.h>

#include <cvnrfvw.h>
#include <cvtest/files.h>
#include <hostmsg.h>
#include <win/testhooks.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The run context of a command, as the host program makes it, with the
// output kept for the test.
class TestHost final : public CvHost {
 public:
  TestHost(const std::string &workdir, const std::string &windir) : workdir_(workdir), windir_(windir) {
    opts_.workdir = workdir;
    SrvSetWorkingDirectory(SrvDefaultSession(), workdir.c_str());
  }
  ~TestHost() override { frame_.reset(); }
  const CvHostOptions &options() const override { return opts_; }
  const std::string &workdir() const override { return workdir_; }
  const std::string &windir() const override { return windir_; }
  CvFrame &frame() override {
    if (!frame_) {
      frame_ = std::make_unique<CvFrame>(SrvDefaultSession(), windir_ + "/CVHOST.INI", workdir_, false);
      frame_->create();
    }
    return *frame_;
  }
  HWND frameWindow() override { return frame().hwnd(); }
  SRVSESSION *session() override { return SrvDefaultSession(); }
  void out(const std::string &text) override { output += text + "\n"; }
  void outAnsi(const char *text) override { out(cvToUtf8(text ? text : "")); }
  void note(const std::string &) override {}
  int fail(uint16_t code, const std::string &detail) override {
    errors += std::to_string(code) + " " + detail + "\n";
    return CV_EXIT_FAILURE;
  }
  int showPendingErrors() override {
    uint16_t pending = 0;
    SrvErrorPending(SrvDefaultSession(), &pending);
    SrvErrorReset(SrvDefaultSession());
    return pending ? CV_EXIT_FAILURE : CV_EXIT_OK;
  }
  int usage(const std::string &text) override {
    errors += text + "\n";
    return CV_EXIT_USAGE;
  }
  int wrongArgs(const std::string &error) override { return usage(error); }
  uint16_t setWorkdir(const std::string &dir) override {
    workdir_ = dir;
    return SRV_OK;
  }
  uint16_t setWindir(const std::string &dir) override {
    windir_ = dir;
    return SRV_OK;
  }

  std::string output, errors;

 private:
  CvHostOptions opts_;
  std::string workdir_, windir_;
  std::unique_ptr<CvFrame> frame_;
};

class HostViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    dir_ = temp_.path();
    temp_.folder("work");
    setenv("CV_WINDIR", temp_.folder("win").c_str(), 1);
    std::ofstream(dir_ + "/win/WIN.INI") << "[intl]\nsList=,\nsDecimal=,\nsThousand=.\n";
    ASSERT_EQ(::chdir((dir_ + "/work").c_str()), 0);
    CvRegisterHostClasses(GetModuleHandle(nullptr));
    host_ = std::make_unique<TestHost>(dir_ + "/work", dir_ + "/win");
  }
  void TearDown() override {
    host_.reset();
    CvTestResetWindows();
  }

  int run(const std::vector<std::string> &words) { return cvRunCommand(*host_, words); }

  // Opens the viewer through the library's own entry, found by name.
  HWND openViewer() {
    HINSTANCE module = GetModuleHandle("CVNRFVW");
    if (!module) module = LoadLibrary("CVNRFVW.DLL");
    auto entry = reinterpret_cast<uint32_t (*)(uint16_t, uint16_t, uint16_t, void *)>(
        reinterpret_cast<void *>(GetProcAddress(module, "VOLTANEENTRY")));
    if (!entry) return nullptr;
    uint16_t frame = uint16_t(reinterpret_cast<uintptr_t>(host_->frameWindow()));
    EXPECT_EQ(entry(frame, VOLTANE_MSG_INIT, 0, nullptr), VOLTANE_HANDSHAKE);
    HOSTTOOLREQUEST request{FV_TOOLNAME, 0, 0, 400, 300, 0, 0};
    entry(frame, VOLTANE_MSG_OPENTOOL, 0, &request);
    CvTestPumpUntilIdle(0);
    return SrvDefaultSession()->viewerWindow;
  }

  std::vector<std::string> listed(HWND viewer) {
    std::vector<std::string> out;
    auto *info = reinterpret_cast<const TAGFILEVIEWINFO *>(GetWindowLongPtr(viewer, 0));
    for (const FVOBJECTENTRY *e = info ? info->first : nullptr; e;
         e = e->next == info->first ? nullptr : e->next)
      out.push_back(e->name);
    return out;
  }

  cvtest::TempDir temp_{"hostview"};
  std::string dir_;
  std::unique_ptr<TestHost> host_;
};

// A silent import of a worksheet scans its ranges itself: the list it
// hangs on the request goes with the request.
TEST_F(HostViewer, SilentSheetImportLeavesNoBlockAllocated) {
  const unsigned char wk1[] = {0x00, 0x00, 0x02, 0x00, 0x06, 0x04,                         // BOF
                               0x06, 0x00, 0x08, 0x00, 0,    0,    0, 0, 0, 0,    0,    0, // RANGE A1:A1
                               0x0D, 0x00, 0x07, 0x00, 0xFF, 0,    0, 0, 0, 0x07, 0x00,    // INTEGER A1 7
                               0x01, 0x00, 0x00, 0x00};                                    // EOF
  std::ofstream(dir_ + "/work/s.wk1", std::ios::binary)
      .write(reinterpret_cast<const char *>(wk1), sizeof wk1);
  ASSERT_EQ(run({"import", "--silent", "s.wk1", "S.DB"}), CV_EXIT_OK) << host_->errors;
  const size_t before = SrvAllocatedBlocks();
  ASSERT_EQ(run({"import", "--silent", "s.wk1", "S.DB"}), CV_EXIT_OK) << host_->errors;
  EXPECT_EQ(SrvAllocatedBlocks(), before);
}

TEST_F(HostViewer, ImportWhileTheViewerIsOpenShowsTheNewTable) {
  std::ofstream(dir_ + "/work/kunden.txt") << "\"Meier\"\n\"Schulze\"\n";
  HWND viewer = openViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(listed(viewer), (std::vector<std::string>{"kunden.txt"}));
  ASSERT_EQ(run({"import", "kunden.txt", "NEU.DB"}), CV_EXIT_OK) << host_->errors;
  EXPECT_EQ(listed(viewer), (std::vector<std::string>{"kunden.txt", "NEU.DB"}));
  auto *info = reinterpret_cast<const TAGFILEVIEWINFO *>(GetWindowLongPtr(viewer, 0));
  EXPECT_EQ(info->first->next->kind, FVKIND_TABLE);
  // A failed import changes no file: the list stays as it was.
  EXPECT_NE(run({"import", "fehlt.txt", "NOCH.DB"}), CV_EXIT_OK);
  EXPECT_EQ(listed(viewer), (std::vector<std::string>{"kunden.txt", "NEU.DB"}));
}

TEST_F(HostViewer, CommandsPrintTheObjectList) {
  for (const char *n : {"b.fsl", "A.DB", "c.xls", "notiz"}) std::ofstream(dir_ + "/work/" + n) << "x";
  ASSERT_EQ(run({"viewer"}), CV_EXIT_OK) << host_->errors;
  EXPECT_EQ(host_->output, "Projektfenster: " + dir_ + "/work (4 Objekte)\nA.DB\nb.fsl\nc.xls\nnotiz\n");
  EXPECT_EQ(SrvDefaultSession()->viewerWindow, nullptr) << "the command closes its viewer";
  host_->output.clear();
  ASSERT_EQ(run({"viewer", "list"}), CV_EXIT_OK) << host_->errors;
  EXPECT_EQ(host_->output, "Andere:\n  notiz\nTabellen:\n  A.DB\nFormulare:\n  b.fsl\n"
                           "Tabellenkalkulationen:\n  c.xls\n");
  EXPECT_EQ(run({"viewer", "list", "zuviel"}), CV_EXIT_USAGE);
}

} // namespace
