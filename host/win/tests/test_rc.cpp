// The resource compiler: dialog and menu templates read back through the
// template readers, and scripts it must refuse.
#include <cvtest/files.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../src/internal.h"
#include "rc_ids.h"
#include "win/restempl.h"

namespace {

// Checks the resource compiler from both ends. For good scripts, resource_bytes hands out the
// compiled bytes and the cvres parsers turn them into structures that are compared field by field.
// For bad scripts, the compiler runs as a separate process and is judged by its exit status, its
// message and the absence of output. This helper does the fetch and parse for the dialog tests; it
// uses EXPECT, so after a failure the caller still gets a template and goes on. Expected text is
// in 1252 bytes.
cvres::DialogTemplate dialog(LPCSTR name) {
  const void *data = nullptr;
  size_t size = 0;
  cvres::DialogTemplate t;
  EXPECT_TRUE(cvwin::resource_bytes(nullptr, name, RT_DIALOG, &data, &size));
  EXPECT_TRUE(cvres::ParseDialogTemplate(data, size, t));
  return t;
}

// Styles are compared for equality, not by single bits, so a default bit that is added or lost
// shows up.
TEST(ResourceCompiler, DialogTemplate) {
  cvres::DialogTemplate t = dialog(MAKEINTRESOURCE(IDD_ALL));
  EXPECT_EQ(t.style, static_cast<uint32_t>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT));
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.y, 20);
  EXPECT_EQ(t.cx, 220);
  EXPECT_EQ(t.cy, 150);
  // The literal is split because a hex escape takes in every hex digit after it, and the f of
  // "ffnen" would become part of \xF6.
  EXPECT_EQ(t.caption, "Datei \xF6"
                       "ffnen");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.faceName, "MS Sans Serif");
  // A numeric resource name is given as text, a # and the decimal number. The icon control below
  // uses the same form.
  EXPECT_EQ(t.menu, "#300");
  // This must stop the test, since the loop below indexes want by the parsed count and would run
  // past its 16 rows.
  ASSERT_EQ(t.items.size(), 16u);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // Rows follow the order of the items in the template. 0xFFFF is -1 in 16 bits. Built-in classes
  // come back in capitals, while a custom class keeps its spelling and its own low style bits,
  // here 3.
  struct Want {
    const char *cls;
    int id;
    DWORD style;
    const char *text;
  } want[] = {
      {"STATIC", 0xFFFF, child | SS_LEFT | WS_GROUP, "&Name:"},
      {"EDIT", IDC_NAME, child | ES_LEFT | WS_TABSTOP | ES_AUTOHSCROLL, ""},
      {"LISTBOX", IDC_LIST, child | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | LBS_SORT, ""},
      {"COMBOBOX", IDC_COMBO, child | CBS_DROPDOWNLIST, ""},
      {"BUTTON", IDC_CHECK, child | BS_AUTOCHECKBOX | WS_TABSTOP, "Gro&\xDF"},
      {"BUTTON", IDC_R1, child | BS_AUTORADIOBUTTON | WS_GROUP, "Eins"},
      {"BUTTON", IDC_R2, child | BS_RADIOBUTTON, "Zwei"},
      {"BUTTON", 0xFFFF, child | BS_GROUPBOX, "Art"},
      {"STATIC", 0xFFFF, child | SS_CENTER | WS_GROUP, "mitte"},
      {"STATIC", 0xFFFF, child | SS_RIGHT | WS_GROUP, "rechts"},
      {"BUTTON", 120, child | BS_CHECKBOX | WS_TABSTOP, "manuell"},
      {"STATIC", 0xFFFF, child | SS_ICON, "#1"},
      {"SCROLLBAR", IDC_SCROLL, child | SBS_HORZ, ""},
      {"CvTestClass", IDC_CUSTOM, child | WS_TABSTOP | 3, "Spezial"},
      {"BUTTON", IDOK, child | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK"},
      {"BUTTON", IDCANCEL, child | BS_PUSHBUTTON | WS_TABSTOP, "Abbrechen"},
  };
  for (size_t i = 0; i < t.items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.items[i].className, want[i].cls);
    EXPECT_EQ(t.items[i].id, want[i].id);
    EXPECT_EQ(t.items[i].style, static_cast<uint32_t>(want[i].style));
    EXPECT_EQ(t.items[i].text, want[i].text);
  }
  EXPECT_EQ(t.items[1].x, 50);
  EXPECT_EQ(t.items[1].cy, 12);
}

