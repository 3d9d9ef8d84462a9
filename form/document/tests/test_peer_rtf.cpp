// RTF written by another program (LibreOffice) is recognised as Rich Text
// Format and read into a text object as its text.
#include "formtest.h"

#include "fmclipboard.h"
#include "fmtextfile.h"

#include <cvtest/peers.h>

#include <fstream>

using namespace formtest;

namespace {

// Has the installed LibreOffice convert a small UTF-8 text with umlauts to RTF, then checks that
// the bytes are detected as CLIPCODE_RTF and that reading the file into a text object gives its
// words in a one-byte character code.
struct PeerRtf : FormFixture {};

TEST_F(PeerRtf, LibreOfficeRtfIsReadAsRichText) {
  if (std::string missing = cvtest::missingPeer("soffice-writer"); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  std::ofstream(dir.file("brief.txt"), std::ios::binary) << "Gr\xC3\xBC\xC3\x9F"
                                                            "e aus K\xC3\xB6ln\n";
  // HOME and the profile both lie in the temporary directory, so the run does not depend on the
  // user's own LibreOffice settings; the timeout ends a hung conversion after 120 seconds.
  std::string cmd = "cd '" + dir.file("") + "' && HOME='" + dir.file("") +
                    "' timeout 120 soffice -env:UserInstallation=file://" + dir.file("profile") +
                    " --headless --convert-to rtf brief.txt >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir.file("brief.rtf"), std::ios::binary);
  std::string rtf((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(rtf.size(), 64u) << "LibreOffice wrote no RTF";
  EXPECT_EQ(FMtextFileFormat(reinterpret_cast<const uint8_t *>(rtf.data()), rtf.size()), CLIPCODE_RTF);

  FORMMGR *d = makeDoc();
  void *text = Rs2CreateObject(nullptr, Rs2TextClass(nullptr));
  Rs2InsertChild(d, text, nullptr);
  ASSERT_EQ(FMreadTextFileFrom(d, text, dir.file("brief.rtf").c_str(), 1), 0);
  size_t n = 0;
  const char *t = Rs2GetObjectText(text, &n);
  std::string got(t, n);
  // The UTF-8 pair C3 BC must arrive as the single byte FC. The literal is split because a
  // following "e" would be taken as a further hex digit.
  EXPECT_NE(got.find("Gr\xFC\xDF"
                     "e aus K\xF6ln"),
            std::string::npos)
      << got;
  EXPECT_EQ(got.find("\\"), std::string::npos) << "no RTF control words in the text: " << got;
}

} // namespace
