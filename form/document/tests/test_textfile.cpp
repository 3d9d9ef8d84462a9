// The single-object text file: how a file's first bytes choose its format,
// writing and reading a text object's text, OEM and ANSI plain text, the
// file dialog with its character set, cut to a file, and what a failed
// write or a cancelled dialog leaves.
#include "formtest.h"

#include "fmclipboard.h"
#include "fmtextfile.h"

#include <cvtest/files.h>
#include <win/dialogs.h>

#include <fstream>

using namespace formtest;

namespace {

// Runs one text object's contents through files in a temporary directory. SetUp makes a document
// holding a single text object; the direct tests pass a path to FMwriteTextFileTo and
// FMreadTextFileFrom, while the dialog tests go through FMWRITETEXTFILE and FMREADTEXTFILE with a
// driver installed that answers the dialog. Texts are compared as raw bytes, so line ends and
// 8-bit characters count exactly.
struct TextFile : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    d = makeDoc();
    text = Rs2CreateObject(nullptr, Rs2TextClass(nullptr));
    Rs2InsertChild(d, text, nullptr);
  }
  // Uses the returned length and not a terminating zero, so a stray zero byte in the text would
  // make a comparison fail.
  static std::string textOf(void *o) {
    size_t n = 0;
    const char *t = Rs2GetObjectText(o, &n);
    return std::string(t, n);
  }
  // Binary mode keeps the bytes as given. The temporary stream closes at the end of the statement,
  // so the file is complete before the next call opens it.
  static void put(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened gives an empty string, so a caller checks the size before it
  // indexes.
  static std::string get(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The file dialog answered by setting the name and, for paste, the
  // character set; an empty name cancels.
  struct Dialog {
    // The driver's closure keeps `this` to record the template ids, so the object must stay alive,
    // and in place, while a dialog can run.
    Dialog(const std::string &name, int charset = 0) {
      CvDialogDriver dr;
      dr.dialog = [this, name, charset](const CvDialogInfo &info) {
        ids.push_back(info.templateId);
        if (name.empty()) {
          CvDriverPress(info.hwnd, IDCANCEL);
          return false;
        }
        CvDriverType(info.hwnd, SRVFD_NAME, name.c_str());
        // Zero leaves the button the dialog checked itself, which follows the oem value its caller
        // passed in.
        if (charset) CvDriverCheck(info.hwnd, charset, 1);
        CvDriverPress(info.hwnd, IDOK);
        return false;
      };
      CvInstallDialogDriver(dr);
    }
    ~Dialog() { CvRemoveDialogDriver(); }
    std::vector<unsigned> ids;
  };
  TempDir dir;
  FORMMGR *d = nullptr;
  void *text = nullptr;
};

TEST_F(TextFile, TheFirstBytesChooseTheFormat) {
  std::string native(64, '\0');
  // The marker 0xFE81 with its low byte first. The other bytes are zero, which shows that the
  // signature text plays no part in the choice.
  native[0x20] = char(0x81), native[0x21] = char(0xFE);
  // Brings each sample past the header size, so its first characters decide and not its length.
  std::string padding(64, ' ');
  struct Case {
    std::string bytes;
    uint16_t format;
  } cases[] = {
      {native, CLIPCODE_RICH},
      {"{\\rtf1\\ansi " + padding, CLIPCODE_RTF},
      {"{\\RTF1 " + padding, CLIPCODE_RTF},
      {"{\\rTf " + padding, CLIPCODE_RTF},
      {"{\\rt " + padding, CLIPCODE_TEXT},
      {"Hallo " + padding, CLIPCODE_TEXT},
      {"{\\rtf1 kurz}", CLIPCODE_TEXT}, // shorter than the header: plain text
      {"", CLIPCODE_TEXT},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FMtextFileFormat(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size()), c.format)
        << c.bytes.substr(0, 12);
}

TEST_F(TextFile, WrittenTextReadsBack) {
  std::string path = dir.file("brief.txt");
  // The braces and the backslash would be lost if the text were taken for RTF. The literal is
  // split because `\xDF` followed by `e` would be read as one longer hex escape.
  const std::string original = "Sehr geehrte Damen und Herren,\r\n{Gr\xFC\xDF"
                               "e} \\ Ende";
  Rs2SetObjectText(text, original.data(), original.size());
  ASSERT_EQ(FMwriteTextFileTo(d, text, path.c_str()), 0);
  std::string file = get(path);
  // 64 header bytes and the start of the record; the checks below index up to 0x41.
  ASSERT_GE(file.size(), 68u);
  EXPECT_EQ(file.substr(0, 22), std::string("Vostrel Standard File\0", 22));
  EXPECT_EQ(uint8_t(file[0x20]) | uint8_t(file[0x21]) << 8, 0xFE81);
  // The word after 32 signature bytes, 2 marker bytes and 8 zeros: 32 + 2 + 8 = 0x2A. Here and in
  // the next two checks just the low byte is compared.
  EXPECT_EQ(file[0x2A], 1);
  EXPECT_EQ(file[0x2C], 64);
  EXPECT_EQ(file[0x30], 24);
  // The record begins right behind the 64-byte header, with its tag first.
  EXPECT_EQ(uint8_t(file[0x40]) | uint8_t(file[0x41]) << 8, 0xFE82);
  void *other = Rs2CreateObject(nullptr, Rs2TextClass(nullptr));
  Rs2InsertChild(d, other, nullptr);
  // The oem flag is set on purpose: it must have no effect on a native file.
  ASSERT_EQ(FMreadTextFileFrom(d, other, path.c_str(), 1), 0);
  EXPECT_EQ(textOf(other), original);
}

TEST_F(TextFile, PlainTextInTheChosenCharacterSet) {
  std::string path = dir.file("dos.txt");
  put(path, "M\x81ller & S\x94hne"); // 850: ü, ö
  ASSERT_EQ(FMreadTextFileFrom(d, text, path.c_str(), 1), 0);
  EXPECT_EQ(textOf(text), "M\xFCller & S\xF6hne");
  // Reads into the same object again. The expected text holds the second reading alone, so a read
  // replaces the text and does not append.
  ASSERT_EQ(FMreadTextFileFrom(d, text, path.c_str(), 0), 0);
  EXPECT_EQ(textOf(text), "M\x81ller & S\x94hne") << "ANSI: the bytes as they are";
}

TEST_F(TextFile, RichTextFormatIsReadAsText) {
  std::string path = dir.file("brief.rtf");
  put(path,
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
      "{\\*\\generator Test;}\\pard\\plain\\f0 Gr\\'fc\\'dfe aus K\\u246?ln\\par zweite \\{Zeile\\}\\par}");
  ASSERT_EQ(FMreadTextFileFrom(d, text, path.c_str(), 1), 0);
  EXPECT_EQ(textOf(text), "Gr\xFC\xDF"
                          "e aus K\xF6ln\r\nzweite {Zeile}");
}

TEST_F(TextFile, TheDialogsChooseTheFileAndTheCharacterSet) {
  std::string path = dir.file("dos.txt");
  put(path, "M\x81ller");
  {
    // The paste dialog starts with OEM, so unchanged bytes prove that the click on ANSI reached
    // the caller.
    Dialog dlg(path, TXF_ANSI);
    EXPECT_EQ(FMREADTEXTFILE(d, text), 0);
    EXPECT_EQ(dlg.ids, std::vector<unsigned>{TXF_DLG_PASTE});
    EXPECT_EQ(textOf(text), "M\x81ller");
  }
  {
    Dialog dlg(path); // OEM is checked to begin with
    EXPECT_EQ(FMREADTEXTFILE(d, text), 0);
    EXPECT_EQ(textOf(text), "M\xFCller");
  }
  PostedErrors posted;
  {
    Dialog dlg("");
    EXPECT_EQ(FMREADTEXTFILE(d, text), FMERR_CANCELLED);
    EXPECT_EQ(FMWRITETEXTFILE(d, text, 0), FMERR_CANCELLED);
  }
  EXPECT_TRUE(posted.codes.empty()) << "a cancel is never shown";
  // Null stands for the document's active object. There is none here, so the call fails before a
  // dialog is opened.
  EXPECT_EQ(FMREADTEXTFILE(d, nullptr), SRVERR_FAILED) << "no object";
}

// A double click in the file list chooses the file as OK does; the list's
// notification comes in the high word of lParam, and any other one keeps
// the dialog open.
TEST_F(TextFile, ADoubleClickInTheFileListChoosesTheFile) {
  std::string path = dir.file("liste.txt");
  put(path, "aus der Liste");
  struct Case {
    uint16_t notification;
    uint16_t result;
    const char *text;
  } cases[] = {{LBN_DBLCLK, 0, "aus der Liste"}, {LBN_SELCHANGE, FMERR_CANCELLED, ""}};
  for (const Case &c : cases) {
    // Without this the cancelled case would still find the text that the first case read.
    Rs2SetObjectText(text, "", 0);
    bool stayed = false;
    CvDialogDriver dr;
    dr.dialog = [&](const CvDialogInfo &info) {
      if (info.round > 0) { // still open after the notification
        stayed = true;
        CvDriverPress(info.hwnd, IDCANCEL);
        return false;
      }
      CvDriverType(info.hwnd, SRVFD_NAME, path.c_str());
      SendMessage(info.hwnd, WM_COMMAND, SRVFD_LIST, MAKELPARAM(0, c.notification));
      // True asks for another round if the dialog is still open, which is how `stayed` gets set.
      return true;
    };
    CvInstallDialogDriver(dr);
    EXPECT_EQ(FMREADTEXTFILE(d, text), c.result) << c.notification;
    CvRemoveDialogDriver();
    EXPECT_EQ(stayed, c.result != 0) << c.notification;
    EXPECT_EQ(textOf(text), c.text) << c.notification;
  }
}

TEST_F(TextFile, CutToAFileDeletesOnlyAfterTheFileIsWritten) {
  Rs2SetObjectText(text, "abc", 3);
  // The folder is not created, so the write has to fail.
  std::string missing = dir.file("fehlt/brief.txt");
  PostedErrors posted;
  {
    Dialog dlg(missing);
    EXPECT_NE(FMWRITETEXTFILE(d, text, 1), 0);
  }
  EXPECT_TRUE(Rs2IsLiveObject(text)) << "a failed write deletes nothing";
  ASSERT_EQ(posted.codes.size(), 1u);
  EXPECT_NE(posted.codes[0], FMERR_NOCOPY) << "a file error keeps its own message";
  std::string path = dir.file("brief.txt");
  // An old file at the path must be replaced by the new one, not block the cut.
  put(path, "alt");
  {
    Dialog dlg(path);
    EXPECT_EQ(FMWRITETEXTFILE(d, text, 1), 0);
  }
  EXPECT_FALSE(Rs2IsLiveObject(text));
  // The cut deleted the object, so the fixture's pointer must not be used again.
  text = nullptr;
  void *back = Rs2CreateObject(nullptr, Rs2TextClass(nullptr));
  Rs2InsertChild(d, back, nullptr);
  ASSERT_EQ(FMreadTextFileFrom(d, back, path.c_str(), 0), 0);
  EXPECT_EQ(textOf(back), "abc");
}

TEST_F(TextFile, AnObjectWithoutTextReadsNothing) {
  std::string path = dir.file("brief.txt");
  put(path, "Text");
  // A box is neither text nor field, so the read succeeds without taking anything from the file.
  FORMOBJ *box = add(d, &BoxClass, 0, 0, 100, 100);
  EXPECT_EQ(FMreadTextFileFrom(d, box, path.c_str(), 0), 0);
  EXPECT_EQ(textOf(box), "");
}

} // namespace