// Tries every shorter length, from 0 to size - 1. The full length must pass at the end, which
// shows that the missing bytes caused the refusals.
TEST(ResourceCompiler, DialogReaderRefusesTruncatedData) {
  const void *data;
  size_t size;
  // data and size hold nothing until this call succeeds, so a failure must end the test.
  ASSERT_TRUE(cvwin::resource_bytes(nullptr, MAKEINTRESOURCE(IDD_ALL), RT_DIALOG, &data, &size));
  cvres::DialogTemplate t;
  for (size_t n = 0; n < size; ++n) EXPECT_FALSE(cvres::ParseDialogTemplate(data, n, t)) << n;
  EXPECT_TRUE(cvres::ParseDialogTemplate(data, size, t));
}

TEST(ResourceCompiler, DialogDefaultsAndNames) {
  cvres::DialogTemplate p = dialog(MAKEINTRESOURCE(IDD_PLAIN));
  EXPECT_EQ(p.style, static_cast<uint32_t>(WS_POPUP | WS_BORDER | WS_SYSMENU));
  EXPECT_TRUE(p.items.empty());
  // A size of 0 goes with a style that lacks DS_SETFONT: the template carries no font.
  EXPECT_EQ(p.pointSize, 0);
  cvres::DialogTemplate n = dialog("named");
  EXPECT_EQ(n.caption, "Benannt");
  EXPECT_TRUE(n.style & WS_CAPTION);
}

TEST(ResourceCompiler, MenuTemplate) {
  const void *data;
  size_t size;
  ASSERT_TRUE(cvwin::resource_bytes(nullptr, MAKEINTRESOURCE(IDM_MAIN), RT_MENU, &data, &size));
  std::vector<cvres::MenuItem> m;
  ASSERT_TRUE(cvres::ParseMenuTemplate(data, size, m));
  // Guards the indexing below, as do the other size checks.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text, "&Datei");
  EXPECT_EQ(m[0].flags, CV_MF_POPUP);
  ASSERT_EQ(m[0].children.size(), 4u);
  EXPECT_EQ(m[0].children[0].text, "&Neu\tStrg+N");
  EXPECT_EQ(m[0].children[0].id, 1);
  EXPECT_EQ(m[0].children[1].flags, CV_MF_SEPARATOR);
  // at throws on an empty list, so a lost submenu fails the test instead of reading past the end.
  EXPECT_EQ(m[0].children[2].children.at(0).flags, CV_MF_CHECKED);
  EXPECT_EQ(m[0].children[2].children.at(0).id, 11);
  EXPECT_EQ(m[0].children[3].flags, CV_MF_GRAYED);
  // Flags add up, and an entry without a submenu can stand at the top level with its own id.
  EXPECT_EQ(m[1].flags, CV_MF_HELP | CV_MF_DISABLED);
  EXPECT_EQ(m[1].id, 3);
}

// Scripts the compiler must refuse, with a word of its message.
TEST(ResourceCompiler, RefusesBadScripts) {
  // The environment can point to another source tree; otherwise the path fixed at build time is
  // used.
  const char *src = getenv("CV_SOURCE_DIR");
  if (!src) src = CVWIN_SOURCE_DIR;
  std::string tool = std::string(src) + "/host/win/tools/cvrc.py";
  cvtest::TempDir tmp("cvrc_bad");
  const std::string &dir = tmp.path();
  // message is a piece of the expected error text. It keeps a script from passing because it was
  // refused for a different reason, or because python3 did not start.
  struct Case {
    const char *script;
    const char *message;
  } cases[] = {
      {"STRINGTABLE { 1, \"Pfeil \xE2\x86\x92\" }", "1252"}, // U+2192
      {"STRINGTABLE { 1, \"a\" 1, \"b\" }", "twice"},
      {"X 1001 { 256 }", "out of range"},
      {"X 1001 FILE \"missing.bin\"", "not found"},
      {"D DIALOG 0, 0, 1, 1 { PUSHBUTTON \"x\", NOSUCHID, 0, 0, 1, 1 }", "unknown name"},
      {"M MENU { POPUP \"x\" { } }", "empty"},
      {"STRINGTABLE { 1, \"offen ", "unexpected"},
      {"\xFF\xFE", "UTF-8"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.script);
    std::string rc = dir + "/bad.rc", out = dir + "/bad.cpp", err = dir + "/err.txt";
    std::ofstream(rc, std::ios::binary) << c.script;
    // The cases share their file names, so output from an earlier one would spoil the check that a
    // failed run writes nothing.
    std::remove(out.c_str());
    // Error output goes to a file because system returns just the status. The quotes keep paths
    // with blanks in one piece.
    int r = system(("python3 '" + tool + "' '" + rc + "' -o '" + out + "' 2>'" + err + "'").c_str());
    EXPECT_NE(r, 0);
    std::ifstream e(err);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string msg((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    std::ifstream o(out);
    EXPECT_FALSE(o.good()); // no output on failure
  }
}

} // namespace
