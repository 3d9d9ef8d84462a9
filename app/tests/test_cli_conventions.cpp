// Conventions of cvhost runs: a relative --workdir taken once, the default
// Windows directory under $XDG_CONFIG_HOME, screenshots numbered on after
// the pictures already in their folder (made when missing) with the frame
// window drawn, Ctrl-C during long work leaving nothing half written, lock
// files gone with their last holder, CV_TRACE naming messages and
// --verbose printing nothing empty.
#include "cli_fixture.h"

#include <png.h>

#include <csignal>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using HostConventions = CvhostTest;

// The pixel (0xRRGGBB) at x, y of a PNG file; -1 when it cannot be read.
long pixelAt(const std::string &path, int x, int y) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr) || x >= int(image.width) ||
      y >= int(image.height))
    return -1;
  const unsigned char *p = &px[(size_t(y) * image.width + size_t(x)) * 3];
  return long(p[0]) << 16 | long(p[1]) << 8 | p[2];
}

std::vector<std::string> pictures(const fs::path &folder) {
  std::vector<std::string> out;
  for (const auto &e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

TEST_F(HostConventions, ARelativeWorkdirIsTakenOnce) {
  fs::create_directory(dir / "probe");
  CvhostResult r = run("--workdir probe demo");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Demo im Arbeitsverzeichnis " + (dir / "probe").string() + " "), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir / "probe" / "probe"));
  EXPECT_TRUE(fs::exists(dir / "probe" / "KUNDEN.DB"));
}

TEST_F(HostConventions, TheWindowsDirectoryFollowsXdgConfigHome) {
  struct Case {
    const char *env;
    const char *winIni; // relative to the test directory
  } cases[] = {
      {"XDG_CONFIG_HOME='@/xdg'", "xdg/cvhost/WIN.INI"},
      {"XDG_CONFIG_HOME=relative", ".config/cvhost/WIN.INI"}, // not absolute: ignored
      {"XDG_CONFIG_HOME= ", ".config/cvhost/WIN.INI"},
      {"XDG_CONFIG_HOME='@/xdg' CV_WINDIR='@/own'", "own/WIN.INI"},
  };
  for (const Case &c : cases) {
    std::string env = c.env;
    for (size_t at; (at = env.find('@')) != std::string::npos;) env.replace(at, 1, dir.string());
    CvhostResult r = run("ini set A B C", env);
    ASSERT_EQ(r.code, 0) << c.env << r.out;
    EXPECT_TRUE(fs::exists(dir / c.winIni)) << env << r.out;
    fs::remove_all(dir / "xdg");
    fs::remove_all(dir / ".config");
    fs::remove_all(dir / "own");
  }
}

TEST_F(HostConventions, ScreenshotsNumberOnAndShowTheFrame) {
  write("a.txt", "1;a\n");
  fs::create_directory(dir / "shots");
  write("shots/007-earlier.png", "x");
  ASSERT_EQ(run("--screenshot-dir shots import --sep ';' a.txt A.DB", env()).code, 0);
  EXPECT_EQ(pictures(dir / "shots"),
            (std::vector<std::string>{"007-earlier.png", "008-cvhost-shown.png", "009-cvhost-closed.png"}));
  // The frame is drawn: an active caption bar on top, the workspace below.
  std::string shown = (dir / "shots" / "008-cvhost-shown.png").string();
  EXPECT_EQ(pixelAt(shown, 200, 10), 0x000080) << "caption";
  EXPECT_NE(pixelAt(shown, 200, 10), pixelAt(shown, 200, 300));
  // A folder that is not there is made; its numbering starts at 1.
  ASSERT_EQ(run("--screenshot-dir neu/tief import --yes --sep ';' a.txt A.DB", env()).code, 0);
  std::vector<std::string> made = pictures(dir / "neu" / "tief");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made[0], "001-cvhost-shown.png");
  EXPECT_NE(std::find(made.begin(), made.end(), "002-Warnung-shown.png"), made.end())
      << "a message box is saved like a window";
}

TEST_F(HostConventions, CtrlCLeavesNothingHalfWritten) {
  std::string text, tsv = "N\tT\n";
  for (int i = 1; i <= 300000; ++i) {
    text += std::to_string(i) + ";Zeile " + std::to_string(i) + "\n";
    tsv += std::to_string(i) + "\tZ" + std::to_string(i) + "\n";
  }
  write("big.txt", text);
  write("big.tsv", tsv);
  ASSERT_EQ(run("import --sep ';' big.txt BIG.DB", env()).code, 0);
  ASSERT_EQ(run("table create L.DB N:I T:A20", env()).code, 0);
  const std::vector<std::string> before = files();
  // Each signal comes while the work runs: as soon as the job has made its
  // first file (its build table or file, lock or journal), so that also a
  // job of a few tenths of a second is caught in the middle.
  const char *cases[] = {"import --sep ';' big.txt NEU.DB", "table load L.DB big.tsv",
                         "import --yes --append --sep ';' big.txt L.DB", "export BIG.DB out.txt",
                         "export --yes --type wk1 BIG.DB out.wk1"};
  for (const char *args : cases) {
    // The shell ends in exec, so the signal reaches cvhost itself.
    std::string cmd = command(args, env()) + " >/dev/null 2>&1";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::signal(SIGINT, SIG_DFL);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
      _exit(127);
    }
    for (int waited = 0; files() == before && waited < 5000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // A worksheet export stops at the sheet's row limit and may be done
    // before the signal comes: then its file is whole, and goes.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::string(args).find("wk1") != std::string::npos) {
      fs::remove(dir / "out.wk1");
      continue;
    }
    // 130 after the cleanup; a signal before cvhost took it over ends it
    // at once, before any work began.
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 130) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT))
        << args << " status " << status;
    EXPECT_EQ(files(), before) << args << ": no temporary, journal or lock file, no new table or file";
  }
  EXPECT_NE(run("table info L.DB", env()).out.find("Datensätze: 0"), std::string::npos);
}

