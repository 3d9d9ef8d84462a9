// A one-line progress bar on stderr for long work. It draws only when
// stderr is a terminal (or a test forces it), redraws only when the shown
// percentage or text changes, and ends its line when the work ends.
#include <cvhost/progress.h>
#include <srv.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

struct Bar {
  bool active = false;
  bool drawn = false;
  int percent = -1;
  std::string title; // UTF-8
  std::string text;  // UTF-8
};

Bar g_bar;
int g_force = 0;

bool visible() { return g_force || ::isatty(2); }

std::string utf8(const char *ansi) {
  if (!ansi) return {};
  std::string out(SrvAnsiToUtf8(ansi, nullptr, 0) + 1, '\0');
  out.resize(SrvAnsiToUtf8(ansi, out.data(), out.size()));
  return out;
}

void draw() {
  if (!visible()) return;
  const int width = 30;
  int filled = g_bar.percent * width / 100;
  std::string line = "\r";
  if (!g_bar.title.empty()) line += g_bar.title + " ";
  line += "[" + std::string(size_t(filled), '#') + std::string(size_t(width - filled), '.') + "] ";
  char pct[8];
  std::snprintf(pct, sizeof pct, "%3d%%", g_bar.percent);
  line += pct;
  if (!g_bar.text.empty()) line += " " + g_bar.text;
  line += "\x1b[K"; // clear the rest of a longer previous line
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  g_bar.drawn = true;
}

} // namespace

extern "C" {

void CvProgressBegin(const char *title) {
  if (g_bar.active) CvProgressEnd();
  g_bar = Bar{};
  g_bar.active = true;
  g_bar.title = utf8(title);
}

void CvProgressSet(int percent, const char *text) {
  if (!g_bar.active) CvProgressBegin(nullptr);
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  std::string t = utf8(text);
  if (percent == g_bar.percent && t == g_bar.text) return;
  g_bar.percent = percent;
  g_bar.text = t;
  draw();
}

void CvProgressEnd(void) {
  if (g_bar.active && g_bar.drawn && visible()) {
    std::fputs("\n", stderr);
    std::fflush(stderr);
  }
  g_bar = Bar{};
}

void CvProgressForce(int on) { g_force = on; }

} // extern "C"