TEST_F(HostConventions, LockFilesGoWithTheirLastHolder) {
  ASSERT_EQ(run("table create T.DB N:I W:A10 --key 1", env()).code, 0);
  write("t.tsv", "N\tW\n1\talt\n");
  ASSERT_EQ(run("table load T.DB t.tsv", env()).code, 0);
  EXPECT_FALSE(fs::exists(dir / "T.DB.LCK")) << "closed by the only holder";
  // A holder keeps the file while another process opens and closes the table.
  FILE *holder =
      ::popen((command("table edit T.DB --key 1 --set W=neu --hold 3", env()) + " 2>&1").c_str(), "r");
  ASSERT_NE(holder, nullptr);
  char line[256] = "";
  ASSERT_NE(std::fgets(line, sizeof line, holder), nullptr); // "Datensatz gesperrt."
  EXPECT_TRUE(fs::exists(dir / "T.DB.LCK"));
  EXPECT_EQ(run("table dump T.DB", env()).code, 0);
  EXPECT_TRUE(fs::exists(dir / "T.DB.LCK")) << "still held by the editing process";
  ::pclose(holder);
  EXPECT_FALSE(fs::exists(dir / "T.DB.LCK"));
  EXPECT_EQ(run("table dump T.DB", env()).out, "N\tW\n1\tneu\n");
}

TEST_F(HostConventions, TraceNamesMessagesAndVerbosePrintsNothingEmpty) {
  write("a.txt", "1;a\n");
  CvhostResult r = runErr("import --sep ';' a.txt A.DB", env() + " CV_TRACE=1");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("cvhost frame: WM_CREATE (0x0001)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cvhost frame: HM_SETSTATUSTEXT (0x0437)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("message 0x"), std::string::npos) << "no number without its name";
  r = runErr("--verbose import --yes --sep ';' a.txt A.DB", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Status 0: Import erfolgreich beendet."), std::string::npos) << r.out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(line.empty() || line.back() == ' ' || line.back() == ':') << "an empty text in:\n" << r.out;
}
